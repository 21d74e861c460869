// account_order_mysql as operators run it: one run per target at a time across processes, the
// stop signals during a run, --check, the all-or-nothing rebuild, and faults of the peers: a
// failing chat webhook, a source table the user may not read, a target table the run cannot use.

#include <gtest/gtest.h>
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/own_server.h"
#include "support/plain_orders.h"
#include "support/program_run.h"
#include "support/stays_away.h"

namespace ao::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kOrders = 250;  // three pages
constexpr const char* kDetailTables[] = {"dwd_f_account_order", "dwd_f_account_order_change",
                                         "dwd_f_account_return", "dwd_f_account_return_change"};

class Operations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sources_ = new ScratchSources("ao_it_ops", AO_SOURCE_DIR);
    execOk(sources_->analysis.db(), plainOrdersInsert("OP", kOrders));
  }

  static void TearDownTestSuite() { delete sources_; }

  // The config.toml of a run against the fixture's databases; `run`: a [Run] section's lines.
  static std::string config(const std::string& url, const std::string& run = "",
                            bool testTables = false) {
    return jobConfigText(JobConfig{
        .url = url,
        .analysisDb = sources_->analysis.name(),
        .velmorDb = sources_->velmor.name(),
        .subjectDb = sources_->subject.name(),
        .mysqlTest = testTables,
        .extra = run.empty() ? "" : "[Run]\n" + run,
    });
  }

  static int64_t scalar(const std::string& sql) {
    Result<RowSet> found = sources_->analysis.db().query(sql);
    EXPECT_TRUE(found.ok()) << sql << ": " << (found.ok() ? "" : found.error());
    int64_t value = -1;
    if (found.ok() && !found->empty()) (void)assignCell(found->at(0, 0), value);
    return value;
  }

  // Every order once in the order-detail table.
  static void expectOneCopyOfEachOrder() {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dwd_f_account_order"), kOrders);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT order_code) FROM dwd_f_account_order"), kOrders);
  }

  // The checksums of the four detail tables, or their errors.
  static std::string detailChecksums() {
    std::string sums;
    for (const char* table : kDetailTables) {
      Result<RowSet> found = sources_->analysis.db().query("CHECKSUM TABLE " + std::string(table));
      std::string sum = found.ok() ? "" : found.error();
      if (found.ok() && !found->empty()) (void)assignCell(found->at(0, 1), sum);
      sums += std::string(table) + "=" + sum + " ";
    }
    return sums;
  }

  // The definitions of the four detail tables, without their next AUTO_INCREMENT value.
  static std::string detailDefinitions() {
    std::string definitions;
    for (const char* table : kDetailTables) {
      Result<RowSet> shown =
          sources_->analysis.db().query("SHOW CREATE TABLE " + std::string(table));
      std::string definition = shown.ok() ? "" : shown.error();
      if (shown.ok() && !shown->empty()) (void)assignCell(shown->at(0, 1), definition);
      definitions +=
          std::regex_replace(definition, std::regex(" AUTO_INCREMENT=[0-9]+"), "") + "\n";
    }
    return definitions;
  }

  // The rows of the four detail tables.
  static std::string detailCounts() {
    std::string counts;
    for (const char* table : kDetailTables) {
      counts += std::to_string(scalar("SELECT COUNT(*) FROM " + std::string(table))) + " ";
    }
    return counts;
  }

  // The tables that runs left beside the detail tables.
  static int64_t leftoverTables() {
    return scalar(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE() AND "
        "table_name LIKE '%\\_\\_account\\_order\\_%'");
  }

  static ScratchSources* sources_;
};

ScratchSources* Operations::sources_ = nullptr;

// The first run holds its lock while its start message is slow to be answered; a second --once
// on the same tables exits 3 without emptying or writing anything, and the first stores every
// row once: with the same lock directory and spelling of the server, and with another lock
// directory and the server spelled "localhost" (the server's own lock keeps them apart).
TEST_F(Operations, SecondProcessOnTheSameTablesStaysAway) {
  const std::string address = serverSetting("AO_MYSQL_ADDRESS");
  const std::string otherSpelling = "localhost" + address.substr(address.rfind(':'));
  for (bool sameSpelling : {true, false}) {
    SCOPED_TRACE(sameSpelling ? "same lock directory and address" : "another of both");
    test_support::HttpServer webhook;
    webhook.setReply({200, "", milliseconds(1500), test_support::Reply::Mode::kComplete});
    TempDir firstLocks;
    TempDir secondLocks;
    const auto configIn = [&](const TempDir& locks, const std::string& mysqlAddress) {
      return jobConfigText(JobConfig{
          .url = webhook.url("/send"),
          .analysisDb = sources_->analysis.name(),
          .velmorDb = sources_->velmor.name(),
          .subjectDb = sources_->subject.name(),
          .extra = "[Run]\nLockDir = " + tomlString(locks.path().string()) + "\n",
          .mysqlAddress = mysqlAddress,
      });
    };
    TempDir firstDir;
    firstDir.write("config.toml", configIn(firstLocks, address));
    ProgramRun first(AO_MYSQL_BIN, firstDir.path(), {"--once"});
    ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << first.output();

    TempDir secondDir;
    secondDir.write("config.toml", sameSpelling ? configIn(firstLocks, address)
                                                : configIn(secondLocks, otherSpelling));
    ProgramRun second(AO_MYSQL_BIN, secondDir.path(), {"--once"});
    expectStaysAway(second, secondDir);

    EXPECT_EQ(first.waitExit(seconds(60)), 0) << readFile(firstDir.path() / "logs/job.log");
    expectOneCopyOfEachOrder();
    EXPECT_EQ(webhook.requests().size(), 2u) << "the first run's start and end only";
  }
}

// Stop signals while a run is starting (its start message is slow to be answered): one signal
// lets the run finish; a second one, or a stop timeout that has passed, interrupts it: the end
// message says so and the status is 4. The next run is clean.
TEST_F(Operations, StopSignalsDuringARun) {
  struct Case {
    int signals;
    std::string stopTimeout;
    int status;
    bool interrupted;
  };
  const Case cases[] = {
      {1, "5m", 0, false},
      {2, "5m", 4, true},
      {1, "0s", 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.signals) + " signal(s), StopTimeout " + c.stopTimeout);
    test_support::HttpServer webhook;
    webhook.setReply({200, "", milliseconds(1500), test_support::Reply::Mode::kComplete});
    TempDir dir;
    dir.write("config.toml",
              config(webhook.url("/send"), "StopTimeout = " + tomlString(c.stopTimeout) + "\n"));
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << run.output();
    for (int k = 1; k <= c.signals; ++k) {
      run.signal(k == 1 ? SIGTERM : SIGINT);
      ASSERT_TRUE(run.waitForText("logs/job.log", "\"count\":" + std::to_string(k), seconds(5)));
    }
    EXPECT_EQ(run.waitExit(seconds(60)), c.status);
    ASSERT_TRUE(webhook.waitForRequests(2, seconds(5)));
    const std::string end = webhook.requests()[1].body;
    EXPECT_EQ(end.find("运行被停止信号中断") != std::string::npos, c.interrupted) << end;
    const std::string log = readFile(dir.path() / "logs/job.log");
    EXPECT_EQ(log.find("\"stop\":\"interrupting the run\"") != std::string::npos, c.interrupted);
    if (!c.interrupted) expectOneCopyOfEachOrder();
  }
  TempDir dir;
  dir.write("config.toml", config(""));
  ProgramRun next(AO_MYSQL_BIN, dir.path(), {"--once"});
  EXPECT_EQ(next.waitExit(seconds(60)), 0);
  expectOneCopyOfEachOrder();
}

// A database that is down when the process starts (here: not there yet) is used by the first run
// after it is back: each run opens again the handles that are not open.
TEST_F(Operations, ADatabaseDownAtStartUpIsUsedOnceItIsBack) {
  const std::string late = "ao_it_ops_late_" + std::to_string(::getpid());
  execOk(sources_->analysis.server(), "DROP DATABASE IF EXISTS " + quoteIdentifier(late));
  test_support::HttpServer webhook;
  TempDir dir;
  JobConfig job{.spec = "* * * * * *",
                .url = webhook.url("/send"),
                .analysisDb = sources_->analysis.name(),
                .velmorDb = late,
                .subjectDb = sources_->subject.name()};
  dir.write("config.toml", jobConfigText(job));
  ProgramRun run(AO_MYSQL_BIN, dir.path());
  ASSERT_TRUE(webhook.waitForRequests(2, seconds(30))) << run.output();
  EXPECT_NE(webhook.requests()[1].body.find("但有失败"), std::string::npos)
      << "the first run could not read the sale records";

  ScratchMysqlDatabase velmor("ao_it_ops_late");
  ASSERT_EQ(velmor.name(), late);
  loadMysqlDdl(velmor.db(), AO_SOURCE_DIR, "velmor_sources.sql");
  ASSERT_TRUE(run.waitForText("logs/job.log", "All account data has been processed and saved",
                              seconds(30)));
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitExit(seconds(30)), 0);
  const std::string log = readFile(dir.path() / "logs/job.log");
  EXPECT_NE(log.find("\"初始化MySQL\":\"velmor 数据库失败\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"初始化MySQL\":\"velmor 数据库成功\""), std::string::npos) << log;
  expectOneCopyOfEachOrder();
}

// --check: one line per check, "FAIL" naming what is wrong, status 1 then; nothing changes.
TEST_F(Operations, CheckNamesWhatIsWrong) {
  execOk(sources_->analysis.db(),
         "INSERT INTO dwd_f_account_order_test (order_code) VALUES ('KEEP')");
  execOk(sources_->analysis.db(), "ALTER TABLE dwd_f_account_return_test DROP COLUMN order_code");
  struct Case {
    std::string config;
    int status;
    std::vector<std::string> lines;  // each at the start of a line of the output
  };
  std::string unreachable = config("");
  const std::string address = serverSetting("AO_MYSQL_ADDRESS");
  unreachable.replace(unreachable.find(address), address.size(), "127.0.0.1:1");
  const Case cases[] = {
      {config(""),
       0,
       {"ok    configuration", "ok    MySQL Mysql.Dbname ", "ok    table dwd_f_account_order",
        "off   run ledger account_order_runs: no such table"}},
      {config("", "", true),
       1,
       {"ok    table dwd_f_account_order_test", "FAIL  table dwd_f_account_return_test: "}},
      {unreachable, 1, {"FAIL  MySQL Mysql.Dbname (127.0.0.1:1/"}},
      {config("", "LockDir = \"/nonexistent/ao\"\n"), 1, {"FAIL  lock directory"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("config.toml", c.config);
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--check"}, {"TZ=Asia/Shanghai"});
    EXPECT_EQ(run.waitExit(seconds(30)), c.status) << run.output();
    const std::string out = "\n" + run.output();
    for (const std::string& line : c.lines) {
      EXPECT_NE(out.find("\n" + line), std::string::npos) << line << " in:" << out;
    }
    EXPECT_EQ(out.find("\nFAIL") != std::string::npos, c.status != 0) << out;
  }
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM dwd_f_account_order_test"), 1) << "nothing emptied";
}

// With Run.AllOrNothing the tables that readers see stay those of the last run that succeeded:
// a run killed midway (while a source table is locked, after its order details are stored) and a
// run with failed lookups leave them as they were; a run that succeeds swaps in complete new
// tables, defined as the operator defined them. No staging table stays behind a run that ended.
TEST_F(Operations, AllOrNothingTablesChangeOnlyWithARunThatSucceeded) {
  const std::string allOrNothing = "AllOrNothing = true\n";
  execOk(sources_->analysis.db(),
         "ALTER TABLE dwd_f_account_order ADD COLUMN operator_note VARCHAR(20) NULL, "
         "ADD INDEX by_status (order_status), COMMENT = 'the operator''s own'");
  const std::string definitions = detailDefinitions();
  {
    TempDir dir;
    dir.write("config.toml", config(""));
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    ASSERT_EQ(run.waitExit(seconds(60)), 0);
  }
  const std::string counts = detailCounts();
  execOk(sources_->analysis.db(),
         "INSERT INTO dwd_f_account_order (order_code) VALUES ('PREVIOUS')");
  const std::string previous = detailChecksums();

  // Killed while the refund pipelines wait for a locked table.
  {
    Result<MysqlPool::Lease> locker = sources_->analysis.db().pool()->connect();
    ASSERT_TRUE(locker.ok()) << locker.error();
    ASSERT_EQ(mysql_query(locker->get(), "LOCK TABLES refund_record WRITE"), 0);
    TempDir dir;
    dir.write("config.toml", config("", allOrNothing));
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    const auto limit = std::chrono::steady_clock::now() + seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
      Result<RowSet> staged = sources_->analysis.db().query(
          "SELECT COUNT(*) FROM dwd_f_account_order__account_order_new");
      int64_t rows = 0;
      if (staged.ok() && !staged->empty()) (void)assignCell(staged->at(0, 0), rows);
      if (rows == kOrders) break;
      std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_TRUE(run.running()) << readFile(dir.path() / "logs/job.log");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM dwd_f_account_order__account_order_new"), kOrders);
    run.signal(SIGKILL);
    EXPECT_NE(run.waitExit(seconds(10)), 0);
    EXPECT_EQ(detailChecksums(), previous) << "the killed run changed nothing readers see";
    EXPECT_EQ(mysql_query(locker->get(), "UNLOCK TABLES"), 0);
  }

  // Failed lookups: the run fails, drops its staging tables and says that the tables are kept.
  {
    test_support::HttpServer webhook;
    TempDir dir;
    dir.write("config.toml", config(webhook.url("/send"), allOrNothing));
    execOk(sources_->analysis.db(), "RENAME TABLE contract TO contract_away");
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    const int status = run.waitExit(seconds(60));
    execOk(sources_->analysis.db(), "RENAME TABLE contract_away TO contract");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(detailChecksums(), previous);
    EXPECT_EQ(leftoverTables(), 0);
    ASSERT_TRUE(webhook.waitForRequests(2, seconds(5)));
    const std::string end = webhook.requests()[1].body;
    EXPECT_NE(end.find("关联查询失败 " + std::to_string(kOrders) + " 次，目标表保留上次运行的数据"),
              std::string::npos)
        << end;
    EXPECT_NE(
        readFile(dir.path() / "logs/job.log").find("\"msg\":\"staged tables not swapped in\""),
        std::string::npos);
  }

  // A run that succeeds swaps complete new tables in.
  TempDir dir;
  dir.write("config.toml", config("", allOrNothing));
  ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
  EXPECT_EQ(run.waitExit(seconds(60)), 0) << readFile(dir.path() / "logs/job.log");
  expectOneCopyOfEachOrder();
  EXPECT_EQ(detailCounts(), counts) << "the same rows as the run without staging tables";
  EXPECT_EQ(detailDefinitions(), definitions);
  EXPECT_EQ(leftoverTables(), 0);
  EXPECT_NE(readFile(dir.path() / "logs/job.log").find("\"msg\":\"staged tables swapped in\""),
            std::string::npos);
}

// The chat webhook down, slow (beyond its 10 s time-out) or answering 500: the run neither fails
// nor waits longer for it; each message that did not get through is logged.
TEST_F(Operations, AFailingWebhookCostsOnlyItsMessages) {
  struct Case {
    std::string name;
    std::optional<test_support::Reply> reply;  // none: nothing listens
  };
  const Case cases[] = {
      {"down", std::nullopt},
      {"500", test_support::Reply::complete(500, "busy")},
      {"slow", test_support::Reply{200, "", seconds(11), test_support::Reply::Mode::kComplete}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<test_support::HttpServer> webhook;
    std::string url = "http://127.0.0.1:" + std::to_string(freePort()) + "/send";
    if (c.reply) {
      webhook.emplace();
      webhook->setReply(*c.reply);
      url = webhook->url("/send");
    }
    TempDir dir;
    dir.write("config.toml", config(url));
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    EXPECT_EQ(run.waitExit(seconds(60)), 0);
    const std::string log = readFile(dir.path() / "logs/job.log");
    size_t failures = 0;
    for (size_t at = log.find("\"msg\":\"HTTPRequest \""); at != std::string::npos;
         at = log.find("\"msg\":\"HTTPRequest \"", at + 1)) {
      ++failures;
    }
    EXPECT_EQ(failures, 2u) << "the start and end messages:\n" << log;
    if (webhook) {
      EXPECT_EQ(webhook->requests().size(), 2u);
    }
    expectOneCopyOfEachOrder();
  }
}

// A user that may not read one source table (contract): every contract lookup fails with the
// server's refusal, each order is still stored, and the run fails and says so. A user that may not
// insert into one target table, or a target table whose order_code is an INT: that table is
// neither emptied nor written and keeps its rows, the other three are rebuilt, the end message
// names the table. --check names each of these tables. The next run, with the privileges and the
// table as it was, is clean.
TEST_F(Operations, ATableTheRunCannotUseFailsTheRun) {
  const std::string saved = "ao_ops_saved_return_change";
  const struct {
    const char* name;
    const char* table;       // the table the run cannot use
    const char* privileges;  // what the user may do with it
    std::vector<std::string> setUp;
    std::vector<std::string> tearDown;
    std::string endMessage;  // in the end message
    std::string logged;
  } cases[] = {
      {"may not read",
       "contract",
       "",
       {},
       {},
       "关联查询失败 " + std::to_string(kOrders) + " 次",
       "command denied to user"},
      {"may not insert",
       "dwd_f_account_return",
       "SELECT, UPDATE, DELETE, CREATE, DROP, ALTER",
       {"INSERT INTO dwd_f_account_return (order_code) VALUES ('KEPT')"},
       {},
       "数据表清空失败 1 张，未写入 " + std::to_string(kOrders) +
           " 行，拒绝写入的表：dwd_f_account_return",
       "the run may not insert into it: INSERT command denied to user"},
      {"order_code an INT",
       "dwd_f_account_return_change",
       "ALL",
       {"RENAME TABLE dwd_f_account_return_change TO " + saved,
        "CREATE TABLE dwd_f_account_return_change LIKE " + saved,
        "ALTER TABLE dwd_f_account_return_change MODIFY order_code INT",
        "INSERT INTO dwd_f_account_return_change (order_code) VALUES (7)"},
       {"DROP TABLE dwd_f_account_return_change",
        "RENAME TABLE " + saved + " TO dwd_f_account_return_change"},
       "数据表清空失败 1 张",
       "column order_code: its type int cannot hold a text of the job's rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MysqlDB& server = sources_->analysis.server();
    for (const std::string& sql : c.setUp) execOk(sources_->analysis.db(), sql);
    const int64_t kept = scalar("SELECT COUNT(*) FROM " + std::string(c.table));
    const std::string user = "ao_ops_denied_" + std::to_string(::getpid());
    const std::string account = "'" + user + "'@'127.0.0.1'";
    std::string password = serverSetting("AO_MYSQL_PASSWORD");
    for (size_t at = password.find('\''); at != std::string::npos;
         at = password.find('\'', at + 2)) {
      password.insert(at, 1, '\'');
    }
    execOk(server, "DROP USER IF EXISTS " + account);
    execOk(server, "CREATE USER " + account + " IDENTIFIED BY '" + password + "'");
    for (const ScratchMysqlDatabase* db : {&sources_->velmor, &sources_->subject}) {
      execOk(server, "GRANT ALL ON " + quoteIdentifier(db->name()) + ".* TO " + account);
    }
    // Read by the registration lookup under this name, whatever Mysql.Dbname3 says.
    execOk(server, "GRANT SELECT ON Velmor_subjectdb.* TO " + account);
    Result<RowSet> tables = sources_->analysis.db().query(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE()");
    ASSERT_TRUE(tables.ok()) << tables.error();
    for (size_t i = 0; i < tables->size(); ++i) {
      std::string table;
      ASSERT_TRUE(assignCell(tables->at(i, 0), table).ok());
      const std::string privileges = table == c.table ? c.privileges : "ALL";
      if (privileges.empty()) continue;
      execOk(server, "GRANT " + privileges + " ON " + quoteIdentifier(sources_->analysis.name()) +
                         "." + quoteIdentifier(table) + " TO " + account);
    }

    test_support::HttpServer webhook;
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{.url = webhook.url("/send"),
                                                     .analysisDb = sources_->analysis.name(),
                                                     .velmorDb = sources_->velmor.name(),
                                                     .subjectDb = sources_->subject.name(),
                                                     .mysqlUser = user}));
    ProgramRun check(AO_MYSQL_BIN, dir.path(), {"--check"}, {"TZ=Asia/Shanghai"});
    const bool target = std::string_view(c.table).starts_with("dwd_");
    EXPECT_EQ(check.waitExit(seconds(30)), 1) << check.output();
    EXPECT_NE(check.output().find((target ? "\nFAIL  table " : "\nFAIL  source table ") +
                                  std::string(c.table) + ": "),
              std::string::npos)
        << check.output();
    ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
    EXPECT_EQ(run.waitExit(seconds(60)), 1);
    execOk(server, "DROP USER " + account);
    if (target) {
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + std::string(c.table)), kept) << "kept its rows";
      EXPECT_EQ(scalar("SELECT COUNT(*) FROM dwd_f_account_order"), kOrders) << "others rebuilt";
    } else {
      expectOneCopyOfEachOrder();
    }
    ASSERT_TRUE(webhook.waitForRequests(2, seconds(5)));
    const std::string end = webhook.requests()[1].body;
    EXPECT_NE(end.find(c.endMessage), std::string::npos) << end;
    EXPECT_NE(end.find("拒绝写入的表：") != std::string::npos, !target) << end;
    const std::string log = readFile(dir.path() / "logs/job.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;

    for (const std::string& sql : c.tearDown) execOk(sources_->analysis.db(), sql);
    TempDir next;
    next.write("config.toml", config(""));
    ProgramRun clean(AO_MYSQL_BIN, next.path(), {"--once"});
    EXPECT_EQ(clean.waitExit(seconds(60)), 0);
    expectOneCopyOfEachOrder();
  }
}

}  // namespace
}  // namespace ao::test
