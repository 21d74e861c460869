#pragma once
// The job's one structured logger: every line is written at info with a message and up
// to three named fields, as a JSON object or as a tab-separated text line, to standard
// output or to a size-rotated file.

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace common_utils::log {

// Settings of the logger.
struct logConfig {
  std::string LogPath;   // empty or "-": standard output
  std::string LogLevel;  // lowest level written
  bool Compress = false;
  int64_t MaxSize = 0;     // MiB; 0 means the file writer's own 100
  int64_t MaxAge = 0;      // kept, without effect
  int64_t MaxBackups = 0;  // kept, without effect
  std::string Format;      // "json" or "text"
};

using Option = std::function<void(logConfig&)>;

logConfig defaultOption();
Option Path(std::string path);
Option Level(std::string level);
Option Compress(bool compress);
Option MaxSize(int64_t mebibytes);
Option MaxBackups(int64_t count);
Option MaxAge(int64_t days);
Option Format(std::string format);

// Builds the logger from the defaults and the options, in order, and installs it in
// `_logger`. The level is fixed here: only "warn", "error", "panic" and "fatal" silence Info.
ao::Status InitLog(const std::vector<Option>& options);

class Logger;
// The one logger. Empty until the first line or InitLog; before InitLog, lines go to
// standard output as text at info. Written by InitLog under a lock of its own: log through
// Info, not through this pointer.
extern std::shared_ptr<Logger> _logger;

// Returns once every line written so far has reached its output, compression of rotated
// log files included.
void Sync();

// One named value of a line.
struct Field {
  enum class Kind { kString, kInt, kFloat };
  std::string key;
  Kind kind = Kind::kString;
  std::string text;
  int64_t integer = 0;
  double number = 0;
};

Field String(std::string key, std::string value);
Field Int(std::string key, int64_t value);
Field Float(std::string key, double value);
// An error value, under the key "error", written as its message text.
Field Error(std::string message);

// A line's message together with the place that logs it (the "line" key).
struct Message {
  template <class Text>
  requires std::convertible_to<const Text&, std::string_view> Message(
      const Text& text,  // NOLINT(google-explicit-constructor)
      std::source_location where = std::source_location::current())
      : text(text), where(where) {}
  std::string_view text;
  std::source_location where;
};

void Write(const Message& message, std::initializer_list<Field> fields);

// Writes one line at info: Info("InitLog", Float("duration", 0.0012)).
template <std::same_as<Field>... Fields>
void Info(const Message& message, Fields... fields) {
  Write(message, {std::move(fields)...});
}

// Tests: sends every encoded line (with its line feed) to `sink` instead of the
// configured output; an empty function restores the output.
void SetSinkForTest(std::function<void(std::string_view line)> sink);

}  // namespace common_utils::log
