/*
 * Checks a log path without changing anything, and appends lines to a file that is renamed aside
 * before a line would push it past the limit. The first WriteLine opens the file through
 * OpenExistingOrNew; later ones write to fd_ and go through Rotate when the line does not fit.
 * Both ways to a fresh file end in OpenNew, which creates directories, renames the old file to
 * BackupName and may submit it to the compressor. WriteLine holds mutex_ throughout, and the
 * private methods rely on that.
 */
#include "common_utils/log/rotating_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace common_utils::log {
namespace {

std::string SystemError(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// lstat does not follow links, so a dangling symlink counts as existing too.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// Creates `dir` and its missing parents with mode 0744.
ao::Status MakeDirectories(const std::string& dir) {
  if (dir.empty()) return {};
  size_t end = 0;
  while (end != std::string::npos) {
    // Searching from end + 1 skips a leading slash: "/var/log" gives "/var", then, with no slash
    // left, the whole "/var/log", after which end is npos and the loop stops.
    end = dir.find('/', end + 1);
    const std::string part = dir.substr(0, end);
    struct stat info {};
    if (stat(part.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    // EEXIST is accepted because another process may create the directory between stat and mkdir.
    if (mkdir(part.c_str(), 0744) != 0 && errno != EEXIST) {
      return ao::Error{ao::ErrorKind::kFailed, SystemError("mkdir", part)};
    }
  }
  return {};
}

// "logs/app.log" gives "logs", "/app.log" gives "/" and "app.log" gives "". Both "/" and "" map to
// themselves, so the climb in CheckLogFile has to stop there.
std::string Directory(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

ao::Status CheckLogFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      return ao::Error{ao::ErrorKind::kFailed,
                       "cannot open " + path + " for appending: " + std::strerror(EISDIR)};
    }
    // Non-blocking: a FIFO without a reader is refused at once instead of holding start-up.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return ao::Error{ao::ErrorKind::kFailed,
                       "cannot open " + path + " for appending: " + std::strerror(errno)};
    close(fd);
    return {};
  }
  // ENOTDIR goes on to the climb, which then reaches the plain file in the way and names it.
  if (errno != ENOENT && errno != ENOTDIR)
    return ao::Error{ao::ErrorKind::kFailed, SystemError("stat", path)};
  for (std::string dir = Directory(path);; dir = Directory(dir)) {
    const std::string shown = dir.empty() ? "." : dir;
    if (stat(shown.c_str(), &info) == 0) {
      if (!S_ISDIR(info.st_mode)) {
        return ao::Error{ao::ErrorKind::kFailed,
                         "cannot create " + path + ": " + shown + " is not a directory"};
      }
      // Creating an entry in a directory takes both write and search permission.
      if (access(shown.c_str(), W_OK | X_OK) != 0) {
        return ao::Error{ao::ErrorKind::kFailed,
                         "cannot create " + path + " in " + shown + ": " + std::strerror(errno)};
      }
      return {};
    }
    if (errno != ENOENT && errno != ENOTDIR)
      return ao::Error{ao::ErrorKind::kFailed, SystemError("stat", shown)};
    if (dir.empty() || dir == "/")
      return ao::Error{ao::ErrorKind::kFailed, SystemError("stat", shown)};
  }
}

RotatingFile::RotatingFile(RotatingFileOptions options) : options_(std::move(options)) {}

RotatingFile::~RotatingFile() {
  compressor_.Wait();
  if (fd_ >= 0) close(fd_);
}

ao::Status RotatingFile::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  const auto length = static_cast<int64_t>(line.size());
  if (length > options_.max_bytes) {
    return ao::Error{ao::ErrorKind::kFailed,
                     "write length " + std::to_string(length) + " exceeds maximum file size " +
                         std::to_string(options_.max_bytes) + " of " + options_.path};
  }
  // fd_ is also negative after a failed rotation, so the next line tries to open the file again.
  if (fd_ < 0) {
    if (ao::Status status = OpenExistingOrNew(line.size()); !status.ok()) return status;
  } else if (size_ + length > options_.max_bytes) {
    // With a limit of 100 and 90 bytes written, a line of 10 still fits exactly; one of 11
    // rotates.
    if (ao::Status status = Rotate(); !status.ok()) return status;
  }
  size_t done = 0;
  // write may take only part of the line, so the rest is sent until done reaches its length.
  while (done < line.size()) {
    const ssize_t n = write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The part already written stays in the file, so it must count towards the limit.
      size_ += static_cast<int64_t>(done);
      return ao::Error{ao::ErrorKind::kFailed, SystemError("write", options_.path)};
    }
    done += static_cast<size_t>(n);
  }
  size_ += length;
  return {};
}

void RotatingFile::Sync() { compressor_.Wait(); }

ao::Status RotatingFile::OpenExistingOrNew(size_t next_write) {
  struct stat info {};
  if (stat(options_.path.c_str(), &info) != 0) {
    // A missing file, or a missing directory on the way (even one blocked by a plain file):
    // OpenNew creates what it can and names what it cannot.
    if (errno == ENOENT || errno == ENOTDIR) return OpenNew();
    return ao::Error{ao::ErrorKind::kFailed, SystemError("stat", options_.path)};
  }
  // No descriptor is open here, so Rotate goes straight to OpenNew.
  if (info.st_size + static_cast<int64_t>(next_write) > options_.max_bytes) return Rotate();
  fd_ = open(options_.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) return ao::Error{ao::ErrorKind::kFailed, SystemError("open", options_.path)};
  size_ = info.st_size;
  return {};
}

ao::Status RotatingFile::Rotate() {
  if (fd_ >= 0) {
    close(fd_);
    // Without this, a failing OpenNew would leave WriteLine using a closed descriptor number.
    fd_ = -1;
  }
  return OpenNew();
}

// Moves an existing file aside under its backup name, then creates the file afresh.
ao::Status RotatingFile::OpenNew() {
  if (ao::Status status = MakeDirectories(Directory(options_.path)); !status.ok()) return status;
  if (Exists(options_.path)) {
    const std::string backup = BackupName();
    if (rename(options_.path.c_str(), backup.c_str()) != 0) {
      return ao::Error{ao::ErrorKind::kFailed,
                       SystemError("rename to " + backup + ":", options_.path)};
    }
    if (options_.compress) compressor_.Submit(backup);
  }
  fd_ = open(options_.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) return ao::Error{ao::ErrorKind::kFailed, SystemError("open", options_.path)};
  size_ = 0;
  return {};
}

// dir/name-YYYY-MM-DDTHH-MM-SS.mmm.ext in UTC. A name already taken (two rotations within one
// millisecond), plain or compressed, moves on by a millisecond: no backup is ever overwritten.
std::string RotatingFile::BackupName() const {
  const size_t base_start = options_.path.rfind('/') + 1;  // 0 without a directory
  const size_t dot = options_.path.rfind('.');
  // A dot in a directory name is no extension: "logs.d/app" has its last dot before base_start, so
  // the stamp goes at the end, after "logs.d/app-".
  const bool has_ext = dot != std::string::npos && dot >= base_start;
  const std::string ext = has_ext ? options_.path.substr(dot) : "";
  const std::string prefix = options_.path.substr(0, has_ext ? dot : std::string::npos) + "-";

  using std::chrono::floor;
  auto millis = floor<std::chrono::milliseconds>(options_.now ? options_.now()
                                                              : std::chrono::system_clock::now());
  while (true) {
    // Split again on each pass, so a step from .999 lands on .000 of the next second.
    const auto seconds = floor<std::chrono::seconds>(millis);
    const time_t whole = static_cast<time_t>(seconds.time_since_epoch().count());
    struct tm utc {};
    gmtime_r(&whole, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d-%02d-%02d.%03d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>((millis - seconds).count()));
    std::string name = prefix + stamp + ext;
    if (!Exists(name) && !Exists(name + ".gz")) return name;
    millis += std::chrono::milliseconds(1);
  }
}

}  // namespace common_utils::log
