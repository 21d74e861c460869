// account_order_ck --once as a real process against the local servers: a fixture of orders
// that covers every column rule of the order detail, through the scan, the lookups and the
// writer, into dwd_f_order; the webhook receiver sees the run's start and end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "notify/webhook_body.h"
#include "support/clickhouse_scratch.h"
#include "support/fixed_subject_user.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/program_run.h"
#include "support/stays_away.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

// An enterprise order carries a position id; this one is the test process's own, so that
// programs of several builds running at once never meet in the shared Velmor_subjectdb.
const std::string kPositionId = std::to_string(910000000 + getpid() % 1000000);
const std::string kEnterpriseUser = "ao_e2e_" + std::to_string(getpid()) + "_ent";

constexpr int kFillerOrders = 245;

const char kOrderColumns[] =
    "INSERT INTO dataexport_order (id, order_code, pay_money, order_money, pay_time, "
    "order_status, create_time, filter, data_spec, original_price, product_type, pay_way, "
    "user_phone, user_id, vip_starttime, vip_endtime, vip_type, return_status, refund_status, "
    "is_backstage_order, company_name, sale_time, commission, procedures_money, order_channel, "
    "distribution_channel, signing_subject, autoUpdate) VALUES ";

// The orders of the fixture, one per rule of the detail's columns:
//  A  online, paid, sale record "-", a long user id, a signed contract
//  B  backstage, two collections (in force and not), member product, enterprise position id,
//     two sale records, a zero-date service start, a partial refund on an unfinished order
//  C  backstage without collection or sale record, an unsigned contract, unknown codes
//  D  neither online nor backstage (2), a member product with an unknown level
//  E  online, unpaid, amount as text, a product type with a trailing blank
//  an order without order_code (bad filter) and one changed after the cut-off yield nothing.
void loadOrders(const MysqlDB& analysis) {
  execOk(analysis,
         std::string(kOrderColumns) +
             "(1001,'E2E-A',9900,12000,'2024-03-01 10:00:00',1,'2024-03-01 09:58:00',"
             "'{\"originalAmount\": 9900}','全国企业',19900,'数据导出','wx_pc','13800000000',"
             "'u-e2e-000000000000000001','2024-03-01 00:00:00','2025-03-01 00:00:00',1,0,0,0,"
             "'Acme 有限公司','2024-03-01 11:00:00',100,50,'web','direct','h01',"
             "'2024-03-01 10:00:00'),"
             "(1002,'E2E-B',8000,9000,NULL,0,'2024-01-01 08:00:00',"
             "'{\"level\": 3, \"recordPayType\": 2}','',0,'Mirelon','transferAccounts',"
             "'13900000000',?,'0000-00-00 00:00:00','2025-01-01 00:00:00',0,2,2,1,'Beta',"
             "'2024-01-01 09:00:00',0,0,'sales','','h02','2024-01-06 00:00:00'),"
             "(1003,'E2E-C',3000,3000,NULL,-3,'2024-02-02 02:02:02','','行业',500,'数据订阅',"
             "'WX','','',NULL,NULL,7,0,0,1,'Gamma',NULL,0,0,'','','h03','2024-02-03 00:00:00'),"
             "(1004,'E2E-D',4200,4300,'2024-04-04 04:04:04',1,'2024-04-04 04:00:00',"
             "'{\"originalAmount\": 5000, \"level\": 9}','',0,'Mirelon-子账号','ali','','',NULL,"
             "NULL,0,0,0,2,'Delta',NULL,200,0,'','','h01','2024-04-04 04:05:00'),"
             "(1005,'E2E-E',0,7700,NULL,0,'2024-05-05 05:05:05','{\"originalAmount\": \"7700\"}',"
             "'X级',0,'Mirelon ','','','',NULL,NULL,3,0,0,0,'Epsilon',NULL,0,0,'','','',"
             "'2024-05-05 05:05:05'),"
             "(1006,'',1,1,NULL,0,NULL,'not json','',0,'','','','',NULL,NULL,0,0,0,0,'',NULL,0,0,"
             "'','','','2024-01-01 00:00:00'),"
             "(1007,'E2E-LATE',1,1,NULL,0,NULL,'','',0,'','','','',NULL,NULL,0,0,0,0,'',NULL,0,0,"
             "'','','','2099-01-01 00:00:00')",
         {kPositionId});

  std::string fillers = kOrderColumns;
  for (int i = 0; i < kFillerOrders; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "E2E-F%03d", i);
    fillers += (i ? "," : "") + std::string("(") + std::to_string(2000 + i) + ",'" + code +
               "',0,100,NULL,0,'2024-06-01 00:00:00','{\"originalAmount\": 100}','',0,'数据导出',"
               "'','','',NULL,NULL,0,0,0,0,'',NULL,0,0,'','','','2024-06-01 00:00:00')";
  }
  execOk(analysis, fillers);

  execOk(analysis,
         "INSERT INTO return_money_record (order_code, state, return_time, return_money) VALUES "
         "('E2E-B',1,'2024-01-05 00:00:00',5000),('E2E-B',2,'2024-01-02 00:00:00',3000)");
  execOk(analysis,
         "INSERT INTO contract (order_code, contract_code, contract_time, contract_status) VALUES "
         "('E2E-A','HT-001','2024-03-02 09:00:00',1),('E2E-C','HT-003','2024-05-05 05:05:05',0)");
}

class CkRebuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // DATETIME values are wall-clock times of the process's zone; UTC makes them read plainly.
    setenv("TZ", "UTC", 1);
    tzset();
    sources_ = new ScratchSources("ao_it_e2e", AO_SOURCE_DIR);
    clickhouse_ = new ScratchClickhouseDatabase("e2e");
    enterprise_ =
        new FixedSubjectUser(kEnterpriseUser, kPositionId, "2019-07-08 09:10:11", AO_SOURCE_DIR);

    loadOrders(sources_->analysis.db());
    execOk(sources_->velmor.db(),
           "INSERT INTO order_sale_record (id, ordercode, state, saler_name, saler_dept) VALUES "
           "(1,'E2E-A',1,'-','运营部'),(2,'E2E-B',1,'Zhang San','华北'),"
           "(3,'E2E-B',1,'Li Si','华东'),(4,'E2E-E',-1,'王五','华南')");
    execOk(sources_->subject.db(),
           "INSERT INTO dwd_f_userbase_baseinfo (userid, l_registedate) "
           "VALUES ('u-e2e-000000000000000001','2021-02-03 04:05:06')");

    target_ =
        new ClickhouseClient(ClickhouseClient::open(clickhouseTestSettings(clickhouse_->name())));
    loadClickhouseTargets(*target_, AO_SOURCE_DIR);
  }

  static void TearDownTestSuite() {
    delete enterprise_;
    delete target_;
    delete clickhouse_;
    delete sources_;
  }

  // Runs `account_order_ck --once` in a fresh folder; its exit status. `extra`: more of the
  // configuration file.
  int runOnce(const std::string& url, const std::string& extra = "") {
    dir_ = std::make_unique<TempDir>();
    dir_->write("config.toml", jobConfigText(JobConfig{
                                   .url = url,
                                   .analysisDb = sources_->analysis.name(),
                                   .velmorDb = sources_->velmor.name(),
                                   .subjectDb = sources_->subject.name(),
                                   .clickhouseDb = clickhouse_->name(),
                                   .extra = extra,
                               }));
    ProgramRun run(AO_CK_BIN, dir_->path(), {"--once"});
    const int status = run.waitExit(seconds(120));
    log_ = readFile(dir_->path() / "logs/job.log");
    return status;
  }

  static std::string query(const std::string& sql) {
    Result<std::string> reply = target_->query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << reply.error();
    return reply.ok() ? *reply : "";
  }

  // The stored order details with codes of the fixture, one TSV line each, times in UTC.
  static std::vector<std::string> storedDetails(const std::string& codeLike) {
    auto time = [](const char* column) { return "toString(" + std::string(column) + ", 'UTC')"; };
    const std::string sql =
        "SELECT order_code, saler_name, saler_dept, company_name, " + time("user_regtime") + ", " +
        time("create_time") + ", " + time("return_time") + ", " + time("sale_time") + ", " +
        time("refund_time") +
        ", original_price, contract_money, commission, procedures_money, receivable_amount, "
        "total_received, product_type, data_spec, order_status, return_status, refund_status, "
        "vip_type, user_phone, user_id, " +
        time("vip_starttime") + ", " + time("vip_endtime") + ", contract_status, contract_code, " +
        time("contract_time") +
        ", signing_subject, order_channel, distribution_channel, is_backstage_order, pay_way, id "
        "FROM dwd_f_order WHERE order_code LIKE '" +
        codeLike + "' ORDER BY order_code";
    std::vector<std::string> lines;
    const std::string reply = query(sql);
    for (size_t start = 0, end; start < reply.size(); start = end + 1) {
      end = reply.find('\n', start);
      if (end == std::string::npos) end = reply.size();
      lines.push_back(reply.substr(start, end - start));
    }
    return lines;
  }

  // The run record of a run that succeeded (Run.SummaryFile = "run.json", Run.MetricsFile =
  // "account_order.prom") says what the tables hold and names the run as its log does.
  void expectRunRecord() {
    const nlohmann::json record = nlohmann::json::parse(readFile(dir_->path() / "run.json"));
    const std::string metrics = readFile(dir_->path() / "account_order.prom");
    EXPECT_FALSE(std::filesystem::exists(dir_->path() / "run.json.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir_->path() / "account_order.prom.tmp"));

    logAt("\"msg\":\"run summary\",\"run_id\":\"" + record.value("run_id", "?") + "\"");
    EXPECT_EQ(record.value("program", ""), "account_order_ck");
    EXPECT_EQ(record.value("status", ""), "succeeded");
    EXPECT_EQ(record.value("exit_status", -1), 0);
    EXPECT_FALSE(record.value("version", "").empty());
    EXPECT_TRUE(record.value("start", "").ends_with("+08:00")) << record.dump();
    EXPECT_LE(record.value("start_unix", 0), record.value("end_unix", 0));
    EXPECT_GT(record.value("start_unix", 0), 1700000000);
    EXPECT_TRUE(record["truncation_s"].is_number() && record["writing_s"].is_number());
    EXPECT_TRUE(record["swap_s"].is_null());
    EXPECT_EQ(record["pipelines"]["dealAllDataAccountOrder"].value("read", -1), 251);
    EXPECT_NE(metrics.find("\naccount_order_last_run_status{program=\"account_order_ck\"} 1\n"),
              std::string::npos)
        << metrics;
    for (const char* table :
         {"dwd_f_order", "dwd_f_performance_change", "dwd_f_return", "dwd_f_return_change"}) {
      const std::string held = query("SELECT count() FROM " + std::string(table));
      EXPECT_EQ(std::to_string(record["tables"][table].value("written", -1)) + "\n", held) << table;
      EXPECT_EQ(record["tables"][table].value("refused", -1), 0) << table;
      const std::string sample =
          "\naccount_order_last_run_rows{program=\"account_order_ck\",table=\"" +
          std::string(table) + "\",outcome=\"written\"} " + held;
      EXPECT_NE(metrics.find(sample), std::string::npos) << sample << " in:\n" << metrics;
    }
  }

  // Where `text` first appears in the log; npos (and a failure) when it does not.
  size_t logAt(const std::string& text) const {
    const size_t at = log_.find(text);
    EXPECT_NE(at, std::string::npos) << text << " in:\n" << log_;
    return at;
  }

  static ScratchSources* sources_;
  static FixedSubjectUser* enterprise_;
  static ScratchClickhouseDatabase* clickhouse_;
  static ClickhouseClient* target_;
  std::unique_ptr<TempDir> dir_;
  std::string log_;
};

ScratchSources* CkRebuild::sources_ = nullptr;
FixedSubjectUser* CkRebuild::enterprise_ = nullptr;
ScratchClickhouseDatabase* CkRebuild::clickhouse_ = nullptr;
ClickhouseClient* CkRebuild::target_ = nullptr;

TEST_F(CkRebuild, EveryOrderBecomesItsDetailAndTheRunIsAnnounced) {
  ASSERT_TRUE(target_->exec("INSERT INTO dwd_f_order (order_code) VALUES ('STALE')").ok());
  test_support::HttpServer webhook;

  ASSERT_EQ(runOnce(webhook.url("/send?key=k"),
                    "[Run]\nSummaryFile = \"run.json\"\nMetricsFile = \"account_order.prom\"\n"),
            0)
      << log_;
  expectRunRecord();

  const std::vector<std::string> want = {
      "E2E-A\t运营\t运营部\tAcme 有限公司\t2021-02-03 04:05:06\t2024-03-01 09:58:00\t"
      "2024-03-01 10:00:00\t2024-03-01 11:00:00\t\\N\t19900\t9900\t100\t50\t9750\t9900\t数据导出\t"
      "全国企业\t已完成\t全额回款\t未退款\t续费\t13800000000\tu-e2e-000000000000000001\t"
      "2024-03-01 00:00:00\t2025-03-01 00:00:00\t已签协议\tHT-001\t2024-03-02 09:00:00\t"
      "北京Velmor信息技术有限公司\tweb\tdirect\t否\t微信\t0",
      "E2E-B\tZhang San\t华北\tBeta\t2019-07-08 09:10:11\t2024-01-01 08:00:00\t"
      "2024-01-05 00:00:00\t2024-01-01 09:00:00\t\\N\t0\t8000\t0\t0\t8000\t8000\tMirelon\t"
      "Calvetta\t已完成\t部分回款\t部分退款\t续费\t13900000000\t" +
          kPositionId +
          "\t\\N\t\\N\t未签协议\t\t\\N\t北京Corvask信息科技股份有限公司\tsales\t\t是\t对公转账\t0",
      "E2E-C\t\t\tGamma\t\\N\t2024-02-02 02:02:02\t\\N\t\\N\t\\N\t500\t3000\t0\t0\t3000\t0\t"
      "数据订阅\t行业\t已取消\t未回款\t未退款\t\t\t\t\\N\t\\N\t未签协议\tHT-003\t"
      "2024-05-05 05:05:05\t\t\t\t是\tWX\t0",
      "E2E-D\t\t\tDelta\t\\N\t2024-04-04 04:00:00\t\\N\t\\N\t\\N\t0\t4200\t200\t0\t4000\t0\t"
      "Mirelon-子账号\t\t已完成\t\t未退款\t\t\t\t\\N\t\\N\t未签协议\t\t\\N\t"
      "北京Velmor信息技术有限公司\t\t\t否\t支付宝\t0",
      "E2E-E\t王五\t华南\tEpsilon\t\\N\t2024-05-05 05:05:05\t\\N\t\\N\t\\N\t0\t7700\t0\t0\t7700\t"
      "7700\tMirelon \tX级\t未完成\t未支付\t未退款\t试用\t\t\t\\N\t\\N\t未签协议\t\t\\N\t\t\t\t"
      "否\t\t0",
  };
  EXPECT_EQ(storedDetails("E2E-_"), want);
  EXPECT_EQ(query("SELECT count(), uniqExact(order_code), countIf(comeintime IS NULL OR "
                  "updatetime IS NULL OR comeintime != updatetime) FROM dwd_f_order"),
            "250\t250\t0\n")
      << "every order once, the stale row gone, comeintime = updatetime = insert time";
  EXPECT_EQ(query("SELECT count() FROM dwd_f_order WHERE order_code IN ('', 'E2E-LATE')"), "0\n");

  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, webhookBody(kCkStartContent));
  EXPECT_EQ(requests[1].body, webhookBody(kCkEndContent));

  // The run's lines, in the order the run writes them.
  size_t previous = 0;
  for (const char* line : {
           "\"msg\":\"清空成功\",\"数据表\":\"TRUNCATE TABLE ao_it_",
           "\"msg\":\"所有数据表清空完毕\"",
           "\"msg\":\"配置取值时间范围为空\",\"默认取值截止时间为：\":\"20",
           "\"msg\":\"dealAllDataAccountOrder\",\"总数是\":251}",
           "\"msg\":\"dealAllDataAccountOrder 迭代结束\",\"数据总量\":251}",
           "\"msg\":\"dealAllDataAccountOrder2 over\"",
           "\"msg\":\"All clickhouse data has been processed and saved successfully.\"",
           "\"msg\":\"run summary\"",
           "\"msg\":\"main\",\"once\":\"run succeeded\"",
       }) {
    const size_t at = logAt(line);
    if (at == std::string::npos) continue;
    EXPECT_GT(at, previous) << line;
    previous = at;
  }
  logAt("\"msg\":\"dealAllDataAccountOrder, filter.json.Unmarshal\",\"error\":");
  logAt("\"msg\":\"dealAllDataAccountOrderChangeRecord \",\"处理归集后的业绩变更表\":\"处理完毕\"");
  EXPECT_EQ(log_.find("\"msg\":\"dealAllDataAccountOrder\",\"error\""), std::string::npos)
      << "no lookup failed";
}

// A create_time before 1970 does not fit the column's DateTime: that order is stored with the
// time as NULL, said in a line, and the run says it had failures.
TEST_F(CkRebuild, ATimeTheTargetCannotHoldIsStoredAsNullAndTheRunFails) {
  execOk(sources_->analysis.db(),
         std::string(kOrderColumns) +
             "(1008,'E2E-OLD',0,1,NULL,0,'1969-12-31 23:59:59','','',0,'','','','',NULL,NULL,0,"
             "0,0,0,'',NULL,0,0,'','','','2024-01-01 00:00:00')");
  test_support::HttpServer webhook;

  EXPECT_EQ(runOnce(webhook.url("/send")), 1) << log_;
  execOk(sources_->analysis.db(), "DELETE FROM dataexport_order WHERE id = 1008");

  EXPECT_EQ(query("SELECT count(), countIf(order_code = 'E2E-OLD' AND create_time IS NULL) "
                  "FROM dwd_f_order"),
            "251\t1\n");
  logAt("stored as NULL\",\"order_code\":\"E2E-OLD\"");
  logAt("\"msg\":\"Clickhouse data processing finished with failures\"");
  logAt("\"msg\":\"main\",\"once\":\"run failed\"");
  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body,
            webhookBody("Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 0 处，"
                        "数据表清空失败 0 张，未写入 0 行，时间值置空 1 个"));
}

// A lookup that fails is logged and leaves its columns empty; the order is still stored, but the
// run, whose rows are degraded, ends as failed and says how many lookups failed.
TEST_F(CkRebuild, AFailedLookupIsLoggedAndTheOrderGoesOn) {
  test_support::HttpServer webhook;
  execOk(sources_->analysis.db(), "RENAME TABLE contract TO contract_away");
  const int status = runOnce(webhook.url("/send"));
  execOk(sources_->analysis.db(), "RENAME TABLE contract_away TO contract");

  EXPECT_EQ(status, 1) << log_;
  logAt("\"msg\":\"Clickhouse data processing finished with failures\"");
  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body,
            webhookBody("Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 0 处，"
                        "数据表清空失败 0 张，未写入 0 行，关联查询失败 250 次"));
  // The page's contract fetch failed too: each row asked its own statement.
  EXPECT_NE(log_.find("dealAllDataAccountOrder read=251 pushed=250 unread_rows=0 "
                      "failed_lookups=250 data_warnings=2 single_lookups=250;"),
            std::string::npos)
      << log_.substr(log_.find("run summary"));
  EXPECT_EQ(query("SELECT count(), countIf(contract_status = '未签协议' AND contract_code = '' AND "
                  "contract_time IS NULL) FROM dwd_f_order"),
            "250\t250\n");
  size_t failures = 0;
  const std::string failure = "\"msg\":\"dealAllDataAccountOrder\",\"error\":";
  for (size_t at = log_.find(failure); at != std::string::npos; at = log_.find(failure, at + 1)) {
    ++failures;
  }
  EXPECT_EQ(failures, 250u) << "one line per order";
}

// A second --once on the same ClickHouse tables, the server spelled "localhost" and the lock file
// in another folder, stays away while the first run holds its lock (its start message is slow
// to be answered): exit 3, nothing emptied, and the first run stores every order once.
TEST_F(CkRebuild, SecondProcessOnTheSameTablesStaysAwayWhateverItsSpelling) {
  test_support::HttpServer webhook;
  webhook.setReply(
      {200, "", std::chrono::milliseconds(1500), test_support::Reply::Mode::kComplete});
  const std::string host = serverSetting("AO_CK_HOST");
  const auto configWith = [&](const std::string& clickhouseHost) {
    return jobConfigText(JobConfig{.url = webhook.url("/send"),
                                   .analysisDb = sources_->analysis.name(),
                                   .velmorDb = sources_->velmor.name(),
                                   .subjectDb = sources_->subject.name(),
                                   .clickhouseDb = clickhouse_->name(),
                                   .clickhouseHost = clickhouseHost});
  };
  TempDir firstDir;
  firstDir.write("config.toml", configWith(host));
  ProgramRun first(AO_CK_BIN, firstDir.path(), {"--once"});
  ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << first.output();

  TempDir secondDir;
  secondDir.write("config.toml", configWith("localhost" + host.substr(host.rfind(':'))));
  ProgramRun second(AO_CK_BIN, secondDir.path(), {"--once"});
  expectStaysAway(second, secondDir);

  EXPECT_EQ(first.waitExit(seconds(120)), 0) << readFile(firstDir.path() / "logs/job.log");
  EXPECT_EQ(query("SELECT count(), uniqExact(order_code) FROM dwd_f_order"), "250\t250\n");
}

// With Run.AllOrNothing a run with failures leaves the tables as they were and drops its staging
// tables; a run that succeeds swaps complete new tables in, whatever a killed run left behind.
TEST_F(CkRebuild, AllOrNothingSwapsInOnlyARunThatSucceeded) {
  const std::string allOrNothing = "[Run]\nAllOrNothing = true\n";
  const std::string counts =
      "SELECT (SELECT count() FROM dwd_f_order), (SELECT count() FROM dwd_f_performance_change), "
      "(SELECT count() FROM dwd_f_return), (SELECT count() FROM dwd_f_return_change), "
      "(SELECT countIf(order_code = 'PREVIOUS') FROM dwd_f_order)";
  const std::string leftovers = "SELECT count() FROM system.tables WHERE database = '" +
                                clickhouse_->name() +
                                "' AND name LIKE '%\\_\\_account\\_order\\_%'";
  ASSERT_TRUE(target_->exec("INSERT INTO dwd_f_order (order_code) VALUES ('PREVIOUS')").ok());
  ASSERT_TRUE(
      target_->exec("ALTER TABLE dwd_f_order ADD COLUMN operator_note Nullable(String)").ok());
  const std::string previous = query(counts);
  const std::string definitions =
      "SELECT name, engine_full, create_table_query FROM system.tables WHERE database = '" +
      clickhouse_->name() + "' ORDER BY name";
  const std::string defined = query(definitions);

  test_support::HttpServer webhook;
  execOk(sources_->analysis.db(), "RENAME TABLE contract TO contract_away");
  const int status = runOnce(webhook.url("/send"), allOrNothing);
  execOk(sources_->analysis.db(), "RENAME TABLE contract_away TO contract");
  EXPECT_EQ(status, 1) << log_;
  EXPECT_EQ(query(counts), previous);
  EXPECT_EQ(query(leftovers), "0\n");
  logAt("\"msg\":\"staged tables not swapped in\"");
  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body,
            webhookBody("Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 0 处，"
                        "数据表清空失败 0 张，未写入 0 行，关联查询失败 250 次，"
                        "目标表保留上次运行的数据"));

  // What a killed run left under a staging table's name does not reach the new table.
  ASSERT_TRUE(target_->exec("CREATE TABLE dwd_f_order__account_order_new AS dwd_f_order").ok());
  ASSERT_TRUE(
      target_->exec("INSERT INTO dwd_f_order__account_order_new (order_code) VALUES ('LEFT')")
          .ok());
  // A record file that cannot be written (its directory is a plain file) is logged; the run
  // succeeds all the same, and the other file says how long the swap took.
  EXPECT_EQ(runOnce("", allOrNothing +
                            "SummaryFile = \"run.json\"\nMetricsFile = \"config.toml/ao.prom\"\n"),
            0)
      << log_;
  logAt("\"msg\":\"run record not written\",\"path\":\"config.toml/ao.prom\",\"error\":");
  const nlohmann::json record = nlohmann::json::parse(readFile(dir_->path() / "run.json"));
  EXPECT_EQ(record.value("status", ""), "succeeded");
  EXPECT_TRUE(record["swap_s"].is_number()) << record.dump();
  logAt("\"swap_s\":");
  EXPECT_EQ(query("SELECT count(), uniqExact(order_code), countIf(order_code IN ('PREVIOUS', "
                  "'LEFT')) FROM dwd_f_order"),
            "250\t250\t0\n");
  EXPECT_EQ(query(leftovers), "0\n");
  EXPECT_EQ(query(definitions), defined) << "the tables as the operator defined them";
  logAt("\"msg\":\"清空成功\",\"数据表\":\"CREATE TABLE " + clickhouse_->name() +
        ".dwd_f_order__account_order_new AS " + clickhouse_->name() + ".dwd_f_order\"");
  logAt("\"msg\":\"staged tables swapped in\"");
}

}  // namespace
}  // namespace ao::test
