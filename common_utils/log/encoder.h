#pragma once
// The two line layouts of the logger. JSON: {"level":..,"time":..,"line":..,"msg":..,fields}.
// Text: time, level, caller and message joined by tabs, then a tab and the fields as one JSON
// object with a blank after each colon and comma, when there are fields.

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "common_utils/log/level.h"
#include "common_utils/log/log.h"

namespace common_utils::log {

struct Entry {
  Severity level = Severity::kInfo;
  std::chrono::system_clock::time_point time;
  std::string_view caller;  // empty: no caller key
  std::string_view message;
  std::span<const Field> fields;
};

// Both end the line with a line feed.
std::string EncodeJSON(const Entry& entry);
std::string EncodeText(const Entry& entry);

// Local wall-clock time of the process's zone with milliseconds and the offset as +hhmm, or
// Z when the offset is zero: 2024-05-01T02:00:00.123+0800.
std::string FormatTime(std::chrono::system_clock::time_point time);

// The last directory, "/", the file name, ":" and the line: "app/init.cc:42".
std::string FormatCaller(std::string_view file, unsigned line);

}  // namespace common_utils::log
