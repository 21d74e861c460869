// Both programs as real processes: start-up, the schedule and the run's start message.

#include <gtest/gtest.h>

#include <string>

#include "notify/webhook_body.h"
#include "support/http_server.h"
#include "support/program_run.h"
#include "support/servers.h"

namespace ao::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct Program {
  std::string path;
  std::string_view startContent;
};

const Program kPrograms[] = {
    {AO_CK_BIN, kCkStartContent},
    {AO_MYSQL_BIN, kMysqlStartContent},
};

// A config.toml with the JSON log in logs/job.log and no database reachable, fast.
std::string configText(const std::string& spec, const std::string& url) {
  return "[Cron]\nSpec = \"" + spec + "\"\nUrl = \"" + url +
         "\"\n[Log]\nLogPath = \"logs/job.log\"\nFormat = \"json\"\n";
}

class ProgramTest : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramTest, BrokenOrMissingConfigEndsStartUp) {
  for (const std::string& content : {std::string(), std::string("[Log]\nMaxSize = \"abc\"\n")}) {
    TempDir dir;
    if (!content.empty()) dir.write("config.toml", content);
    ProgramRun run(GetParam().path, dir.path());
    EXPECT_EQ(run.waitExit(seconds(10)), 1);
    const std::string out = run.output();
    EXPECT_EQ(out.rfind("InitConfig err ", 0), 0u) << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line only: " << out;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "logs")) << "nothing else started";
  }
}

TEST_P(ProgramTest, EveryTickSendsTheStartMessageAndLogsTheRun) {
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("conf/config.toml", configText("* * * * * *", webhook.url("/send?key=SECRET")));
  ProgramRun run(GetParam().path, dir.path());

  ASSERT_TRUE(webhook.waitForRequests(2, seconds(10))) << run.output();
  for (const auto& request : webhook.requests()) {
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/send?key=SECRET");
    EXPECT_EQ(request.body, webhookBody(GetParam().startContent));
    EXPECT_EQ(request.headerValues("Content-Type"), std::vector<std::string>{"application/json"});
  }
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"配置取值时间范围为空\"", seconds(5)));
  const std::string log = readFile(dir.path() / "logs/job.log");
  EXPECT_NE(log.find("\"msg\":\"InitLog\",\"duration\":"), std::string::npos) << log;
  EXPECT_NE(log.find("\"msg\":\"main\",\"eid\":1}"), std::string::npos) << log;
  EXPECT_NE(log.find("\"默认取值截止时间为：\":\"20"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos);
  EXPECT_TRUE(run.running());
}

TEST_P(ProgramTest, RejectedScheduleLogsAndStaysUpWithoutRunning) {
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("config.toml", configText("0 2 * * *", webhook.url("/send")));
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
                ServerSetting("AO_MYSQL_ADDRESS") + "\"\nUsername = \"" +
                ServerSetting("AO_MYSQL_USER") + "\"\nPassword = \"" +
                ServerSetting("AO_MYSQL_PASSWORD") + "\"\nDbname = \"" +
                ServerSetting("AO_MYSQL_ANALYSIS_DB") + "\"\nDbname2 = \"" +
                ServerSetting("AO_MYSQL_VELMOR_DB") + "\"\nDbname3 = \"" +
                ServerSetting("AO_MYSQL_SUBJECT_DB") + "\"\n" + "[Clickhouse]\nHost = \"" +
                ServerSetting("AO_CK_HOST") + "\"\nUsername = \"" + ServerSetting("AO_CK_USER") +
                "\"\nPassword = \"" + ServerSetting("AO_CK_PASSWORD") + "\"\nDB = \"" +
                ServerSetting("AO_CK_DB") + "\"\n");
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
  EXPECT_EQ(out.find(ServerSetting("AO_MYSQL_PASSWORD")), std::string::npos);
  EXPECT_EQ(out.find(ServerSetting("AO_CK_PASSWORD")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) {
                           return std::string(info.param.path.ends_with("_ck") ? "ck" : "mysql");
                         });

}  // namespace
}  // namespace ao::test
