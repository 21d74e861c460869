/*
 * Starts a child with posix_spawn and follows it by polling. Output goes to files in the child's
 * directory, so waitForText and output read it back from disk while the child may still be
 * writing. status_ stays -1 until running() reaps the child and stores its wait status; signal,
 * waitExit and the destructor all rely on that value to tell a live pid from a finished one.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace ao::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ao-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real name only after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// A file that cannot be opened reads as empty, which lets waitForText poll for a file that does
// not exist yet.
std::string readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun::ProgramRun(const std::string& program, const std::filesystem::path& dir,
                       const std::vector<std::string>& args, const std::vector<std::string>& env)
    : dir_(dir) {
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    // An inherited entry is dropped only when a given one has the same whole name: "TZ=UTC" gives
    // way to "TZ=Asia/Tokyo" but stays beside "TZX=1", whose third character is not '='.
    const bool replaced = std::any_of(env.begin(), env.end(), [name](const std::string& given) {
      return given.size() > name.size() && given.compare(0, name.size(), name) == 0 &&
             given[name.size()] == '=';
    });
    if (!replaced) envp.push_back(*entry);
  }
  // These pointers borrow from `env`, which outlives the spawn call; the null entry after them
  // ends the array.
  for (const std::string& given : env) envp.push_back(const_cast<char*>(given.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir / "stdout.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (dir / "stderr.txt").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int failed =
      posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, 0 on success.
  if (failed != 0) throw std::runtime_error("cannot start " + program);
}

ProgramRun::~ProgramRun() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
  }
}

void ProgramRun::signal(int signal) const {
  // Once the child is reaped its pid may belong to another process, so nothing is sent then.
  if (status_ == -1) ::kill(pid_, signal);
}

bool ProgramRun::running() {
  if (status_ != -1) return false;
  int status = 0;
  // WNOHANG makes this a poll: 0 means the child still runs. A child can be reaped only once,
  // hence the saved status.
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

int ProgramRun::waitExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Follows the shell's convention: exit(3) gives 3, death by SIGKILL (9) gives 128 + 9 = 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

bool ProgramRun::waitForText(const std::string& file, const std::string& text,
                             std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The whole file is read again each round, and before the deadline is checked, so a zero limit
    // still looks once.
    if (readFile(dir_ / file).find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string ProgramRun::output() const { return readFile(dir_ / "stdout.txt"); }

}  // namespace ao::test
