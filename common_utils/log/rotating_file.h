#pragma once
// A log file that is moved aside before it would grow past its size limit. Rotated files
// are named after the rotation time in UTC (app.log -> app-2024-05-01T02-00-00.123.log),
// optionally gzipped in the background, and never deleted.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common_utils/log/compressor.h"
#include "common_utils/log/line_writer.h"

namespace common_utils::log {

struct RotatingFileOptions {
  std::string path;
  int64_t max_bytes = 100 * 1024 * 1024;
  bool compress = false;
  // Time of a rotation, for the backup name; the system clock when empty.
  std::function<std::chrono::system_clock::time_point()> now;
};

// Whether `path` can serve as the log file, without creating or changing anything: an existing
// file that opens for appending (a directory does not), or a missing one below whose nearest
// existing ancestor is a directory this process may write in (the writer creates the rest on
// its first line). The error names the path and the reason. The writer opens its file only on
// the first line, so a program checks this first rather than lose its whole log to it.
ao::Status CheckLogFile(const std::string& path);

class RotatingFile : public LineWriter {
 public:
  explicit RotatingFile(RotatingFileOptions options);
  RotatingFile(const RotatingFile&) = delete;
  RotatingFile& operator=(const RotatingFile&) = delete;
  // Finishes pending compressions and closes the file.
  ~RotatingFile() override;

  // Opens the file (and creates its directories) on the first line; rotates first when the
  // line would take the file past the limit. A line longer than the limit is refused.
  ao::Status WriteLine(std::string_view line) override;
  // Waits for the background compression of the files rotated so far.
  void Sync() override;

 private:
  ao::Status OpenExistingOrNew(size_t next_write);
  ao::Status OpenNew();
  ao::Status Rotate();
  std::string BackupName() const;

  const RotatingFileOptions options_;
  std::mutex mutex_;  // guards the descriptor, the size and rotation
  int fd_ = -1;
  int64_t size_ = 0;
  Compressor compressor_;
};

}  // namespace common_utils::log
