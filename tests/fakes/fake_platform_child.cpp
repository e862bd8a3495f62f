// A child for the platform tests. The first argument names what it does:
//   args A B ...       prints each further argument as <A> on a line of its own
//   streams OUT ERR N  writes OUT to standard output, ERR to standard error, exits with N
//   env NAME ...       prints NAME=value, or NAME unset, for each name
//   cwd                prints its working folder
//   cat                copies standard input to standard output
//   hold               prints "ready" and waits to be ended
//   tree               starts a second "hold" copy of itself that shares its output, then holds
//   crash              writes through a null pointer
//   hold-pid FILE      writes its process id into FILE, then holds
//   spawn FILE         starts a "hold-pid FILE" copy of itself, then holds
//   orphan FILE        starts a "hold-pid FILE" copy of itself and exits once FILE is written
#include <chrono>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <unistd.h>
extern char** environ;
#endif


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

int own_pid() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// A copy of this program holding on with its id in the file, started without waiting for it.
bool start_holder(const std::string& self, const std::string& file) {
#ifdef _WIN32
  std::wstring wself = std::filesystem::path(std::u8string(self.begin(), self.end())).wstring();
  std::wstring wfile = std::filesystem::path(std::u8string(file.begin(), file.end())).wstring();
  std::wstring quoted_self = L"\"" + wself + L"\"", quoted_file = L"\"" + wfile + L"\"";
  const wchar_t* argv[] = {quoted_self.c_str(), L"hold-pid", quoted_file.c_str(), nullptr};
  return _wspawnv(_P_NOWAIT, wself.c_str(), argv) != -1;
#else
  std::string mode = "hold-pid";
  char* argv[] = {const_cast<char*>(self.c_str()), mode.data(), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) == 0;
#endif
}

void wait_for_file(const std::string& file) {
  for (int i = 0; i < 1000 && !std::filesystem::exists(std::filesystem::path(std::u8string(file.begin(), file.end()))); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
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
  if (mode == "hold-pid" && args.size() == 2) {
    std::filesystem::path file(std::u8string(args[1].begin(), args[1].end()));
    std::filesystem::path part = file;
    part += ".part";
    { std::ofstream(part) << own_pid() << '\n'; }
    std::filesystem::rename(part, file);
    return hold();
  }
  if ((mode == "spawn" || mode == "orphan") && args.size() == 2) {
    if (!start_holder(self, args[1])) return 3;
    if (mode == "spawn") return hold();
    wait_for_file(args[1]);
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
