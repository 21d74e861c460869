#pragma once
// One rebuild of a target at a time across processes: a run holds an exclusive lock (flock) on
// a file named after its target from before it empties the tables until its end message has
// gone out. The kernel drops the lock when the process ends, however it ends, so a killed run
// never leaves a stale lock behind.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ao {

class RunLock {
 public:
  RunLock() = default;
  RunLock(RunLock&& other) noexcept;
  RunLock& operator=(RunLock&& other) noexcept;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  // Takes the lock on `file` (created when missing), without waiting. Refused (kRefused) when
  // another holder has it; failed when the file cannot be opened.
  static Result<RunLock> take(const std::filesystem::path& file);

  // Lets the next holder in, once.
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  explicit RunLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// "account_order-<kind>-<target>.lock" in `dir` (the working directory when empty): the
// target's parts joined by '-', every character other than letters, digits, '.' and '_' made
// '_', so that no configured text can name another place.
std::filesystem::path runLockFile(std::string_view dir, std::string_view kind,
                                  std::initializer_list<std::string_view> target);

}  // namespace ao
