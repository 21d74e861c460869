#pragma once
// The logger behind `_logger` and the parts that InitLog builds it from.

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "common_utils/log/level.h"
#include "common_utils/log/line_writer.h"
#include "common_utils/log/log.h"

namespace common_utils::log {

enum class Encoding { kJSON, kText };

// Where lines go, which of them, and in which layout.
struct LoggerCore {
  std::shared_ptr<LineWriter> writer;
  Severity level = Severity::kInfo;
  Encoding encoding = Encoding::kText;
};

struct LoggerOptions {
  bool add_caller = true;  // write the caller of Info under "line"
};

class Logger {
 public:
  Logger(LoggerCore core, LoggerOptions options);

  bool Enabled(Severity level) const { return level >= core_.level; }
  // The whole line, line feed included.
  std::string Encode(Severity level, const Message& message, std::span<const Field> fields,
                     std::chrono::system_clock::time_point time) const;
  ao::Status WriteLine(std::string_view line) { return core_.writer->WriteLine(line); }
  void Sync() { core_.writer->Sync(); }

 private:
  LoggerCore core_;
  LoggerOptions options_;
};

// Standard output for an empty path or "-", otherwise the rotating file at the path with
// the size limit and compression of `config` (its MaxAge and MaxBackups are not handed on).
std::shared_ptr<LineWriter> newLogWriter(const logConfig& config);
LoggerCore newLoggerCore(const logConfig& config);
LoggerOptions newLoggerOptions();

// MaxSize in MiB as bytes: 100 MiB when not positive.
int64_t MaxSizeBytes(int64_t mebibytes);

}  // namespace common_utils::log
