// A file of the system directory as it was before a test, put back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/driver/Driver.h"

class SystemFileGuard {
 public:
  explicit SystemFileGuard(const std::string& name)
      : path_(e2e::JoinPath(e2e::SystemDirectory(), name)) {
    if (e2e::FileExists(path_)) saved_ = e2e::ReadWholeFile(path_);
  }
  // A file that cannot be put back fails the case that left it, not a later case that meets it.
  ~SystemFileGuard() {
    try {
      if (saved_) {
        e2e::WriteWholeFile(path_, *saved_);
      } else {
        e2e::RemoveFile(path_);
      }
    } catch (const e2e::DriverError& e) {
      ADD_FAILURE() << "cannot put back " << path_ << ": " << e.what();
    }
  }
  SystemFileGuard(const SystemFileGuard&) = delete;
  SystemFileGuard& operator=(const SystemFileGuard&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::optional<std::string> saved_;
};
