// Child processes started without a window, with piped output, never through a shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velmo::platform {

// One change to the environment the child inherits from the launcher.
struct EnvChange {
  std::string name;
  std::optional<std::string> value;  // none: remove the variable
};

struct ChildSpec {
  std::filesystem::path program;  // a bare name is searched for on the program path
  std::vector<std::string> args;  // without the program itself
  std::optional<std::filesystem::path> working_dir;
  std::vector<EnvChange> env;  // applied in order over the launcher's environment
  bool pipe_stdin = false;     // otherwise standard input is closed (reads the null device)
  bool capture_output = true;  // standard output and error as pipes; otherwise the null device
  bool discard_stderr = false;  // with capture_output: standard error to the null device
  // Standard output and error written to these files, each created or emptied; takes the place
  // of capture_output.
  struct OutputFiles {
    std::filesystem::path out, err;
  };
  std::optional<OutputFiles> output_files;
};

// How a child ended, in the codes of the Windows build: a child killed by a signal is reported
// with the Windows code its crash would have had, and one the launcher terminated as exit code 1.
struct ExitStatus {
  uint32_t code = 0;
  bool terminated_by_launcher = false;
  std::optional<int> signal;  // the raw signal on systems that have them, for the log
};

// The reading end of a child's output pipe, owned by whoever pumps it.
class PipeReader {
 public:
  PipeReader();
  ~PipeReader();
  PipeReader(PipeReader&&) noexcept;
  PipeReader& operator=(PipeReader&&) noexcept;
  bool is_open() const;
  // Blocks until some bytes arrive; 0 at the end of the stream, -1 on an error.
  std::ptrdiff_t read(std::span<std::byte> buffer);
  // The system's code and text of the last failed read.
  int last_error_code() const;
  std::string last_error_text() const;
  void close();

 private:
  friend class Child;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class PipeWriter {
 public:
  PipeWriter();
  ~PipeWriter();
  PipeWriter(PipeWriter&&) noexcept;
  PipeWriter& operator=(PipeWriter&&) noexcept;
  bool is_open() const;
  bool write_all(std::span<const std::byte> bytes);
  void close();

 private:
  friend class Child;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class Child {
 public:
  Child();
  ~Child();  // does not wait for or end the child
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;

  // Starts the child in a process group of its own, so that terminating it ends its tree too.
  // On failure returns false and sets the system's error code and text.
  static bool spawn(const ChildSpec& spec, Child& out, int& error_code, std::string& error_text);

  std::uint32_t id() const;
  PipeReader take_stdout();
  PipeReader take_stderr();
  PipeWriter take_stdin();

  // Asks without waiting whether the child has ended. False with an error code on failure.
  bool try_wait(std::optional<ExitStatus>& status, int& error_code);
  // Blocks until the child has ended; nothing when the system could not say how it ended (never
  // a made-up success).
  std::optional<ExitStatus> wait();
  // Ends the child and its process group at once; its status then reads exit code 1.
  // A child that has already ended counts as success. Returns 0 or the system's error code.
  int terminate();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writing to a pipe or socket whose reader has gone must fail the write, never end the launcher.
// Called once at start; starting a child calls it too.
void ignore_broken_pipes();

// Starts a child and waits for its end; nothing when it could not start or its end is unknown.
std::optional<ExitStatus> run_to_end(const ChildSpec& spec);

// Runs a program to its end and returns its standard output, or nothing when it could not start.
std::optional<std::string> run_capture(const std::filesystem::path& program,
                                       const std::vector<std::string>& args);

}  // namespace velmo::platform
