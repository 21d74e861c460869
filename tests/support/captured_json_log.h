#pragma once
// The log lines a test writes, each parsed from the JSON layout with its keys in line order.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common_utils/log/log.h"

namespace ao::testing {

class CapturedJsonLog {
 public:
  CapturedJsonLog() {
    namespace log = common_utils::log;
    EXPECT_TRUE(log::InitLog({log::Format("json")}).ok());
    log::SetSinkForTest(
        [this](std::string_view line) { lines_.push_back(nlohmann::ordered_json::parse(line)); });
  }
  ~CapturedJsonLog() { common_utils::log::SetSinkForTest(nullptr); }
  CapturedJsonLog(const CapturedJsonLog&) = delete;
  CapturedJsonLog& operator=(const CapturedJsonLog&) = delete;

  const std::vector<nlohmann::ordered_json>& lines() const { return lines_; }

  // Each line as "msg|key=value|key=value", with the scan's duration as its key alone (its value
  // varies).
  std::vector<std::string> described() const {
    std::vector<std::string> texts;
    for (const nlohmann::ordered_json& line : lines_) {
      std::string text = line["msg"].get<std::string>();
      for (const std::string& key : keysAfterLine(line)) {
        if (key == "msg") continue;
        text += "|" + key;
        if (key != "处理时长") {
          text += "=" + (line[key].is_string() ? line[key].get<std::string>() : line[key].dump());
        }
      }
      texts.push_back(std::move(text));
    }
    return texts;
  }

  // The keys of a line after "level", "time" and "line": the message and the fields, in order.
  static std::vector<std::string> keysAfterLine(const nlohmann::ordered_json& line) {
    std::vector<std::string> keys;
    for (const auto& item : line.items()) {
      if (item.key() != "level" && item.key() != "time" && item.key() != "line") {
        keys.push_back(item.key());
      }
    }
    return keys;
  }

 private:
  std::vector<nlohmann::ordered_json> lines_;
};

}  // namespace ao::testing
