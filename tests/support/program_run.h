#pragma once
// Runs one of the job's programs as a real process in a directory of its own, with its
// standard output captured to a file, for tests that look at the whole program.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ao::test {

// A fresh temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);

class ProgramRun {
 public:
  // Starts `program` with `args`, working directory `dir`, standard output and error into
  // dir/stdout.txt and dir/stderr.txt; `env` ("NAME=value") replaces those of this process's
  // environment.
  ProgramRun(const std::string& program, const std::filesystem::path& dir,
             const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
  ~ProgramRun();  // kills the process if it still runs
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  // The exit status once the process ended within `limit`; -1 if it still runs then.
  int waitExit(std::chrono::milliseconds limit);
  bool running();
  // Sends `signal` to the process.
  void signal(int signal) const;
  // Waits until `file` (relative to the directory) contains `text`.
  bool waitForText(const std::string& file, const std::string& text,
                   std::chrono::milliseconds limit) const;
  std::string output() const;  // standard output so far

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace ao::test
