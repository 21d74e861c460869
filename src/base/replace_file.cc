#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ao {
namespace {

Error failed(const std::string& step, const std::string& file) {
  return Error{ErrorKind::kFailed, step + " " + file + ": " + std::strerror(errno)};
}

Status writeAll(int fd, std::string_view text, const std::string& file) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return failed("write", file);
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(fd) != 0) return failed("fsync", file);
  return Status();
}

// The rename is kept by the disk only once the directory is flushed; a file system that cannot
// flush a directory has renamed all the same, so this is not an error.
void syncDirectory(const std::filesystem::path& file) {
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

Status replaceFile(const std::filesystem::path& path, std::string_view text) {
  const std::string file = path.string();
  const std::string temporary = file + ".tmp";
  // Whatever an earlier write left there; made afresh and exclusively, so that no FIFO, device
  // or link under that name is ever opened.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) return failed("remove", temporary);
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return failed("create", temporary);
  Status written = ::fchmod(fd, 0644) == 0 ? Status() : failed("chmod", temporary);
  if (written.ok()) written = writeAll(fd, text, temporary);
  if (::close(fd) != 0 && written.ok()) written = failed("close", temporary);
  if (written.ok() && ::rename(temporary.c_str(), file.c_str()) != 0) {
    written = failed("rename to " + file, temporary);
  }
  if (!written.ok()) {
    ::unlink(temporary.c_str());
    return written;
  }
  syncDirectory(path);
  return Status();
}

}  // namespace ao
