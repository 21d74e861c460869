/*
 * Runs RotatingFile, CheckLogFile, CompressFile and Compressor against real files in a temporary
 * directory. The fixture supplies that directory and a fixed umask, and options() passes in a
 * clock that stands still, so backup names and permission bits can be compared exactly. Most
 * rotation tests set a limit of a few bytes, write short lines that reach or pass it, and then
 * compare the directory listing and the file contents. Where compression is involved, the test
 * calls Sync() or Wait() before it looks at the directory.
 */
#include "common_utils/log/rotating_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common_utils/log/compressor.h"
#include "support/log_test_files.h"

namespace common_utils::log {
namespace {

using namespace std::chrono_literals;
using testing::gunzip;
using testing::listDir;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;

// 2024-05-01T02:00:00.123 UTC: every rotation of these tests happens "at once".
std::chrono::system_clock::time_point fixedNow() {
  // The sum has millisecond precision, the same three decimals that end the time in a backup name,
  // hence ".123" throughout.
  return std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} + 2h + 123ms;
}

// With the clock frozen, two rotations in one test want the same backup name, which is what the
// collision tests rely on.
RotatingFileOptions options(const std::string& path, int64_t max_bytes, bool compress = false) {
  return {.path = path, .max_bytes = max_bytes, .compress = compress, .now = fixedNow};
}

// The mask drops the file type bits, so the result compares directly with an octal literal. info
// starts zeroed, so a path that does not exist gives 0 rather than garbage.
unsigned Mode(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

class RotatingFileTest : public ::testing::Test {
 protected:
  // The umask belongs to the whole process, so the old one is kept for TearDown. With 022 the
  // expected modes do not depend on the environment the tests are started from.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    old_umask_ = umask(022);
  }
  void TearDown() override { umask(old_umask_); }

  TempDir dir_;
  mode_t old_umask_ = 0;
};

TEST_F(RotatingFileTest, CreatesDirectoriesAndFileOnFirstLineOnly) {
  const std::string path = dir_ / "a/b/app.log";
  RotatingFile file(options(path, 100));
  // Constructing the object must not touch the disk; even the top directory appears only with the
  // first line.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a"));

  ASSERT_TRUE(file.WriteLine("one\n").ok());
  EXPECT_EQ(readFile(path), "one\n");
  // Missing parents are created at every level with the same mode: full access for the owner, read
  // without the execute bit for the rest.
  EXPECT_EQ(Mode(dir_ / "a"), 0744u);
  EXPECT_EQ(Mode(dir_ / "a/b"), 0744u);
  EXPECT_EQ(Mode(path), 0644u);
}

TEST_F(RotatingFileTest, AppendsToAnExistingFile) {
  const std::string path = dir_ / "app.log";
  writeFile(path, "old\n");
  RotatingFile file(options(path, 100));
  ASSERT_TRUE(file.WriteLine("new\n").ok());
  EXPECT_EQ(readFile(path), "old\nnew\n");
}

// The limit is inclusive: 6 + 4 bytes fill it to exactly 10. The third line would make 12, so the
// file is moved aside first and the line lands whole in a fresh one.
TEST_F(RotatingFileTest, RotatesOnlyBeforeAWriteThatWouldPassTheLimit) {
  const std::string path = dir_ / "app.log";
  RotatingFile file(options(path, 10));
  ASSERT_TRUE(file.WriteLine("12345\n").ok());
  ASSERT_TRUE(file.WriteLine("abc\n").ok());  // exactly 10 bytes: still one file
  EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"app.log"});

  ASSERT_TRUE(file.WriteLine("x\n").ok());
  EXPECT_EQ(listDir(dir_.path()),
            (std::vector<std::string>{"app-2024-05-01T02-00-00.123.log", "app.log"}));
  EXPECT_EQ(readFile(dir_ / "app-2024-05-01T02-00-00.123.log"), "12345\nabc\n");
  EXPECT_EQ(readFile(path), "x\n");
}

// Bytes already on disk count towards the limit: 8 + 4 = 12 is more than 10, so the old content is
// rotated before the first line is written.
TEST_F(RotatingFileTest, RotatesAnExistingFileThatTheFirstLineWouldTakePastTheLimit) {
  const std::string path = dir_ / "app.log";
  writeFile(path, "1234567\n");
  RotatingFile file(options(path, 10));
  ASSERT_TRUE(file.WriteLine("abc\n").ok());
  EXPECT_EQ(readFile(dir_ / "app-2024-05-01T02-00-00.123.log"), "1234567\n");
  EXPECT_EQ(readFile(path), "abc\n");
}

// The time goes in front of the last dot of the base name. The dot in "dir.d" is no extension, and
// "app.tar.txt" keeps only ".txt" behind the time.
TEST_F(RotatingFileTest, BackupNamesKeepTheExtensionOfTheBaseNameOnly) {
  struct Case {
    std::string path;
    std::string backup;
  };
  for (const Case& c : std::vector<Case>{
           {"app.log", "app-2024-05-01T02-00-00.123.log"},
           {"app", "app-2024-05-01T02-00-00.123"},
           {"dir.d/app", "dir.d/app-2024-05-01T02-00-00.123"},
           {"dir.d/app.tar.txt", "dir.d/app.tar-2024-05-01T02-00-00.123.txt"},
       }) {
    SCOPED_TRACE(c.path);
    // Each line is 4 bytes and fills the file on its own, so the second write has to rotate.
    RotatingFile file(options(dir_ / c.path, 4));
    ASSERT_TRUE(file.WriteLine("aaa\n").ok());
    ASSERT_TRUE(file.WriteLine("bbb\n").ok());
    EXPECT_EQ(readFile(dir_ / c.backup), "aaa\n");
  }
}

// A taken name is resolved by stepping on one millisecond at a time. .123 is held by the .gz, so
// "aaa" gets .124, "bbb" finds that taken too and gets .125, and "ccc" stays in the current file.
TEST_F(RotatingFileTest, RotationsInOneMillisecondNeverOverwriteABackup) {
  const std::string path = dir_ / "app.log";
  // A compressed backup of an earlier run holds the first name already.
  writeFile(dir_ / "app-2024-05-01T02-00-00.123.log.gz", "earlier");
  // Compression is off here, yet a .gz still has to block the plain name.
  RotatingFile file(options(path, 4));
  for (const char* line : {"aaa\n", "bbb\n", "ccc\n"}) ASSERT_TRUE(file.WriteLine(line).ok());

  EXPECT_EQ(readFile(dir_ / "app-2024-05-01T02-00-00.123.log.gz"), "earlier");
  EXPECT_EQ(readFile(dir_ / "app-2024-05-01T02-00-00.124.log"), "aaa\n");
  EXPECT_EQ(readFile(dir_ / "app-2024-05-01T02-00-00.125.log"), "bbb\n");
  EXPECT_EQ(readFile(path), "ccc\n");
}

TEST_F(RotatingFileTest, RefusesALineLongerThanTheLimitAndGoesOn) {
  const std::string path = dir_ / "app.log";
  RotatingFile file(options(path, 10));
  ASSERT_TRUE(file.WriteLine("12345\n").ok());

  // These 11 bytes would not fit even into an empty file, so rotating could not help.
  const ao::Status status = file.WriteLine("0123456789\n");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.error().find("exceeds maximum file size 10"), std::string::npos);
  // The refusal must come before any rotation, or a backup would show up here.
  EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"app.log"});

  // 6 + 4 = 10 still fits, which shows that the refused line was not added to the tracked size.
  ASSERT_TRUE(file.WriteLine("abc\n").ok());
  EXPECT_EQ(readFile(path), "12345\nabc\n");
}

TEST_F(RotatingFileTest, ReportsADirectoryThatCannotBeCreatedAndRecoversOnceItCan) {
  // A regular file in the place of a directory makes mkdir fail for any user, root included, which
  // removing permissions would not do.
  writeFile(dir_ / "blocker", "a regular file");
  const std::string path = dir_ / "blocker/logs/app.log";
  RotatingFile file(options(path, 100));

  const ao::Status status = file.WriteLine("lost\n");
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.error().find("mkdir"), std::string::npos) << status.error();

  std::filesystem::remove(dir_ / "blocker");
  // The same object has to try the directory again after its failure. The earlier line is not held
  // back and written later: only "kept" is in the file.
  ASSERT_TRUE(file.WriteLine("kept\n").ok());
  EXPECT_EQ(readFile(path), "kept\n");
}

// Whether a path can be the log file, told before the first line and without creating anything.
TEST_F(RotatingFileTest, CheckLogFileTellsWhetherThePathCanBeAppendedTo) {
  writeFile(dir_ / "old.log", "kept\n");
  writeFile(dir_ / "blocker", "a regular file");
  std::filesystem::create_directory(dir_ / "logdir");
  // Opening a FIFO for writing normally blocks until a reader arrives; a non-blocking open fails
  // at once with the "No such device or address" expected below.
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string error;  // empty: usable
  };
  // For a missing directory the nearest existing ancestor decides: "a/b/new.log" passes because
  // the temporary directory can hold it, while "blocker/x/app.log" is refused naming "blocker",
  // not "blocker/x".
  const Case cases[] = {
      {dir_ / "old.log", ""},
      {dir_ / "new.log", ""},
      {dir_ / "a/b/new.log", ""},
      {dir_ / "logdir", "cannot open " + (dir_ / "logdir") + " for appending: Is a directory"},
      {dir_ / "blocker/app.log", "cannot create " + (dir_ / "blocker/app.log") + ": " +
                                     (dir_ / "blocker") + " is not a directory"},
      {dir_ / "blocker/x/app.log", "cannot create " + (dir_ / "blocker/x/app.log") + ": " +
                                       (dir_ / "blocker") + " is not a directory"},
      // No reader: refused at once rather than waited on.
      {dir_ / "fifo",
       "cannot open " + (dir_ / "fifo") + " for appending: No such device or address"},
  };
  for (const Case& c : cases) {
    const ao::Status status = CheckLogFile(c.path);
    EXPECT_EQ(status.ok() ? "" : status.error(), c.error) << c.path;
  }
  EXPECT_EQ(readFile(dir_ / "old.log"), "kept\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new.log"));
}

TEST_F(RotatingFileTest, CompressesEveryRotatedFileAndKeepsThemAll) {
  const std::string path = dir_ / "app.log";
  RotatingFile file(options(path, 4, /*compress=*/true));
  for (const char* line : {"aaa\n", "bbb\n", "ccc\n"}) ASSERT_TRUE(file.WriteLine(line).ok());
  // Without this call the listing could still show plain backups whose compression has not
  // finished.
  file.Sync();

  // The second rotation must find .123 taken whether the first backup is still plain or already a
  // .gz, so the names do not depend on how fast compression runs.
  EXPECT_EQ(listDir(dir_.path()),
            (std::vector<std::string>{"app-2024-05-01T02-00-00.123.log.gz",
                                      "app-2024-05-01T02-00-00.124.log.gz", "app.log"}));
  EXPECT_EQ(gunzip(dir_ / "app-2024-05-01T02-00-00.123.log.gz"), "aaa\n");
  EXPECT_EQ(gunzip(dir_ / "app-2024-05-01T02-00-00.124.log.gz"), "bbb\n");
  EXPECT_EQ(Mode(dir_ / "app-2024-05-01T02-00-00.123.log.gz"), 0644u);
  EXPECT_EQ(readFile(path), "ccc\n");
}

TEST_F(RotatingFileTest, CompressFileFailsCleanlyAndNeverOverwrites) {
  // The rotated file vanished before its turn.
  EXPECT_FALSE(CompressFile(dir_ / "gone.log").ok());
  // A failed run must not leave an empty or partial .gz behind.
  EXPECT_TRUE(listDir(dir_.path()).empty());

  // A .gz of the same name exists already: both files stay as they are.
  writeFile(dir_ / "app.log", "plain\n");
  writeFile(dir_ / "app.log.gz", "other");
  EXPECT_FALSE(CompressFile(dir_ / "app.log").ok());
  EXPECT_EQ(readFile(dir_ / "app.log"), "plain\n");
  EXPECT_EQ(readFile(dir_ / "app.log.gz"), "other");
}

TEST_F(RotatingFileTest, CompressorReportsAVanishedFileAndGoesOn) {
  writeFile(dir_ / "b.log", "b\n");
  ::testing::internal::CaptureStderr();
  {
    // The inner scope destroys the compressor before the captured text is fetched, so its output
    // cannot arrive too late.
    Compressor compressor;
    compressor.Submit(dir_ / "a.log");  // never existed
    compressor.Submit(dir_ / "b.log");
    compressor.Wait();
  }
  const std::string errors = ::testing::internal::GetCapturedStderr();
  // The failure surfaces on stderr with the file's name, and the job queued behind it is still
  // carried out.
  EXPECT_NE(errors.find("a.log"), std::string::npos) << errors;
  EXPECT_EQ(listDir(dir_.path()), std::vector<std::string>{"b.log.gz"});
  EXPECT_EQ(gunzip(dir_ / "b.log.gz"), "b\n");
}

}  // namespace
}  // namespace common_utils::log
