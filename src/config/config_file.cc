#include "config/config_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "config/config_decode.h"

namespace ao {
namespace {

constexpr std::array<const char*, 3> kCandidates = {"config.toml", "conf/config.toml",
                                                    "../conf/config.toml"};

std::string workingDirText(const std::filesystem::path& working_dir) {
  if (!working_dir.empty()) return working_dir.string();
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  return ec ? std::string("unknown") : cwd.string();
}

Result<std::string> readFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return Error{"cannot read " + path + ": " + std::strerror(errno)};
  std::string text;
  char buf[8192];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, n);
  // A directory named config.toml opens fine and fails here.
  const bool failed = std::ferror(file) != 0;
  const int read_errno = errno;
  std::fclose(file);
  if (failed) return Error{"cannot read " + path + ": " + std::strerror(read_errno)};
  return text;
}

}  // namespace

Result<std::string> findConfigFile(const std::filesystem::path& working_dir) {
  try {
    for (const char* candidate : kCandidates) {
      const std::filesystem::path path = working_dir / candidate;
      std::error_code ec;
      const bool present = std::filesystem::exists(path, ec);
      if (ec) return Error{"cannot look for " + path.string() + ": " + ec.message()};
      if (present) return path.string();
    }
    return Error{"no config.toml in \"./\", \"./conf/\" or \"../conf/\" (working directory " +
                 workingDirText(working_dir) + ")"};
  } catch (const std::exception& e) {
    return Error{std::string("looking for config.toml: ") + e.what()};
  }
}

Result<GlobalConf> loadConfig(const std::filesystem::path& working_dir) {
  Result<std::string> path = findConfigFile(working_dir);
  if (!path) return Error{path.error()};
  Result<std::string> text = readFile(*path);
  if (!text) return Error{text.error()};
  return decodeConfig(*text, *path);
}

}  // namespace ao
