#include "common_utils/log/report.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "common_utils/log/encoder.h"

namespace common_utils::log {

void ReportError(std::string_view what) {
  try {
    std::string line = FormatTime(std::chrono::system_clock::now());
    line += ' ';
    line += what;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  } catch (...) {
    // Out of memory while reporting: nothing is left to tell anyone.
  }
}

}  // namespace common_utils::log
