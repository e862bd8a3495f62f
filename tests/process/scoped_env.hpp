// One environment variable set (or removed) for the lifetime of this object, in the process's
// own environment, which the children it starts inherit.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.hpp"

namespace velmo::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), old_(platform::get_env(name_)) {
    if (value) {
      platform::set_env(name_, *value);
    } else {
      platform::unset_env(name_);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      platform::set_env(name_, *old_);
    } else {
      platform::unset_env(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace velmo::test
