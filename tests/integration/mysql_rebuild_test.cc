// account_order_mysql --once as a real process against the local servers: it empties and refills
// the four MySQL detail tables, or only their "_test" namesakes; its performance changes read
// the order details of the same run, once all are stored; a row a table refuses is named and the
// rest stored.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "notify/webhook_body.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/program_run.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

constexpr int kOrders = 260;  // three pages of orders

const char* const kTables[] = {"dwd_f_account_order", "dwd_f_account_order_change",
                               "dwd_f_account_return", "dwd_f_account_return_change"};

class MysqlRebuild : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
    sources_ = new ScratchSources("ao_it_my", AO_SOURCE_DIR);
    // Orders paid online, each with one sale record and a refund: a performance change of an
    // online order says "全额回款" only when its order detail is already stored.
    std::string orders =
        "INSERT INTO dataexport_order (id, order_code, order_status, is_backstage_order, "
        "pay_way, pay_time, filter, out_trade_no, autoUpdate) VALUES ";
    std::string sales =
        "INSERT INTO order_sale_record (id, ordercode, state, saler_name, change_value, "
        "autoUpdate) VALUES ";
    for (int i = 1; i <= kOrders; ++i) {
      const std::string code = "'MY" + std::to_string(1000 + i) + "'";
      orders += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + "," + code +
                ",1,0,'transferAccounts','2024-03-01 10:00:00','{\"originalAmount\": " +
                std::to_string(i) + "}','','2024-03-01 10:00:00')";
      sales += (i > 1 ? "," : "") + std::string("(") + std::to_string(i) + "," + code +
               ",1,'Zhang',-" + std::to_string(i) + ",'2024-03-01 10:00:00')";
    }
    execOk(sources_->analysis.db(), orders);
    execOk(sources_->velmor.db(), sales);
    execOk(sources_->analysis.db(),
           "INSERT INTO refund_record (id, order_code, refund_time, refund_money) VALUES "
           "(1,'MY1001','2024-03-02 00:00:00',500)");
  }

  static void TearDownTestSuite() { delete sources_; }

  // Runs `account_order_mysql --once` in a fresh folder; its exit status.
  int runOnce(const std::string& url, bool testTables = false) {
    dir_ = std::make_unique<TempDir>();
    dir_->write("config.toml", jobConfigText(JobConfig{
                                   .url = url,
                                   .analysisDb = sources_->analysis.name(),
                                   .velmorDb = sources_->velmor.name(),
                                   .subjectDb = sources_->subject.name(),
                                   .mysqlTest = testTables,
                               }));
    ProgramRun run(AO_MYSQL_BIN, dir_->path(), {"--once"});
    const int status = run.waitExit(seconds(120));
    log_ = readFile(dir_->path() / "logs/job.log");
    return status;
  }

  // Every row of a table without the columns the target fills, one line each, in order.
  static std::string rows(const std::string& table) {
    Result<RowSet> found = sources_->analysis.db().query("SELECT * FROM " + quoteIdentifier(table) +
                                                         " ORDER BY order_code, id");
    EXPECT_TRUE(found.ok()) << found.error();
    std::string text;
    for (std::size_t r = 0; found.ok() && r < found->size(); ++r) {
      for (std::size_t c = 0; c < found->columns().size(); ++c) {
        const std::string& column = found->columns()[c];
        if (column == "id" || column == "comeintime" || column == "updatetime") continue;
        std::string value;
        if (!std::holds_alternative<std::monostate>(found->at(r, c))) {
          OptInstant time;
          if (assignCell(found->at(r, c), value).ok()) {
          } else if (assignCell(found->at(r, c), time).ok() && time) {
            value = std::to_string(time->time_since_epoch().count());
          }
        } else {
          value = "NULL";
        }
        text += value + "\t";
      }
      text += "\n";
    }
    return text;
  }

  static std::string scalar(const std::string& sql) {
    Result<RowSet> found = sources_->analysis.db().query(sql);
    EXPECT_TRUE(found.ok()) << sql << ": " << (found.ok() ? "" : found.error());
    std::string value;
    if (found.ok() && !found->empty()) (void)assignCell(found->at(0, 0), value);
    return value;
  }

  static void markAll(const std::string& suffix) {
    for (const char* table : kTables) {
      execOk(sources_->analysis.db(),
             "INSERT INTO " + std::string(table) + suffix + " (order_code) VALUES ('MARK')");
    }
  }

  static ScratchSources* sources_;
  std::unique_ptr<TempDir> dir_;
  std::string log_;
};

ScratchSources* MysqlRebuild::sources_ = nullptr;

TEST_F(MysqlRebuild, RefillsThePlainTablesAndSeesItsOwnOrderDetails) {
  markAll("");
  markAll("_test");
  test_support::HttpServer webhook;
  ASSERT_EQ(runOnce(webhook.url("/send")), 0) << log_;
  std::fprintf(
      stderr, "[%s] [%s] [%s]\n", scalar("SELECT count(*) FROM dwd_f_account_order_change").c_str(),
      scalar("SELECT count(*) FROM dwd_f_account_order_change WHERE order_sale_record_id > 0")
          .c_str(),
      scalar("SELECT count(*) FROM dwd_f_account_order_change WHERE return_status = '全额回款'")
          .c_str());

  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order"), std::to_string(kOrders));
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order WHERE order_code = 'MARK'"), "0");
  // Every change of an online order found its order's detail of this run, completed.
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order_change WHERE return_status = "
                   "'全额回款' AND order_sale_record_id > 0"),
            std::to_string(kOrders));
  EXPECT_EQ(scalar("SELECT concat(change_value, ' ', order_status, ' ', return_status) FROM "
                   "dwd_f_account_order_change WHERE refund_record_id = 1"),
            "-500 已支付 全额回款");
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_return WHERE return_type = '对公转账'"),
            std::to_string(kOrders));
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_return_change"), "1");
  // The order details carry the insert time twice; the other kinds the tables' defaults.
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order WHERE comeintime IS NOT NULL AND "
                   "comeintime = updatetime"),
            std::to_string(kOrders));
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_return WHERE comeintime IS NULL"), "0");
  for (const char* table : kTables) {
    EXPECT_EQ(scalar("SELECT count(*) FROM " + std::string(table) + "_test"), "1")
        << "the _test tables are not touched";
  }

  const auto requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].body, webhookBody(kMysqlStartContent));
  EXPECT_EQ(requests[1].body, webhookBody(kMysqlEndContent));
  EXPECT_EQ(log_.find("清空失败"), std::string::npos) << "a clean truncation is not logged";
  EXPECT_NE(log_.find("\"msg\":\"所有数据表清空完毕\",\"数据表是：\":\"dwd_f_account_order,"
                      "dwd_f_account_order_change,dwd_f_account_return,"
                      "dwd_f_account_return_change\""),
            std::string::npos);
  EXPECT_NE(log_.find("\"msg\":\"All account data has been processed and saved successfully.\""),
            std::string::npos);

  // A second run over the same sources stores the same rows.
  std::vector<std::string> first;
  for (const char* table : kTables) first.push_back(rows(table));
  ASSERT_EQ(runOnce(""), 0) << log_;
  for (std::size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(rows(kTables[i]), first[i]) << kTables[i];
}

TEST_F(MysqlRebuild, TestTablesAloneWithMysqlTest) {
  markAll("");
  ASSERT_EQ(runOnce("", true), 0) << log_;
  for (const char* table : kTables) {
    EXPECT_EQ(scalar("SELECT count(*) FROM " + std::string(table) + " WHERE order_code = 'MARK'"),
              "1")
        << table;
  }
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order_test"), std::to_string(kOrders));
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order_change_test WHERE return_status = "
                   "'全额回款'"),
            std::to_string(kOrders + 1));
  EXPECT_NE(log_.find("\"数据表是：\":\"dwd_f_account_order_test,dwd_f_account_order_change_test,"
                      "dwd_f_account_return_test,dwd_f_account_return_change_test\""),
            std::string::npos);
}

// A narrower column of the operator's: the one order whose code it cannot hold is refused by
// name, the rest of its batch is stored, and the run says so.
TEST_F(MysqlRebuild, RowTheTableRefusesIsNamedAndTheRestStored) {
  execOk(sources_->analysis.db(), "ALTER TABLE dwd_f_account_order MODIFY order_code VARCHAR(6)");
  execOk(sources_->analysis.db(),
         "UPDATE dataexport_order SET order_code = 'MY1100+' WHERE id = 100");
  test_support::HttpServer webhook;
  const int status = runOnce(webhook.url("/send"));
  execOk(sources_->analysis.db(),
         "UPDATE dataexport_order SET order_code = 'MY1100' WHERE id = 100");
  execOk(sources_->analysis.db(), "ALTER TABLE dwd_f_account_order MODIFY order_code VARCHAR(255)");

  EXPECT_EQ(status, 1) << log_;
  EXPECT_EQ(scalar("SELECT count(*) FROM dwd_f_account_order"), std::to_string(kOrders - 1));
  EXPECT_NE(log_.find("\"msg\":\"saveData DwdFAccountOrder\",\"error\":"), std::string::npos);
  EXPECT_NE(log_.find("\"order_code\":\"MY1100+\""), std::string::npos) << log_;
  const auto requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, webhookBody("订单回款数据处理结束，但有失败：数据读取失败 0 处，"
                                          "数据表清空失败 0 张，未写入 1 行"));
}

}  // namespace
}  // namespace ao::test
