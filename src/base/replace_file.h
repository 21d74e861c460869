#pragma once
// A file replaced whole, for the readers that poll it (a monitoring agent, a script): the new text
// goes into "<path>.tmp" in the same directory, is flushed to the disk and renamed over the file,
// so a reader sees the old text or the new one, never a part. Nothing waits on another process: a
// FIFO or device left under the temporary name is removed, not opened. The file is readable by
// everyone (0644) whatever the process's umask: its readers run as other users.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace ao {

// Replaces the file at `path` with `text`. The error names the step and the file; the temporary
// file is removed after a failure.
Status replaceFile(const std::filesystem::path& path, std::string_view text);

}  // namespace ao
