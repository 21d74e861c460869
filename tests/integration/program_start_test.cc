// Both programs as real processes: start-up, the schedule and the run's start message.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ao_version.h"
#include "notify/webhook_body.h"
#include "support/clickhouse_scratch.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/program_run.h"
#include "support/servers.h"

namespace ao::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Program {
  std::string path;
  std::string_view startContent;
  std::string_view failedEnd;  // the start of the end message of a run with failures
};

const Program kPrograms[] = {
    {AO_CK_BIN, kCkStartContent, "Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 7 处"},
    {AO_MYSQL_BIN, kMysqlStartContent,
     "订单回款数据处理结束，但有失败：数据读取失败 7 处，数据表清空失败 4 张"},
};

class ProgramTest : public ::testing::TestWithParam<Program> {};

// Each case leaves the directory as the case says; start-up then ends with one line naming what
// is wrong, before anything else starts.
TEST_P(ProgramTest, BrokenOrMissingConfigEndsStartUp) {
  using Setup = std::function<void(const TempDir&)>;
  const auto file = [](std::string content) -> Setup {
    return [content](const TempDir& dir) { dir.write("config.toml", content); };
  };
  // A good file behind the broken first candidate must not be read instead.
  const auto behindGood = [](Setup first) -> Setup {
    return [first](const TempDir& dir) {
      dir.write("conf/config.toml", jobConfigText(JobConfig{}));
      first(dir);
    };
  };
  struct Case {
    std::string name;
    Setup setup;
    std::string want;  // the start of the one line of output
  };
  const Case cases[] = {
      {"no file", [](const TempDir&) {}, "InitConfig err no config.toml in "},
      {"bad integer", file("[Log]\nMaxSize = \"abc\"\n"), "InitConfig err config.toml:2: "},
      {"stop timeout not a duration", file("[Run]\nStopTimeout = \"soon\"\n"),
       "InitConfig err Run.StopTimeout: invalid duration \"soon\""},
      {"stop timeout at the 64-bit bound", file("[Run]\nStopTimeout = \"2562047h47m16s\"\n"),
       "InitConfig err Run.StopTimeout: \"2562047h47m16s\" is longer than 1000h\n"},
      {"retry time just past 1000h", file("[Run]\nRetryFor = \"1000h0m0.001s\"\n"),
       "InitConfig err Run.RetryFor: \"1000h0m0.001s\" is longer than 1000h\n"},
      {"lookup memory without a known unit", file("[Run]\nLookupMemory = \"1GB\"\n"),
       "InitConfig err Run.LookupMemory: \"1GB\" is not a size such as \"1GiB\" or \"512MiB\" "
       "up to 1024GiB\n"},
      {"lookup memory just past 1024GiB", file("[Run]\nLookupMemory = \"1048577MiB\"\n"),
       "InitConfig err Run.LookupMemory: \"1048577MiB\" is not a size"},
      {"dangling symbolic link", behindGood([](const TempDir& dir) {
         std::filesystem::create_symlink("gone.toml", dir.path() / "config.toml");
       }),
       "InitConfig err cannot read config.toml: a symbolic link to nothing\n"},
      {"FIFO", behindGood([](const TempDir& dir) {
         ASSERT_EQ(::mkfifo((dir.path() / "config.toml").c_str(), 0600), 0);
       }),
       "InitConfig err cannot read config.toml: not a regular file\n"},
      {"link to /dev/zero", behindGood([](const TempDir& dir) {
         std::filesystem::create_symlink("/dev/zero", dir.path() / "config.toml");
       }),
       "InitConfig err cannot read config.toml: not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.setup(dir);
    ProgramRun run(GetParam().path, dir.path());
    EXPECT_EQ(run.waitExit(seconds(10)), 1);
    const std::string out = run.output();
    EXPECT_EQ(out.rfind(c.want, 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line only: " << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "logs")) << "nothing else started";
  }
}

// The longest durations taken are 1000 hours.
TEST_P(ProgramTest, DurationsUpTo1000HoursPassTheCheck) {
  TempDir dir;
  dir.write("config.toml",
            jobConfigText(
                JobConfig{.extra = "[Run]\nStopTimeout = \"1000h\"\nRetryFor = \"999h60m\"\n"}));
  ProgramRun run(GetParam().path, dir.path(), {"--check"});
  run.waitExit(seconds(30));
  EXPECT_EQ(run.output().rfind("ok    configuration config.toml\n", 0), 0u) << run.output();
}

// The process's zone sets each run's cut-off: --check fails outside Asia/Shanghai's offset and
// says by how much the cut-off would move.
TEST_P(ProgramTest, CheckNamesTheTimeZoneOfTheProcess) {
  struct Case {
    const char* tz;
    std::string line;
  };
  const Case cases[] = {
      {"Asia/Shanghai", "ok    time zone of the process (CST, UTC+08:00)\n"},
      {"Asia/Chongqing", "ok    time zone of the process (CST, UTC+08:00)\n"},
      {"UTC",
       "FAIL  time zone of the process (UTC, UTC+00:00): not Asia/Shanghai (UTC+08:00): "
       "each run would cut off its sources 8 hours earlier than the business's time; "
       "start the program with TZ=Asia/Shanghai (the units set it)\n"},
      {"Asia/Kolkata",
       "FAIL  time zone of the process (IST, UTC+05:30): not Asia/Shanghai "
       "(UTC+08:00): each run would cut off its sources 2.5 hours earlier"},
      {"Asia/Tokyo",
       "FAIL  time zone of the process (JST, UTC+09:00): not Asia/Shanghai "
       "(UTC+08:00): each run would cut off its sources 1 hour later"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{}));
    ProgramRun run(GetParam().path, dir.path(), {"--check"}, {std::string("TZ=") + c.tz});
    EXPECT_EQ(run.waitExit(seconds(30)), 1);  // no databases configured
    EXPECT_NE(run.output().find(c.line), std::string::npos) << c.tz << ": " << run.output();
  }
}

// A log file that can never be opened would lose the whole job log: start-up ends with
// "InitLog failed: " and the reason, and --check says FAIL, creating nothing either way.
TEST_P(ProgramTest, UnusableLogPathEndsStartUpAndFailsTheCheck) {
  struct Case {
    std::string logPath;
    std::string why;  // empty: usable
  };
  const Case cases[] = {
      {"logdir", "cannot open logdir for appending: Is a directory"},
      {"blocker/job.log", "cannot create blocker/job.log: blocker is not a directory"},
      {"blocker/more/job.log", "cannot create blocker/more/job.log: blocker is not a directory"},
      {"new/dirs/job.log", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logPath);
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "logdir");
    dir.write("blocker", "a plain file");
    dir.write("config.toml", jobConfigText(JobConfig{.logPath = c.logPath}));

    ProgramRun check(GetParam().path, dir.path(), {"--check"});
    EXPECT_EQ(check.waitExit(seconds(30)), 1);  // no databases configured
    const std::string line = "log file Log.LogPath (" + c.logPath + ")";
    const std::string want =
        c.why.empty() ? "\nok    " + line + "\n" : "\nFAIL  " + line + ": " + c.why + "\n";
    EXPECT_NE(("\n" + check.output()).find(want), std::string::npos) << check.output();
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "new")) << "--check creates nothing";
    if (c.why.empty()) continue;

    ProgramRun start(GetParam().path, dir.path());
    EXPECT_EQ(start.waitExit(seconds(10)), 1);
    EXPECT_EQ(start.output(), "InitLog failed: " + c.why + "\n");
  }
}

// What each command line does: the text goes to the stream the case names, a wrong command line
// is named on its first line, and nothing starts. The working directory holds no config.toml;
// "other/job.toml" is a configuration without databases.
TEST_P(ProgramTest, CommandLineCases) {
  const std::string name = std::filesystem::path(GetParam().path).filename();
  const std::string usage = "usage: " + name + " [--once";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string stdoutStart;  // empty: nothing on standard output
    std::string stderrStart;  // empty: nothing on standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--version"}, 0, name + " " + std::string(kAoVersion) + "\n", ""},
      {{"--onse"}, 2, "", name + ": unknown option '--onse'\n" + usage},
      {{"--once", "--once"}, 2, "", name + ": '--once' given twice\n" + usage},
      {{"--once", "--check"},
       2,
       "",
       name + ": '--once' and '--check' exclude each other\n" + usage},
      {{"--help", "--once"}, 2, "", name + ": '--help' is given alone\n" + usage},
      {{"--check", "--config"}, 2, "", name + ": '--config' without a path\n" + usage},
      {{"--config=other/job.toml", "--config", "x"}, 2, "", name + ": '--config' given twice\n"},
      {{"--check"}, 1, "InitConfig err no config.toml", ""},
      {{"--check", "--config", "missing.toml"}, 1, "InitConfig err cannot read missing.toml", ""},
      // Read from where it is named: the check goes on to the databases it cannot reach.
      {{"--check", "--config", "other/job.toml"}, 1, "ok    configuration other/job.toml", ""},
      {{"--config=other/job.toml", "--check"}, 1, "ok    configuration other/job.toml", ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "other");
    dir.write("other/job.toml", jobConfigText(JobConfig{}));
    ProgramRun run(GetParam().path, dir.path(), c.args);
    const std::string args = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.waitExit(seconds(30)), c.status) << args;
    EXPECT_EQ(run.output().rfind(c.stdoutStart, 0), 0u) << args << ": " << run.output();
    if (c.stdoutStart.empty()) {
      EXPECT_EQ(run.output(), "") << args;
    }
    const std::string err = readFile(dir.path() / "stderr.txt");
    EXPECT_EQ(err.rfind(c.stderrStart, 0), 0u) << args << ": " << err;
    if (c.stderrStart.empty()) {
      EXPECT_EQ(err, "") << args;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "logs")) << args;
  }
}

// Waiting for its schedule, the process ends at once on SIGTERM or SIGINT, with status 0.
TEST_P(ProgramTest, StopSignalEndsAnIdleProcess) {
  for (int signal : {SIGTERM, SIGINT}) {
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{}));
    ProgramRun run(GetParam().path, dir.path());
    ASSERT_TRUE(run.waitForText("logs/job.log", "\"eid\":1", seconds(10)));
    run.signal(signal);
    EXPECT_EQ(run.waitExit(seconds(10)), 0);
    EXPECT_TRUE(run.waitForText("logs/job.log", "\"stop\":\"the process ends\"", seconds(1)));
  }
}

// The MySQL databases do not exist, so every run's scans fail (and account_order_mysql cannot
// empty its tables) and no run has its server's lock; account_order_ck empties a ClickHouse
// database of the test's own. Each run ends with the failure message.
TEST_P(ProgramTest, EveryTickSendsTheStartMessageAndLogsTheRun) {
  const bool clickhouse = GetParam().path.ends_with("_ck");
  ScratchClickhouseDatabase target("program_start");
  if (clickhouse) {
    loadClickhouseTargets(ClickhouseClient::open(clickhouseTestSettings(target.name())),
                          AO_SOURCE_DIR);
  }
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("conf/config.toml",
            jobConfigText(JobConfig{.spec = "* * * * * *",
                                    .url = webhook.url("/send?key=SECRET"),
                                    .analysisDb = "ao_no_such_database",
                                    .velmorDb = "ao_no_such_database",
                                    .subjectDb = "ao_no_such_database",
                                    .clickhouseDb = clickhouse ? target.name() : ""}));
  ProgramRun run(GetParam().path, dir.path());

  // Start, end, start, end: a tick never overlaps a run.
  const size_t expected = 4;
  ASSERT_TRUE(webhook.waitForRequests(expected, seconds(15))) << run.output();
  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  for (size_t i = 0; i < expected; ++i) {
    const test_support::RecordedRequest& request = requests[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/send?key=SECRET");
    EXPECT_EQ(request.headerValues("Content-Type"), std::vector<std::string>{"application/json"});
    if (i % 2 == 0) {
      EXPECT_EQ(request.body, webhookBody(GetParam().startContent)) << i;
    } else {
      EXPECT_NE(request.body.find(GetParam().failedEnd), std::string::npos) << request.body;
    }
  }
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"配置取值时间范围为空\"", seconds(5)));
  const std::string log = readFile(dir.path() / "logs/job.log");
  EXPECT_NE(log.find("\"msg\":\"InitLog\",\"duration\":"), std::string::npos) << log;
  EXPECT_NE(log.find("\"msg\":\"main\",\"eid\":1}"), std::string::npos) << log;
  EXPECT_NE(log.find("\"默认取值截止时间为：\":\"20"), std::string::npos) << log;
  // The server that keeps the run's lock cannot be asked: the lock file alone, said once a run.
  EXPECT_NE(log.find("\"lock\":\"the server's lock could not be taken"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos);
  EXPECT_TRUE(run.running());
}

TEST_P(ProgramTest, RejectedScheduleLogsAndStaysUpWithoutRunning) {
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("config.toml",
            jobConfigText(JobConfig{.spec = "0 2 * * *", .url = webhook.url("/send")}));
  ProgramRun run(GetParam().path, dir.path());

  ASSERT_TRUE(run.waitForText("logs/job.log", "\"eid\":0", seconds(10)));
  const std::string log = readFile(dir.path() / "logs/job.log");
  const size_t rejected = log.find("\"msg\":\"main\",\"AddFunc err\":");
  EXPECT_NE(rejected, std::string::npos) << log;
  EXPECT_LT(rejected, log.find("\"eid\":0"));
  EXPECT_EQ(run.waitExit(milliseconds(1500)), -1) << "the process stays up";
  EXPECT_TRUE(webhook.requests().empty());
}

TEST_P(ProgramTest, WritesEveryStartUpLineAgainstTheServers) {
  TempDir dir;
  dir.write("config.toml",
            "[Cron]\nSpec = \"0 0 0 1 1 *\"\n"
            "[Mysql]\nAddress = \"" +
                serverSetting("AO_MYSQL_ADDRESS") + "\"\nUsername = \"" +
                serverSetting("AO_MYSQL_USER") + "\"\nPassword = \"" +
                serverSetting("AO_MYSQL_PASSWORD") + "\"\nDbname = \"" +
                serverSetting("AO_MYSQL_ANALYSIS_DB") + "\"\nDbname2 = \"" +
                serverSetting("AO_MYSQL_VELMOR_DB") + "\"\nDbname3 = \"" +
                serverSetting("AO_MYSQL_SUBJECT_DB") + "\"\n" + "[Clickhouse]\nHost = \"" +
                serverSetting("AO_CK_HOST") + "\"\nUsername = \"" + serverSetting("AO_CK_USER") +
                "\"\nPassword = \"" + serverSetting("AO_CK_PASSWORD") + "\"\nDB = \"" +
                serverSetting("AO_CK_DB") + "\"\n");
  ProgramRun run(GetParam().path, dir.path());

  ASSERT_TRUE(run.waitForText("stdout.txt", "\"eid\":", seconds(20))) << run.output();
  const std::string out = run.output();
  size_t previous = 0;
  for (const char* line :
       {"\tInitLog\t{\"duration\": ", "data_analysis数据库成功", "velmor 数据库成功",
        "Velmor_subjectdb 数据库成功",
        "\tInitMysql\t{\"duration\": ", "\t连接数据库成功\t{\"\": \"clickhouse\"}",
        "\tCurrent local time: \t{\"time\": \"", " +0800 CST\"}"}) {
    const size_t at = out.find(line, previous);
    ASSERT_NE(at, std::string::npos) << line << " in order in:\n" << out;
    previous = at;
  }
  EXPECT_EQ(out.find(serverSetting("AO_MYSQL_PASSWORD")), std::string::npos);
  EXPECT_EQ(out.find(serverSetting("AO_CK_PASSWORD")), std::string::npos);
}

// Without any ClickHouse setting the handle has no pool: nothing can be emptied or written, so
// account_order_ck ends at the truncation step, after the start message.
TEST(ProgramClickhouseTest, TargetWithoutAPoolEndsTheProcessAtTheTruncation) {
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("config.toml", jobConfigText(JobConfig{.url = webhook.url("/send")}));
  ProgramRun run(AO_CK_BIN, dir.path(), {"--once"});
  EXPECT_EQ(run.waitExit(seconds(20)), 1);
  EXPECT_NE(run.output().find("获取数据库连接对象失败："), std::string::npos) << run.output();
  ASSERT_EQ(webhook.requests().size(), 1u);
  EXPECT_EQ(webhook.requests()[0].body, webhookBody(kCkStartContent));
  const std::string log = readFile(dir.path() / "logs/job.log");
  EXPECT_NE(log.find("\"msg\":\"获取数据库连接对象失败：\",\"error\":"), std::string::npos) << log;
  EXPECT_EQ(log.find("配置取值时间范围为空"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                           return std::string(info.param.path.ends_with("_ck") ? "ck" : "mysql");
                         });

}  // namespace
}  // namespace ao::test
