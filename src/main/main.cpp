#include <cstdio>
#include <cstdlib>

#include "main/shell/launcher_main.hpp"

int main(int argc, char** argv) {
  int code = velmo::launcher_main(argc, argv);
  // The window has closed: end at once. A command body may still be running on its thread,
  // and neither it nor the static tables it reads may be torn down underneath it.
  std::fflush(nullptr);
  std::_Exit(code);
}
