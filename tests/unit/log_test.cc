#include "common_utils/log/log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common_utils/log/encoder.h"
#include "common_utils/log/json_text.h"
#include "common_utils/log/logger.h"
#include "support/log_test_files.h"

namespace common_utils::log {
namespace {

using namespace std::chrono_literals;
using testing::gunzip;
using testing::listDir;
using testing::readFile;
using testing::splitLines;
using testing::TempDir;

// Sets the process's zone for one test and puts the old one back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Collects the encoded lines for one test.
class CapturedLines {
 public:
  CapturedLines() {
    SetSinkForTest([this](std::string_view line) { lines_.emplace_back(line); });
  }
  ~CapturedLines() { SetSinkForTest(nullptr); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

// 2024-04-30T18:00:00.123 UTC, which is 2024-05-01T02:00:00.123 in Beijing.
const std::chrono::system_clock::time_point kInstant =
    std::chrono::sys_days{std::chrono::year{2024} / 4 / 30} + 18h + 123ms;

// --- Encodings ------------------------------------------------------------------------------

TEST(LogEncodingTest, BothLayoutsByteForByte) {
  const ScopedTimeZone zone("Asia/Shanghai");
  struct Case {
    const char* name;
    std::vector<Field> fields;
    std::string json;
    std::string text;
  };
  const std::string json_head =
      R"({"level":"info","time":"2024-05-01T02:00:00.123+0800","line":"app/init.cc:42","msg":"InitMysql")";
  const std::string text_head = "2024-05-01T02:00:00.123+0800\tinfo\tapp/init.cc:42\tInitMysql";
  const std::vector<Case> cases = {
      {"no field", {}, json_head + "}\n", text_head + "\n"},
      {"Chinese text field",
       {String("初始化MySQL", "data_analysis数据库成功")},
       json_head + R"(,"初始化MySQL":"data_analysis数据库成功"})" + "\n",
       text_head + "\t" + R"({"初始化MySQL": "data_analysis数据库成功"})" + "\n"},
      {"integer, float and error in call order",
       {Int("数据总量", -1234), Float("duration", 0.0012),
        Error("dial tcp 127.0.0.1:3306: connect: connection refused")},
       json_head +
           R"(,"数据总量":-1234,"duration":0.0012,"error":"dial tcp 127.0.0.1:3306: connect: connection refused"})" +
           "\n",
       text_head + "\t" +
           R"({"数据总量": -1234, "duration": 0.0012, "error": "dial tcp 127.0.0.1:3306: connect: connection refused"})" +
           "\n"},
      {"key with a line feed and a tab, value with quotes",
       {Int("订单表 ，\n\t总数是", 7), String("sql", R"(a = "x\y")")},
       json_head + R"(,"订单表 ，\n\t总数是":7,"sql":"a = \"x\\y\""})" + "\n",
       text_head + "\t" + R"({"订单表 ，\n\t总数是": 7, "sql": "a = \"x\\y\""})" + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Entry entry{Severity::kInfo, kInstant, "app/init.cc:42", "InitMysql", c.fields};
    EXPECT_EQ(EncodeJSON(entry), c.json);
    EXPECT_EQ(EncodeText(entry), c.text);
  }
}

TEST(LogEncodingTest, JSONStringEscaping) {
  // Invalid UTF-8: every byte that is not part of a valid sequence becomes \ufffd.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"数据库成功", R"("数据库成功")"},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // four-byte sequence kept
      {R"(say "hi" \ bye)", R"("say \"hi\" \\ bye")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("\x00\x01\x08\x0c\x1f", 5), R"("\u0000\u0001\u0008\u000c\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"a\xff"
       "b",
       R"("a\ufffdb")"},
      {"\xe6\x95", R"("\ufffd\ufffd")"},  // cut-off sequence
      {"\xe6\x95"
       "x",
       R"("\ufffd\ufffdx")"},                                 // sequence broken by ASCII
      {"\xc0\xaf", R"("\ufffd\ufffd")"},                      // overlong "/"
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
      {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // beyond U+10FFFF
      {"\x80数", R"("\ufffd数")"},                            // stray continuation byte
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    AppendJSONString(out, input);
    EXPECT_EQ(out, expected) << "input: " << input;
  }
}

TEST(LogEncodingTest, FloatsInShortestPlainDecimal) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0012, "0.0012"},
      {1e-05, "0.00001"},
      {1e21, "1000000000000000000000"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.30000000000000004"},
      {12.345678, "12.345678"},
      {0.0, "0"},
      {std::numeric_limits<double>::quiet_NaN(), R"("NaN")"},
      {std::numeric_limits<double>::infinity(), R"("+Inf")"},
      {-std::numeric_limits<double>::infinity(), R"("-Inf")"},
  };
  for (const auto& [value, expected] : cases) {
    std::string out;
    AppendJSONFloat(out, value);
    EXPECT_EQ(out, expected);
  }
  // The smallest subnormal: all its digits, no exponent, and it reads back.
  std::string tiny;
  AppendJSONFloat(tiny, std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(tiny.substr(0, 6), "0.0000");
  EXPECT_EQ(tiny.find('e'), std::string::npos);
  EXPECT_EQ(std::strtod(tiny.c_str(), nullptr), std::numeric_limits<double>::denorm_min());
}

TEST(LogEncodingTest, TimeInTheProcessZoneWithMilliseconds) {
  struct Case {
    const char* zone;
    std::chrono::system_clock::time_point time;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Asia/Shanghai", kInstant, "2024-05-01T02:00:00.123+0800"},
      {"UTC", kInstant, "2024-04-30T18:00:00.123Z"},
      {"America/New_York", kInstant, "2024-04-30T14:00:00.123-0400"},
      {"Asia/Kolkata", kInstant, "2024-04-30T23:30:00.123+0530"},
      // Milliseconds are cut, not rounded; whole seconds keep three zeros.
      {"UTC", kInstant + 876us, "2024-04-30T18:00:00.123Z"},
      {"UTC", kInstant - 123ms, "2024-04-30T18:00:00.000Z"},
  };
  for (const Case& c : cases) {
    const ScopedTimeZone zone(c.zone);
    EXPECT_EQ(FormatTime(c.time), c.expected) << c.zone;
  }
}

TEST(LogEncodingTest, CallerIsTheLastDirectoryAndTheFileName) {
  EXPECT_EQ(FormatCaller("/work/src/app/init.cc", 42), "app/init.cc:42");
  EXPECT_EQ(FormatCaller("app/init.cc", 7), "app/init.cc:7");
  EXPECT_EQ(FormatCaller("init.cc", 7), "init.cc:7");
  EXPECT_EQ(FormatCaller("/init.cc", 7), "/init.cc:7");
}

TEST(LogTest, MaxSizeIsInMebibytesWithOwnLimitForZero) {
  constexpr int64_t kMiB = 1024 * 1024;
  EXPECT_EQ(MaxSizeBytes(1), kMiB);
  EXPECT_EQ(MaxSizeBytes(20), 20 * kMiB);
  EXPECT_EQ(MaxSizeBytes(0), 100 * kMiB);
  EXPECT_EQ(MaxSizeBytes(-5), 100 * kMiB);  // nonsense in the file must not silence the log
  EXPECT_EQ(MaxSizeBytes(std::numeric_limits<int64_t>::max()), std::numeric_limits<int64_t>::max());
}

// --- The logger as the programs use it -------------------------------------------------------

TEST(LogTest, LineNamesTheCallerOfInfoNotTheLibrary) {
  ASSERT_TRUE(InitLog({Format("json")}).ok());
  const CapturedLines captured;
  Info("InitMysql", String("初始化MySQL", "data_analysis数据库成功"));
  const int line = __LINE__ - 1;

  ASSERT_EQ(captured.lines().size(), 1u);
  const std::regex expected(
      R"re(\{"level":"info","time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d{4})",)re"
      R"re("line":"unit/log_test\.cc:)re" +
      std::to_string(line) +
      R"re(","msg":"InitMysql","初始化MySQL":"data_analysis数据库成功"\}\n)re");
  EXPECT_TRUE(std::regex_match(captured.lines()[0], expected)) << captured.lines()[0];
}

TEST(LogTest, OnlyTheFourHigherLevelWordsSilenceInfo) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"debug", true},  {"info", true},   {"warn", false},   {"error", false},
      {"panic", false}, {"fatal", false}, {"", true},        {"DEBUG", true},
      {"Info", true},   {"WARN", true},   {"warning", true}, {"dpanic", true},
  };
  for (const auto& [level, written] : cases) {
    ASSERT_TRUE(InitLog({Level(level)}).ok());
    const CapturedLines captured;
    Info("InitLog", Float("duration", 0.0012));
    EXPECT_EQ(captured.lines().size(), written ? 1u : 0u) << "level \"" << level << "\"";
  }
}

TEST(LogTest, OnlyTheExactWordJsonSelectsJSON) {
  for (const auto& [format, json] : std::vector<std::pair<std::string, bool>>{
           {"json", true}, {"JSON", false}, {"text", false}, {"", false}}) {
    ASSERT_TRUE(InitLog({Format(format)}).ok());
    const CapturedLines captured;
    Info("InitLog");
    ASSERT_EQ(captured.lines().size(), 1u);
    EXPECT_EQ(captured.lines()[0].front() == '{', json) << "format \"" << format << "\"";
  }
}

TEST(LogTest, DashWritesToStandardOutputWhateverTheSizeLimit) {
  ASSERT_TRUE(InitLog({Path("-"), MaxSize(1)}).ok());
  const std::string big(1024 * 1024 + 1, 'x');
  ::testing::internal::CaptureStdout();
  Info("big", String("pad", big));
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\tbig\t{\"pad\": \"" + big + "\"}\n"), std::string::npos);
}

TEST(LogTest, UnwritableLogIsReportedOnStandardErrorAndTheProgramGoesOn) {
  TempDir dir;
  testing::writeFile(dir / "blocker", "a regular file");
  ASSERT_TRUE(InitLog({Path(dir / "blocker/logs/app.log")}).ok());

  ::testing::internal::CaptureStderr();
  Info("first");
  Info("second");
  const std::string errors = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> lines = splitLines(errors);
  ASSERT_EQ(lines.size(), 2u) << errors;
  for (const std::string& line : lines) {
    EXPECT_NE(line.find("log write error: mkdir"), std::string::npos) << line;
  }
  ASSERT_TRUE(InitLog({}).ok());  // let go of the file writer before the directory goes
}

TEST(LogTest, RotatesAtMaxSizeCompressesAndDeletesNothing) {
  TempDir dir;
  ASSERT_TRUE(
      InitLog({Path(dir / "app.log"), MaxSize(1), Compress(true), MaxBackups(1), MaxAge(1)}).ok());
  const std::string pad(1000, 'x');
  constexpr int kLines = 2200;  // a little over two files of 1 MiB
  for (int i = 0; i < kLines; ++i) Info("rotation", Int("i", i), String("pad", pad));
  Sync();

  const std::regex backup_name(R"(app-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.\d{3}\.log\.gz)");
  const std::vector<std::string> names = listDir(dir.path());
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names.back(), "app.log");

  std::vector<std::string> contents;
  for (const std::string& name : names) {
    if (name == "app.log") {
      contents.push_back(readFile(dir / name));
    } else {
      EXPECT_TRUE(std::regex_match(name, backup_name)) << name;
      contents.push_back(gunzip(dir / name));
    }
  }
  std::vector<std::string> all;
  for (size_t k = 0; k < contents.size(); ++k) {
    EXPECT_LE(contents[k].size(), 1024u * 1024u) << names[k];
    if (k + 1 < contents.size()) {  // rotated only because the next line would not fit
      EXPECT_GT(contents[k].size() + contents[k + 1].find('\n') + 1, 1024u * 1024u) << names[k];
    }
    for (const std::string& line : splitLines(contents[k])) all.push_back(line);
  }
  ASSERT_EQ(all.size(), static_cast<size_t>(kLines));
  for (int i = 0; i < kLines; ++i) {
    ASSERT_NE(
        all[i].find("\trotation\t{\"i\": " + std::to_string(i) + ", \"pad\": \"" + pad + "\"}"),
        std::string::npos)
        << all[i];
  }
  ASSERT_TRUE(InitLog({}).ok());
}

// The Info call of the concurrency test; gives its own line number.
int logConcurrent(int thread, int seq, const std::string& pad) {
  Info("concurrent", Int("thread", thread), Int("seq", seq), String("pad", pad));
  return __LINE__ - 1;
}

TEST(LogTest, ConcurrentLinesNeverMix) {
  TempDir dir;
  ASSERT_TRUE(InitLog({Path(dir / "app.log"), MaxSize(1), Compress(false), Format("json")}).ok());
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  const std::string pad(400, 'y');
  std::atomic<int> call_line{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &pad, &call_line] {
      for (int i = 0; i < kLines; ++i) call_line = logConcurrent(t, i, pad);
    });
  }
  for (std::thread& thread : threads) thread.join();
  ASSERT_TRUE(InitLog({}).ok());

  // Backups sort by rotation time, the current file is the newest.
  std::vector<std::string> names = listDir(dir.path());
  ASSERT_GE(names.size(), 2u);  // about 1.6 MB: a rotation under way
  ASSERT_EQ(names.back(), "app.log");
  std::map<int, int> next_seq;
  size_t count = 0;
  for (const std::string& name : names) {
    for (const std::string& line : splitLines(readFile(dir / name))) {
      // {"level":"info","time":"...","line":"unit/log_test.cc:NN","msg":"concurrent",...}
      const size_t rest = line.find("\",\"line\":");
      ASSERT_EQ(line.substr(0, 24), R"({"level":"info","time":")") << line;
      ASSERT_NE(rest, std::string::npos) << line;
      int thread = -1;
      int seq = -1;
      ASSERT_EQ(
          std::sscanf(line.c_str() + rest,
                      R"(","line":"unit/log_test.cc:%*d","msg":"concurrent","thread":%d,"seq":%d)",
                      &thread, &seq),
          2)
          << line;
      EXPECT_EQ(line.substr(rest), R"(","line":"unit/log_test.cc:)" + std::to_string(call_line) +
                                       R"(","msg":"concurrent","thread":)" +
                                       std::to_string(thread) + R"(,"seq":)" + std::to_string(seq) +
                                       R"(,"pad":")" + pad + R"("})");
      EXPECT_EQ(seq, next_seq[thread]++) << "thread " << thread;
      ++count;
    }
  }
  EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

}  // namespace
}  // namespace common_utils::log
