// pkexec played by a fake on a program path of its own, for as long as this object lives.
// Until `answer` installs it, there is no pkexec at all and approval cannot be asked.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "process/scoped_env.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

class FakePkexec {
 public:
  FakePkexec() : path_("PATH", bin_.path().string()) {}

  // "approve" runs the program, "dismiss" and "refuse" answer as pkexec's prompt does.
  void answer(std::string_view answer) const {
    install_fake("fake_pkexec", bin_.path(), "pkexec");
    std::ofstream(bin_ / "fake-pkexec.json") << nlohmann::json{{"answer", answer}}.dump();
  }
  bool asked() const { return std::filesystem::exists(bin_ / "fake-pkexec-calls.jsonl"); }

 private:
  TempDir bin_;
  ScopedEnv path_;
};

}  // namespace velmo::test
