/*
 * Checks the lock that keeps two runs off the same target, in two halves: how a target becomes a
 * file name, and how that file is taken and given back. A taken lock is an object that holds the
 * file until it is released or destroyed. The second test works on real files in a directory of
 * its own and removes it at the end.
 */
#include "run/run_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace ao {
namespace {

namespace fs = std::filesystem;

// Characters such as a colon, slash or blank become underscores, while dots stay. Without its
// slashes, "../../etc" is just the name part ".._.._etc" and cannot lead out of the directory. An
// empty directory means the current one.
TEST(RunLockFile, NamesTheTargetAndStaysInItsDirectory) {
  struct Case {
    std::string_view dir;
    std::string_view kind;
    std::initializer_list<std::string_view> target;
    std::string expected;
  };
  const Case cases[] = {
      {"",
       "clickhouse",
       {"127.0.0.1:8123", "dw"},
       "./account_order-clickhouse-127.0.0.1_8123-dw.lock"},
      {"/run/ao",
       "mysql",
       {"db:3306", "data_analysis", "test"},
       "/run/ao/account_order-mysql-db_3306-data_analysis-test.lock"},
      {"/run/ao",
       "mysql",
       {"../../etc", "a/b c"},
       "/run/ao/account_order-mysql-.._.._etc-a_b_c.lock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runLockFile(c.dir, c.kind, c.target).string(), c.expected);
  }
}

TEST(RunLock, OneHolderAtATime) {
  // The process id in the name keeps test processes running at the same time apart.
  const fs::path dir = fs::temp_directory_path() / ("ao_run_lock_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "a.lock";
  {
    Result<RunLock> first = RunLock::take(file);
    ASSERT_TRUE(first.ok()) << first.error();
    // Both attempts come from one process, so a lock that belongs to the process as a whole, like
    // a POSIX fcntl lock, would not refuse this one.
    Result<RunLock> second = RunLock::take(file);
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.kind(), ErrorKind::kRefused);
    first->release();
    // The lock taken here is a temporary and is gone at the end of the statement; the same check
    // after the block relies on that.
    EXPECT_TRUE(RunLock::take(file).ok()) << "free again once released";
  }
  EXPECT_TRUE(RunLock::take(file).ok()) << "free again once its holder is gone";

  // A link planted where the lock goes is not followed: the lock never opens another file.
  const fs::path planted = dir / "planted.lock";
  fs::create_symlink(dir / "elsewhere", planted);
  Result<RunLock> linked = RunLock::take(planted);
  ASSERT_FALSE(linked.ok());
  // kRefused is kept for a lock that someone holds; a path that cannot be opened as a lock is
  // kFailed.
  EXPECT_EQ(linked.kind(), ErrorKind::kFailed);
  // The link's target did not exist before, so opening through the link with creation would have
  // left a file here.
  EXPECT_FALSE(fs::exists(dir / "elsewhere"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ao
