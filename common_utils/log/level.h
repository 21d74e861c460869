#pragma once
// Log levels (severities) and how the configured level text selects one.

#include <string_view>

namespace common_utils::log {

enum class Severity { kDebug = -1, kInfo = 0, kWarn, kError, kPanic, kFatal };

// "debug", "info", "warn", "error", "panic" and "fatal", exactly and in lower case, name their
// level; any other text ("", "DEBUG", "warning") means info.
Severity ParseLevel(std::string_view text);

// The lower-case word written under "level".
std::string_view LevelName(Severity level);

}  // namespace common_utils::log
