#pragma once
// The logger's own trouble (a line that could not be written, a rotated file that could not
// be compressed) goes to standard error, so that the program goes on without its log.

#include <string_view>

namespace common_utils::log {

// Writes "<time> <what>" as one line to standard error.
void ReportError(std::string_view what);

}  // namespace common_utils::log
