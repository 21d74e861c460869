#pragma once
// Finding and reading config.toml.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "config/config.h"

namespace ao {

// The path of the first config.toml in "./", "./conf/", "../conf/" relative to working_dir
// (empty: the process's working directory, and the path comes back relative, as
// "conf/config.toml"). The first entry of that name wins, even one that cannot be read (a
// directory, a FIFO, a device, a dangling symbolic link), so that a broken file is reported
// rather than silently passed over for an older one.
Result<std::string> findConfigFile(const std::filesystem::path& working_dir);

// Reads and decodes the file at `path` (decodeConfig). Only a regular file of at most 1 MiB is
// read; anything else is an error naming the file.
Result<GlobalConf> loadConfigFile(const std::string& path);

// findConfigFile, then loadConfigFile.
Result<GlobalConf> loadConfig(const std::filesystem::path& working_dir);

}  // namespace ao
