#include "config/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <exception>
#include <string_view>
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

// A config.toml is a few kilobytes; a file far larger than that is not one.
constexpr std::size_t kMaxConfigBytes = std::size_t{1} << 20;

// The file's text. Only a regular file is opened: a FIFO would hold start-up until someone
// writes to it, and a device such as /dev/zero never ends.
Result<std::string> readFile(const std::string& path) {
  const auto unreadable = [&path](std::string_view why) {
    return Error{ErrorKind::kFailed, "cannot read " + path + ": " + std::string(why)};
  };
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    const int stat_errno = errno;
    struct stat link {};
    if (stat_errno == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return unreadable("a symbolic link to nothing");
    }
    return unreadable(std::strerror(stat_errno));
  }
  if (!S_ISREG(info.st_mode)) return unreadable("not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return unreadable(std::strerror(errno));
  std::string text;
  const char* failure = nullptr;
  // Checked again on what was opened: the name may have been replaced in between.
  if (::fstat(fd, &info) != 0) {
    failure = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    failure = "not a regular file";
  } else {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failure = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      if (text.size() + static_cast<std::size_t>(n) > kMaxConfigBytes) {
        ::close(fd);
        return unreadable("larger than " + std::to_string(kMaxConfigBytes) + " bytes");
      }
      text.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  if (failure != nullptr) return unreadable(failure);
  return text;
}

}  // namespace

Result<std::string> findConfigFile(const std::filesystem::path& working_dir) {
  try {
    for (const char* candidate : kCandidates) {
      const std::filesystem::path path = working_dir / candidate;
      // Present in any form, a dangling symbolic link included: the operator meant this one,
      // so it is reported rather than passed over for the next.
      struct stat info {};
      if (::lstat(path.c_str(), &info) == 0) return path.string();
      if (errno != ENOENT && errno != ENOTDIR) {
        return Error{ErrorKind::kFailed,
                     "cannot look for " + path.string() + ": " + std::strerror(errno)};
      }
    }
    return Error{ErrorKind::kNotFound,
                 "no config.toml in \"./\", \"./conf/\" or \"../conf/\" (working directory " +
                     workingDirText(working_dir) + ")"};
  } catch (const std::exception& e) {
    return Error{ErrorKind::kFailed, std::string("looking for config.toml: ") + e.what()};
  }
}

Result<GlobalConf> loadConfigFile(const std::string& path) {
  Result<std::string> text = readFile(path);
  if (!text) return text.failure();
  return decodeConfig(*text, path);
}

Result<GlobalConf> loadConfig(const std::filesystem::path& working_dir) {
  Result<std::string> path = findConfigFile(working_dir);
  if (!path) return path.failure();
  return loadConfigFile(*path);
}

}  // namespace ao
