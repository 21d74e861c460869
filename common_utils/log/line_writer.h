#pragma once
// Where encoded log lines go: standard output or a rotating file.

#include <string_view>

#include "base/result.h"

namespace common_utils::log {

class LineWriter {
 public:
  virtual ~LineWriter() = default;
  // Writes one whole line; lines of concurrent callers never mix.
  virtual ao::Status WriteLine(std::string_view line) = 0;
  // Returns once everything written so far has reached its place (rotated files compressed).
  virtual void Sync() {}
};

// Standard output, flushed after every line so that a long-lived process shows its log at
// once. Uses the stdio lock, so it also never splits a line of other stdout writers.
class StdoutWriter : public LineWriter {
 public:
  ao::Status WriteLine(std::string_view line) override;
};

}  // namespace common_utils::log
