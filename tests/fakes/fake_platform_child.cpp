// A child for the platform tests. The first argument names what it does:
//   args A B ...       prints each further argument as <A> on a line of its own
//   streams OUT ERR N  writes OUT to standard output, ERR to standard error, exits with N
//   env NAME ...       prints NAME=value, or NAME unset, for each name
//   cwd                prints its working folder
//   cat                copies standard input to standard output
//   hold               prints "ready" and waits to be ended
//   tree               starts a second "hold" copy of itself that shares its output, then holds
//   crash              writes through a null pointer
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string utf8(const std::filesystem::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::string env_value(const std::string& name) {
#ifdef _WIN32
  const wchar_t* v = _wgetenv(std::filesystem::path(name).c_str());
  return v == nullptr ? std::string("\x01") : utf8(std::filesystem::path(v));
#else
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? std::string("\x01") : std::string(v);
#endif
}

int hold() {
  std::cout << "ready" << std::endl;
  // Bounded, so that a test that failed to end it leaves nothing behind for long.
  std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}

int run(const std::vector<std::string>& args, const std::string& self) {
  const std::string mode = args.empty() ? "" : args[0];
  if (mode == "args") {
    for (size_t i = 1; i < args.size(); ++i) std::cout << '<' << args[i] << ">\n";
    return 0;
  }
  if (mode == "streams" && args.size() == 4) {
    std::cout << args[1] << std::flush;
    std::cerr << args[2] << std::flush;
    return std::stoi(args[3]);
  }
  if (mode == "env") {
    for (size_t i = 1; i < args.size(); ++i) {
      std::string v = env_value(args[i]);
      if (v == "\x01") {
        std::cout << args[i] << " unset\n";
      } else {
        std::cout << args[i] << '=' << v << '\n';
      }
    }
    return 0;
  }
  if (mode == "cwd") {
    std::cout << utf8(std::filesystem::current_path()) << '\n';
    return 0;
  }
  if (mode == "cat") {
    std::cout << std::cin.rdbuf();
    return 0;
  }
  if (mode == "hold") return hold();
  if (mode == "tree") {
    std::string command = "\"" + self + "\" hold";
    std::thread([command] { std::system(command.c_str()); }).detach();
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
  }
  if (mode == "crash") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
  }
  std::cerr << "fake_platform_child: unknown mode " << mode << '\n';
  return 2;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(std::filesystem::path(argv[i])));
  return run(args, utf8(std::filesystem::path(argv[0])));
}
#else
int main(int argc, char** argv) {
  return run(std::vector<std::string>(argv + 1, argv + argc), argv[0]);
}
#endif
