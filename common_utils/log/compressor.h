#pragma once
// Gzip compression of rotated log files, off the logging path.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"

namespace common_utils::log {

// Compresses `path` into `path`.gz (same mode) and then removes `path`. An existing .gz is
// never overwritten; on any failure the partial .gz is removed and `path` is kept.
ao::Status CompressFile(const std::string& path);

// One background thread that compresses the files handed to it, in order. Failures go to
// standard error. The destructor finishes the queued files before it returns, so that no
// rotated file is left half done at a normal exit.
class Compressor {
 public:
  Compressor() = default;
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  ~Compressor();

  // Queues `path`; starts the thread on first use.
  void Submit(std::string path);
  // Returns once every file submitted so far has been dealt with.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::string> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace common_utils::log
