// account_order_ck's writer against tables the operator declared with other column types than
// our own DDL: each supported type stores exactly the values read back; a value a column cannot
// hold refuses its row; a definition the writer cannot fill refuses the table before it is
// emptied, naming the column and its type, while the other tables go on.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "flow/run_context.h"
#include "run/run_gate.h"
#include "support/clickhouse_scratch.h"
#include "support/locked_json_log.h"
#include "targets/clickhouse/clickhouse_target.h"

namespace ao {
namespace {

using namespace std::chrono;
using test::clickhouseTestSettings;
using testing::LockedJsonLog;

const Instant kMayDay = sys_days{2024y / 4 / 30} + 18h;  // 1714500000

// Order i of these tests: a code, amounts of every sign, present and absent times.
DwdFAccountOrder typedOrder(int i) {
  DwdFAccountOrder order;
  order.OrderCode = "DD" + std::to_string(1000 + i);
  order.SalerDept = i % 3 == 0 ? "华东一部" : "";
  order.DataSpec = "数据导出（年度）";
  order.ContractMoney = -123456 * i;
  order.TotalReceived = i;
  order.Commission = i * 100 + 5;
  order.OriginalPrice = (int64_t{1} << 40) + i;
  order.ReceivableAmount = -7 * i;
  order.CreateTime = i % 5 == 4 ? OptInstant() : OptInstant(kMayDay + i * 1s);
  order.ReturnTime = i % 2 == 0 ? OptInstant(kMayDay + days(i)) : std::nullopt;
  order.SaleTime = kMayDay - hours(i * 30);
  return order;
}

// The day of `time` as the process's clock shows it: what a Date column holds.
std::string localDay(Instant time) {
  const std::time_t t = floor<seconds>(time).time_since_epoch().count();
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::string unixOrNull(const OptInstant& time) {
  return time ? std::to_string(floor<seconds>(*time).time_since_epoch().count()) : "\\N";
}

// The first statement of sql/clickhouse/targets.sql (dwd_f_order), with the type of each
// named column replaced (an empty type drops the column) and `extra` lines added.
std::string orderTableDdl(const std::vector<std::pair<std::string, std::string>>& types,
                          const std::string& extra = "") {
  std::string ddl = test::ddlStatements(AO_SOURCE_DIR, "clickhouse/targets.sql")[0];
  for (const auto& [column, type] : types) {
    const std::size_t at = ddl.find("`" + column + "` ");
    EXPECT_NE(at, std::string::npos) << column;
    const std::size_t end = ddl.find('\n', at);
    ddl.replace(at, end - at, type.empty() ? "" : "`" + column + "` " + type + ",");
  }
  if (!extra.empty()) ddl.insert(ddl.find("(\n") + 2, "  " + extra + ",\n");
  return ddl;
}

class ClickhouseTypesTest : public ::testing::Test {
 protected:
  // A database of its own for one case: the four tables of our DDL, dwd_f_order as given.
  void makeTables(const std::string& orderDdl) {
    // A new name each time: dropping the previous database must not take this one along.
    scratch_.reset();
    scratch_ = std::make_unique<test::ScratchClickhouseDatabase>("ck_types_" +
                                                                 std::to_string(++databases_));
    db_ = ClickhouseClient::open(clickhouseTestSettings(scratch_->name()));
    ASSERT_TRUE(db_.isOpen()) << db_.openError();
    const std::vector<std::string> ddl =
        test::ddlStatements(AO_SOURCE_DIR, "clickhouse/targets.sql");
    const Status order = db_.exec(orderDdl);
    ASSERT_TRUE(order.ok()) << order.error() << "\n" << orderDdl;
    for (std::size_t i = 1; i < ddl.size(); ++i) ASSERT_TRUE(db_.exec(ddl[i]).ok());
  }

  std::string query(const std::string& sql) const {
    Result<std::string> reply = db_.query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << reply.error();
    return reply.ok() ? *reply : "";
  }

  // One run of the writer over the orders and returns; its tally.
  std::shared_ptr<RunContext> runWriter(std::vector<DwdFAccountOrder> orders,
                                        std::vector<DwdFAccountReturn> returns = {}) {
    auto gate = std::make_shared<RunGate>();
    gate->tryBegin();
    auto run = std::make_shared<RunContext>(
        RunSettings{.endTime = "2024-06-01 12:00:00", .db = {.clickhouse = &db_}, .webhookUrl = ""},
        RunTicket(gate));
    ClickhouseTarget target(db_);
    truncateClickhouse(*run, target);
    std::thread producer([&] {
      for (auto& order : orders) run->accountOrderPool.push(std::move(order));
      for (auto& ret : returns) run->accountReturnPool.push(std::move(ret));
      run->accountOrderPool.close();
      run->accountOrderChangePool.close();
      run->accountReturnPool.close();
      run->accountReturnChangePool.close();
    });
    saveDataClickhouse(*run, target);
    producer.join();
    return run;
  }

  bool serverHasDateTime64() const {
    return db_.query("SELECT toDateTime64('2024-01-01 00:00:00', 3)").ok();
  }

  std::unique_ptr<test::ScratchClickhouseDatabase> scratch_;
  int databases_ = 0;
  ClickhouseClient db_;
};

// The table whose text columns all take NULL, as operators often declare them (but for the
// sorting key, which cannot): every row is stored exactly, texts as texts.
TEST_F(ClickhouseTypesTest, NullableTextColumnsStoreEveryRowExactly) {
  std::string ddl = test::ddlStatements(AO_SOURCE_DIR, "clickhouse/targets.sql")[0];
  for (std::size_t at = ddl.find("`saler_name`");
       (at = ddl.find(" String,", at)) != std::string::npos;) {
    ddl.replace(at, 8, " Nullable(String),");
  }
  makeTables(ddl);
  std::vector<DwdFAccountOrder> orders;
  std::string expected;
  for (int i = 0; i < 250; ++i) {
    orders.push_back(typedOrder(i));
    const DwdFAccountOrder& o = orders.back();
    expected += o.OrderCode + "\t" + o.SalerDept + "\t\t" + o.DataSpec + "\t" +
                std::to_string(o.ContractMoney) + "\t" + unixOrNull(o.CreateTime) + "\n";
  }
  LockedJsonLog log;
  const auto run = runWriter(orders);
  EXPECT_TRUE(run->tally.succeeded());
  EXPECT_EQ(query("SELECT order_code, saler_dept, saler_name, data_spec, contract_money, "
                  "toUnixTimestamp(create_time) FROM dwd_f_order ORDER BY order_code"),
            expected);
  EXPECT_EQ(query("SELECT countIf(isNull(saler_name)) FROM dwd_f_order"), "0\n");
}

// Other encodings of texts, amounts and times; a row without a time for a column that holds no
// NULL is refused by name.
TEST_F(ClickhouseTypesTest, EachSupportedTypeStoresTheValueItSays) {
  std::vector<std::pair<std::string, std::string>> types = {
      {"order_code", "LowCardinality(String)"},
      {"saler_dept", "LowCardinality(Nullable(String))"},
      {"data_spec", "FixedString(40)"},
      {"contract_money", "Int32"},
      {"total_received", "UInt16"},
      {"commission", "Decimal(18, 2)"},
      {"original_price", "Float64"},
      {"procedures_money", "Nullable(Int64)"},
      {"receivable_amount", "Decimal32(0)"},
      {"create_time", "DateTime('Asia/Shanghai')"},
      {"return_time", "Nullable(DateTime('UTC'))"},
      {"sale_time", "Nullable(Date)"},
  };
  makeTables("SELECT 1");  // a scratch database to ask whether the server has DateTime64
  const bool dateTime64 = serverHasDateTime64();
  if (dateTime64) types.push_back({"user_regtime", "Nullable(DateTime64(3))"});
  makeTables(orderTableDdl(types));

  std::vector<DwdFAccountOrder> orders;
  std::string expected;
  std::string regtimes;
  for (int i = 0; i < 20; ++i) {
    orders.push_back(typedOrder(i));
    DwdFAccountOrder& o = orders.back();
    o.UserRegtime = kMayDay + 123ms;
    if (!o.CreateTime) continue;  // refused: create_time holds no NULL
    const int64_t commission = o.Commission;
    expected += o.OrderCode + "\t" + (o.SalerDept.empty() ? "" : o.SalerDept) + "\t" + o.DataSpec +
                "\t" + std::to_string(o.ContractMoney) + "\t" + std::to_string(o.TotalReceived) +
                "\t" + std::to_string(commission) + ".00\t" + std::to_string(o.OriginalPrice) +
                "\t0\t" + std::to_string(o.ReceivableAmount) + "\t" + unixOrNull(o.CreateTime) +
                "\t" + unixOrNull(o.ReturnTime) + "\t" + localDay(*o.SaleTime) + "\n";
    regtimes += "1714500000123\n";
  }
  LockedJsonLog log;
  const auto run = runWriter(orders);
  EXPECT_EQ(query("SELECT order_code, saler_dept, toStringCutToZero(data_spec), contract_money, "
                  "total_received, toString(commission), original_price, procedures_money, "
                  "toString(receivable_amount), toUnixTimestamp(create_time), "
                  "toUnixTimestamp(return_time), toString(sale_time) "
                  "FROM dwd_f_order ORDER BY order_code"),
            expected);
  if (dateTime64) {
    EXPECT_EQ(query("SELECT toUnixTimestamp64Milli(user_regtime) FROM dwd_f_order "
                    "ORDER BY order_code"),
              regtimes);
  }
  std::vector<std::string> refused;
  for (const auto& fields : log.fieldsOf("saveDataClickhouse DwdFOrder")) {
    EXPECT_EQ(fields["error"],
              "column create_time: no time, and DateTime('Asia/Shanghai') holds "
              "no NULL");
    refused.push_back(fields["order_code"]);
  }
  EXPECT_EQ(refused, (std::vector<std::string>{"DD1004", "DD1009", "DD1014", "DD1019"}));
  EXPECT_EQ(run->tally.refused[0], 4);
}

// 2106-02-07 06:28:15 in Shanghai still fits 32 bits, but the server reads it back as 1970:
// where the column takes NULL it is stored as NULL and counted, where it does not the row is
// refused by name. Nothing is stored wrapped.
TEST_F(ClickhouseTypesTest, TimePastTheServersCalendarIsNulledOrRefusedNeverWrapped) {
  makeTables(orderTableDdl(
      {{"create_time", "Nullable(DateTime('Asia/Shanghai'))"}, {"user_regtime", "DateTime"}}));
  const Instant farShanghai = sys_days{2106y / 2 / 6} + 22h + 28min + 15s;
  std::vector<DwdFAccountOrder> orders = {typedOrder(1), typedOrder(2), typedOrder(3)};
  for (DwdFAccountOrder& order : orders) order.UserRegtime = kMayDay;
  orders[0].CreateTime = farShanghai;
  orders[1].UserRegtime = farShanghai;
  LockedJsonLog log;
  const auto run = runWriter(orders);

  EXPECT_EQ(query("SELECT order_code, toUnixTimestamp(create_time), toYear(user_regtime) "
                  "FROM dwd_f_order ORDER BY order_code"),
            "DD1001\t\\N\t2024\nDD1003\t" + unixOrNull(orders[2].CreateTime) + "\t2024\n");
  const auto lines = log.fieldsOf("saveDataClickhouse DwdFOrder");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["order_code"], "DD1001");
  EXPECT_EQ(lines[0]["error"],
            "column create_time: time 2106-02-06 22:28:15 UTC is outside the range of "
            "Nullable(DateTime('Asia/Shanghai')); stored as NULL");
  EXPECT_EQ(lines[1]["order_code"], "DD1002");
  EXPECT_EQ(lines[1]["error"],
            "column user_regtime: time 2106-02-06 22:28:15 UTC is outside the range of DateTime");
  EXPECT_EQ(run->tally.nulled[0], 1);
  EXPECT_EQ(run->tally.refused[0], 1);
  EXPECT_EQ(run->tally.written[0], 2);
}

// Amounts that a column cannot hold refuse their rows, by name; the others are stored.
TEST_F(ClickhouseTypesTest, UnsignedMoneyColumnRefusesTheNegativeAmounts) {
  makeTables(orderTableDdl({{"contract_money", "UInt64"}}));
  std::vector<DwdFAccountOrder> orders;
  for (int i = 0; i < 10; ++i) orders.push_back(typedOrder(i));
  LockedJsonLog log;
  const auto run = runWriter(orders);
  EXPECT_EQ(query("SELECT order_code, contract_money FROM dwd_f_order"), "DD1000\t0\n");
  const auto refused = log.fieldsOf("saveDataClickhouse DwdFOrder");
  ASSERT_EQ(refused.size(), 9u);
  EXPECT_EQ(refused[0]["order_code"], "DD1001");
  EXPECT_EQ(refused[0]["error"], "column contract_money: -123456 does not fit UInt64");
  EXPECT_EQ(run->tally.written[0], 1);
  EXPECT_EQ(run->tally.refused[0], 9);
  EXPECT_FALSE(run->tally.succeeded());
}

// A definition the writer cannot fill: the table keeps its rows and is not written; the line
// names the column and its type; the other tables go on; the run has failed.
TEST_F(ClickhouseTypesTest, DefinitionThatDoesNotFitRefusesTheTableBeforeItIsEmptied) {
  const struct {
    const char* name;
    std::string ddl;
    const char* error;
  } cases[] = {
      {"amount into a text", orderTableDdl({{"contract_money", "String"}}),
       "column contract_money: type String is not one the writer can store an amount in"},
      {"unknown type", orderTableDdl({{"create_time", "Array(DateTime)"}}),
       "column create_time: type Array(DateTime) is not one the writer can store a time in"},
      {"LowCardinality around an amount",
       orderTableDdl({{"contract_money", "LowCardinality(Int64)"}}),
       "column contract_money: type LowCardinality(Int64) is not one the writer can store an "
       "amount in"},
      {"missing column", orderTableDdl({{"saler_dept", ""}}), "column saler_dept is missing"},
      {"required column not sent", orderTableDdl({}, "`region` String"),
       "column region String has no default and the writer does not send it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeTables(c.ddl);
    ASSERT_TRUE(db_.exec("INSERT INTO dwd_f_order (order_code) VALUES ('old')").ok());
    DwdFAccountReturn ret;
    ret.OrderCode = "R1";
    LockedJsonLog log;
    const auto run = runWriter({typedOrder(0), typedOrder(1), typedOrder(2)}, {ret});
    EXPECT_EQ(query("SELECT order_code FROM dwd_f_order"), "old\n");
    EXPECT_EQ(query("SELECT order_code FROM dwd_f_return"), "R1\n");
    const auto failed = log.fieldsOf("清空失败");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0]["数据表"], "TRUNCATE TABLE " + scratch_->name() + ".dwd_f_order");
    EXPECT_NE(std::string(failed[0]["error"]).find(c.error), std::string::npos) << failed[0];
    const auto notWritten = log.fieldsOf("saveDataClickhouse DwdFOrder");
    ASSERT_EQ(notWritten.size(), 1u);
    EXPECT_EQ(notWritten[0]["rows"], 3);
    EXPECT_EQ(run->tally.failedTruncations, 1);
    EXPECT_EQ(run->tally.refused[0], 3);
    EXPECT_FALSE(run->tally.succeeded());
  }
}

}  // namespace
}  // namespace ao
