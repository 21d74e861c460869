#pragma once
// The log lines a test writes from any number of threads, each parsed from the JSON layout.

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common_utils/log/log.h"

namespace ao::testing {

class LockedJsonLog {
 public:
  using Line = nlohmann::ordered_json;

  LockedJsonLog() {
    namespace log = common_utils::log;
    EXPECT_TRUE(log::InitLog({log::Format("json")}).ok());
    log::SetSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(Line::parse(line));
    });
  }
  ~LockedJsonLog() { common_utils::log::SetSinkForTest(nullptr); }
  LockedJsonLog(const LockedJsonLog&) = delete;
  LockedJsonLog& operator=(const LockedJsonLog&) = delete;

  // The lines with the message `msg`, without "level", "time", "line" and "msg".
  std::vector<Line> fieldsOf(std::string_view msg) const {
    std::lock_guard lock(mutex_);
    std::vector<Line> found;
    for (const Line& line : lines_) {
      if (line["msg"] != msg) continue;
      Line fields = line;
      for (const char* key : {"level", "time", "line", "msg"}) fields.erase(key);
      found.push_back(fields);
    }
    return found;
  }

  // The messages of all lines, in order.
  std::vector<std::string> messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const Line& line : lines_) found.push_back(line["msg"]);
    return found;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

}  // namespace ao::testing
