/*
 * Holds an exclusive flock through an open descriptor, with -1 meaning that no lock is held.
 * take() opens and locks the file, and moves hand the descriptor on, so one object at a time
 * releases it. The file itself stays on disk after release.
 */
#include "run/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ao {

RunLock::RunLock(RunLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

RunLock& RunLock::operator=(RunLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

RunLock::~RunLock() { release(); }

Result<RunLock> RunLock::take(const std::filesystem::path& file) {
  // No O_TRUNC and no following of a link planted in the lock's place: the file only marks
  // the lock, and opening it must never change another file.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    return Error{ErrorKind::kFailed,
                 "cannot open the lock file " + file.string() + ": " + std::strerror(errno)};
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK. The lock belongs to this opening of
  // the file, so a second take() in the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, as close() may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return Error{ErrorKind::kRefused, "another process holds the lock " + file.string()};
    }
    return Error{ErrorKind::kFailed, "cannot lock " + file.string() + ": " + std::strerror(error)};
  }
  return RunLock(fd);
}

void RunLock::release() {
  if (fd_ < 0) return;
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  // Makes a later release(), such as the destructor's, do nothing.
  fd_ = -1;
}

std::filesystem::path runLockFile(std::string_view dir, std::string_view kind,
                                  std::initializer_list<std::string_view> target) {
  std::string name = "account_order-" + std::string(kind);
  for (std::string_view part : target) {
    name += '-';
    for (char c : part) {
      // A '-' inside a part becomes '_', so it can't pass for a separator: "db-1" and "t" end the
      // name in "-db_1-t.lock".
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_';
      name += plain ? c : '_';
    }
  }
  name += ".lock";
  return std::filesystem::path(dir.empty() ? "." : dir) / name;
}

}  // namespace ao
