// Both programs as real processes on a generated sample, once with the lookups' tables loaded
// for the whole run, once with a page's lookups made by one statement per lookup
// (Run.LookupMemory = "0"), and once with each row's own statements (--single-lookups): all eight
// tables must hold the same rows, with the key columns in a collation that pads and in two that
// do not. Besides the sample, rows that only the database's own
// ordering and comparison settle: ties, NULL and empty keys, keys that differ in case or in
// trailing blanks, two orders of one code, two contracts of one order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bench/sample_data.h"
#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "records/detail_records.h"
#include "support/clickhouse_scratch.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/program_run.h"
#include "support/sample_sources.h"
#include "support/stored_details.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

constexpr int64_t kOrders = 450;  // five pages of orders and more, with their rows
constexpr int64_t kEdgeIds = 9'000'000;

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first record that `wanted` accepts.
template <class Record, class Wanted>
const Record& firstOf(const std::vector<Record>& records, Wanted wanted) {
  for (const Record& record : records) {
    if (wanted(record)) return record;
  }
  ADD_FAILURE() << "the sample has no such " << Record::TableName() << " row";
  static const Record none{};
  return none;
}

// Rows that the sample lacks, each a changed copy of a sample row. Columns to be NULL are set
// so afterwards, by id (`nulls`).
struct EdgeRows {
  SampleRows rows;
  std::vector<std::string> nulls;  // statements run after the inserts
};

EdgeRows edgeRows(const SampleRows& sample) {
  EdgeRows edge;
  int64_t next = kEdgeIds;
  const auto paidReturn = [](const ReturnMoneyRecord& r) {
    return r.State == 1 && r.ReturnTime.has_value() && !r.OrderCode.empty();
  };

  // Two collections in force of one order at the same time: the tie goes to the lower id.
  ReturnMoneyRecord tie = firstOf(sample.returns, paidReturn);
  tie.ID = ++next;
  tie.ReturnMoney += 100;
  edge.rows.returns.push_back(tie);
  // A collection in force without a time, of another order: NULL comes first.
  const std::string tiedCode = tie.OrderCode;
  ReturnMoneyRecord timeless = firstOf(sample.returns, [&](const ReturnMoneyRecord& r) {
    return paidReturn(r) && r.OrderCode != tiedCode;
  });
  timeless.ID = ++next;
  timeless.ReturnTime.reset();
  timeless.ReturnMoney += 1;
  edge.rows.returns.push_back(timeless);
  // Order codes as the database compares them: case and trailing blanks do not count.
  ReturnMoneyRecord unlike = firstOf(sample.returns, [&](const ReturnMoneyRecord& r) {
    return paidReturn(r) && r.OrderCode != tiedCode && r.OrderCode != timeless.OrderCode;
  });
  unlike.ID = ++next;
  unlike.OrderCode = lowered(unlike.OrderCode) + "  ";
  edge.rows.returns.push_back(unlike);
  // Collections of no order: an empty code and a NULL one.
  ReturnMoneyRecord keyless = unlike;
  keyless.ID = ++next;
  keyless.OrderCode = "";
  edge.rows.returns.push_back(keyless);
  keyless.ID = ++next;
  edge.rows.returns.push_back(keyless);
  edge.nulls.push_back("UPDATE return_money_record SET order_code = NULL WHERE id = " +
                       std::to_string(keyless.ID));

  // A sale record naming its order in lower case, and one naming none.
  OrderSaleRecord sale = firstOf(sample.saleRecords, [](const OrderSaleRecord& s) {
    return s.State == 1 && !s.Ordercode.empty();
  });
  sale.ID = ++next;
  sale.Ordercode = lowered(sale.Ordercode);
  edge.rows.saleRecords.push_back(sale);
  sale.ID = ++next;
  sale.Ordercode = "";
  edge.rows.saleRecords.push_back(sale);
  edge.nulls.push_back("UPDATE order_sale_record SET ordercode = NULL WHERE id = " +
                       std::to_string(sale.ID));

  // A second contract of an order that has one.
  Contract contract =
      firstOf(sample.contracts, [](const Contract& c) { return !c.OrderCode.empty(); });
  contract.ID = ++next;
  contract.ContractCode += "-2";
  contract.ContractMoney += 1;
  edge.rows.contracts.push_back(contract);

  // A second order of that code: lookups by code take the lower id.
  DataexportOrder twin = firstOf(
      sample.orders, [&](const DataexportOrder& o) { return o.OrderCode == contract.OrderCode; });
  twin.ID = ++next;
  twin.UserPhone = "13000000000";
  twin.CompanyName = "Twin";
  edge.rows.orders.push_back(twin);
  // Orders without a user, or without a trade number beside a payment of an empty one.
  DataexportOrder loose = twin;
  loose.ID = ++next;
  loose.OrderCode = "EDGE-NO-USER";
  edge.rows.orders.push_back(loose);
  edge.nulls.push_back("UPDATE dataexport_order SET user_id = NULL WHERE id = " +
                       std::to_string(loose.ID));
  loose.ID = ++next;
  loose.OrderCode = "EDGE-NO-TRADE";
  loose.PayWay = "wx_pc";
  edge.rows.orders.push_back(loose);
  edge.nulls.push_back("UPDATE dataexport_order SET out_trade_no = NULL WHERE id = " +
                       std::to_string(loose.ID));
  // Enterprise position ids the server compares with the BIGINT position_id as numbers: a
  // leading zero, a trailing blank, and 2^53 beside a position id of 2^53 + 1 (equal as
  // doubles, not as integers) find the rows `position_id = ?` finds, whichever form asks.
  const DwdFUserbaseIdMapping& mapped =
      firstOf(sample.idMappings, [&](const DwdFUserbaseIdMapping& m) {
        return m.PositionID > 0 &&
               std::any_of(sample.users.begin(), sample.users.end(),
                           [&](const DwdFUserbaseBaseinfo& u) { return u.Userid == m.Userid; });
      });
  DwdFUserbaseIdMapping beyond = mapped;
  beyond.ID = ++next;
  beyond.PositionID = (int64_t{1} << 53) + 1;
  edge.rows.idMappings.push_back(beyond);
  const struct {
    const char* code;
    std::string userId;
  } enterprises[] = {{"EDGE-POS-ZERO", "0" + std::to_string(mapped.PositionID)},
                     {"EDGE-POS-BLANK", std::to_string(mapped.PositionID) + " "},
                     {"EDGE-POS-BEYOND", std::to_string(int64_t{1} << 53)}};
  for (const auto& enterprise : enterprises) {
    DataexportOrder order = twin;
    order.ID = ++next;
    order.OrderCode = enterprise.code;
    order.UserID = enterprise.userId;
    edge.rows.orders.push_back(order);
  }
  WeixinPay pay = firstOf(sample.weixinPays, [](const WeixinPay&) { return true; });
  pay.ID = ++next;
  pay.OutTradeNo = "";
  edge.rows.weixinPays.push_back(pay);
  return edge;
}

class LookupForms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
    sources_ = new ScratchSources("ao_it_lf", AO_SOURCE_DIR);
    clickhouse_ = new ScratchClickhouseDatabase("lf");
    target_ =
        new ClickhouseClient(ClickhouseClient::open(clickhouseTestSettings(clickhouse_->name())));
    loadClickhouseTargets(*target_, AO_SOURCE_DIR);

    SampleRows sample;
    SampleGenerator(7).generate(kOrders, sample);
    const EdgeRows edge = edgeRows(sample);
    insertSample(*sources_, sample);
    insertSample(*sources_, edge.rows);
    for (const std::string& sql : edge.nulls) {
      const MysqlDB& db = sql.find("order_sale_record") != std::string::npos
                              ? sources_->velmor.db()
                              : sources_->analysis.db();
      ASSERT_TRUE(db.exec(sql).ok()) << sql;
    }
    // The registration times of enterprise users are read from Velmor_subjectdb itself: the
    // sample's enterprises go there for the test, under position ids no other test uses.
    fixedSubject_ = new MysqlDB();
    ASSERT_TRUE(fixedSubject_->open(testMysqlSettings("Velmor_subjectdb")).ok());
    loadMysqlDdl(*fixedSubject_, AO_SOURCE_DIR, "subject_sources.sql");
    removeEnterprises();
    const std::string scratch = quoteIdentifier(sources_->subject.name());
    ASSERT_TRUE(fixedSubject_
                    ->exec("INSERT INTO dwd_f_userbase_id_mapping (userid, position_id) "
                           "SELECT userid, position_id FROM " +
                           scratch + ".dwd_f_userbase_id_mapping")
                    .ok());
    ASSERT_TRUE(fixedSubject_
                    ->exec("INSERT INTO dwd_f_userbase_baseinfo (userid, l_registedate) "
                           "SELECT b.userid, b.l_registedate FROM " +
                           scratch + ".dwd_f_userbase_baseinfo b JOIN " + scratch +
                           ".dwd_f_userbase_id_mapping m ON m.userid = b.userid")
                    .ok());
  }

  static void TearDownTestSuite() {
    if (fixedSubject_ != nullptr) removeEnterprises();
    delete fixedSubject_;
    delete target_;
    delete clickhouse_;
    delete sources_;
  }

  // The sample's enterprise rows in Velmor_subjectdb, of this or an earlier run.
  static void removeEnterprises() {
    const std::string scratch = quoteIdentifier(sources_->subject.name());
    (void)fixedSubject_->exec("DELETE b FROM dwd_f_userbase_baseinfo b JOIN " + scratch +
                              ".dwd_f_userbase_id_mapping m ON m.userid = b.userid");
    (void)fixedSubject_->exec(
        "DELETE FROM dwd_f_userbase_id_mapping WHERE position_id IN "
        "(SELECT position_id FROM " +
        scratch + ".dwd_f_userbase_id_mapping)");
  }

  // Runs `program --once` (and `extra`) in a fresh folder, with `runSection` as the
  // configuration's [Run]; its exit status.
  static int runOnce(const std::string& program, const std::vector<std::string>& extra,
                     const std::string& runSection = "") {
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{
                                 .analysisDb = sources_->analysis.name(),
                                 .velmorDb = sources_->velmor.name(),
                                 .subjectDb = sources_->subject.name(),
                                 .clickhouseDb = clickhouse_->name(),
                                 .extra = runSection,
                             }));
    std::vector<std::string> args{"--once"};
    args.insert(args.end(), extra.begin(), extra.end());
    ProgramRun run(program, dir.path(), args);
    const int status = run.waitExit(seconds(600));
    const std::string log = readFile(dir.path() / "logs/job.log");
    if (status != 0) ADD_FAILURE() << log;
    // Every lookup of a page run was answered from its page's fetch: a fetch and its lookup
    // that drifted apart would fall back to single statements without failing anything.
    if (extra.empty()) {
      std::size_t counted = 0;
      for (std::size_t at = log.find("single_lookups="); at != std::string::npos;
           at = log.find("single_lookups=", at + 1), ++counted) {
        const std::size_t value = at + std::string_view("single_lookups=").size();
        EXPECT_TRUE(log.compare(value, 1, "0") == 0 && !std::isdigit(log[value + 1]))
            << log.substr(at > 200 ? at - 200 : 0, 300);
      }
      EXPECT_GT(counted, 0u) << "the run summary counts single lookups";
      // The summary names each lookup's form.
      const bool runWide = runSection.empty();
      for (const char* lookup :
           {"contract.order_code", "Velmor_subjectdb.dwd_f_userbase_id_mapping.position_id"}) {
        EXPECT_EQ(log.find(std::string(lookup) + "=run-wide rows=") != std::string::npos, runWide)
            << lookup << ": " << log.substr(log.rfind("run summary"));
      }
    }
    return status;
  }

  // The eight tables, MySQL's first.
  static std::vector<StoredRows> storedTables() {
    const MysqlDB& analysis = sources_->analysis.db();
    return {
        mysqlDetails<DwdFAccountOrder>(analysis,
                                       DwdFAccountOrder::TableName(MysqlTableSet::kPlain)),
        mysqlDetails<DwdFAccountOrderChange>(
            analysis, DwdFAccountOrderChange::TableName(MysqlTableSet::kPlain)),
        mysqlDetails<DwdFAccountReturn>(analysis,
                                        DwdFAccountReturn::TableName(MysqlTableSet::kPlain)),
        mysqlDetails<DwdFAccountReturnChange>(
            analysis, DwdFAccountReturnChange::TableName(MysqlTableSet::kPlain)),
        clickhouseDetails<DwdFAccountOrder>(*target_, "dwd_f_order"),
        clickhouseDetails<DwdFAccountOrderChange>(*target_, "dwd_f_performance_change"),
        clickhouseDetails<DwdFAccountReturn>(*target_, "dwd_f_return"),
        clickhouseDetails<DwdFAccountReturnChange>(*target_, "dwd_f_return_change"),
    };
  }

  // Rebuilds with each form of lookups; every table holds the same rows.
  static void expectTheSameRows();

  static ScratchSources* sources_;
  static ScratchClickhouseDatabase* clickhouse_;
  static ClickhouseClient* target_;
  static MysqlDB* fixedSubject_;
};

ScratchSources* LookupForms::sources_ = nullptr;
ScratchClickhouseDatabase* LookupForms::clickhouse_ = nullptr;
ClickhouseClient* LookupForms::target_ = nullptr;
MysqlDB* LookupForms::fixedSubject_ = nullptr;

// Gives the key columns of the lookups `collation`.
void collateKeys(const ScratchSources& sources, const std::string& collation) {
  const struct {
    const MysqlDB* db;
    const char* table;
    const char* column;
  } keys[] = {
      {&sources.analysis.db(), "dataexport_order", "order_code"},
      {&sources.analysis.db(), "dataexport_order", "user_id"},
      {&sources.analysis.db(), "dataexport_order", "out_trade_no"},
      {&sources.analysis.db(), "return_money_record", "order_code"},
      {&sources.analysis.db(), "refund_record", "order_code"},
      {&sources.analysis.db(), "contract", "order_code"},
      {&sources.analysis.db(), "weixin_pay", "out_trade_no"},
      {&sources.analysis.db(), "ali_pay", "out_trade_no"},
      {&sources.analysis.db(), "dwd_f_account_order", "order_code"},
      {&sources.velmor.db(), "order_sale_record", "ordercode"},
      {&sources.subject.db(), "dwd_f_userbase_baseinfo", "userid"},
  };
  for (const auto& key : keys) {
    Result<RowSet> type = key.db->query(
        "SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_NAME = ? AND COLUMN_NAME = ?",
        {std::string(key.table), std::string(key.column)});
    ASSERT_TRUE(type.ok() && type->size() == 1) << key.table << "." << key.column;
    std::string columnType;
    ASSERT_TRUE(assignCell(type->at(0, 0), columnType).ok());
    execOk(*key.db, std::string("ALTER TABLE ") + key.table + " MODIFY " + key.column + " " +
                        columnType + " CHARACTER SET utf8mb4 COLLATE " + collation);
  }
}

TEST_F(LookupForms, RunWidePageAndSingleLookupsStoreTheSameRows) {
  for (const char* collation :
       {"utf8mb4_general_ci", "utf8mb4_general_nopad_ci", "utf8mb4_nopad_bin"}) {
    SCOPED_TRACE(collation);
    collateKeys(*sources_, collation);
    expectTheSameRows();
  }
}

void LookupForms::expectTheSameRows() {
  // The MySQL program first each time: the ClickHouse program reads its order details.
  ASSERT_EQ(runOnce(AO_MYSQL_BIN, {}), 0);
  ASSERT_EQ(runOnce(AO_CK_BIN, {}), 0);
  const std::vector<StoredRows> runWide = storedTables();
  const std::string noMemory = "[Run]\nLookupMemory = \"0\"\n";
  ASSERT_EQ(runOnce(AO_MYSQL_BIN, {}, noMemory), 0);
  ASSERT_EQ(runOnce(AO_CK_BIN, {}, noMemory), 0);
  const std::vector<StoredRows> paged = storedTables();
  ASSERT_EQ(runOnce(AO_MYSQL_BIN, {"--single-lookups"}), 0);
  ASSERT_EQ(runOnce(AO_CK_BIN, {"--single-lookups"}), 0);
  const std::vector<StoredRows> single = storedTables();

  const char* const names[] = {"dwd_f_account_order",  "dwd_f_account_order_change",
                               "dwd_f_account_return", "dwd_f_account_return_change",
                               "dwd_f_order",          "dwd_f_performance_change",
                               "dwd_f_return",         "dwd_f_return_change"};
  for (const auto& [form, rows] : {std::pair{"run-wide", &runWide}, std::pair{"page", &paged}}) {
    for (size_t table = 0; table < single.size(); ++table) {
      SCOPED_TRACE(std::string(names[table]) + ", " + form);
      const StoredRows& stored = (*rows)[table];
      EXPECT_GT(stored.size(), 10u);
      StoredRows onlyForm, onlySingle;
      std::set_difference(stored.begin(), stored.end(), single[table].begin(), single[table].end(),
                          std::back_inserter(onlyForm));
      std::set_difference(single[table].begin(), single[table].end(), stored.begin(), stored.end(),
                          std::back_inserter(onlySingle));
      EXPECT_EQ(onlyForm, StoredRows{}) << "rows stored only with this form";
      EXPECT_EQ(onlySingle, StoredRows{}) << "rows stored only with single lookups";
      EXPECT_EQ(stored.size(), single[table].size());
    }
  }
  // The enterprise keys that compare equal to a position id only as numbers found its
  // registration time; 2^53 is not taken for 2^53 + 1.
  Result<RowSet> found = sources_->analysis.db().query(
      "SELECT GROUP_CONCAT(order_code ORDER BY order_code) FROM dwd_f_account_order WHERE "
      "order_code LIKE 'EDGE-POS-%' AND user_regtime IS NOT NULL");
  ASSERT_TRUE(found.ok() && found->size() == 1) << found.error();
  std::string codes;
  ASSERT_TRUE(assignCell(found->at(0, 0), codes).ok());
  EXPECT_EQ(codes, "EDGE-POS-BLANK,EDGE-POS-ZERO");
}

}  // namespace
}  // namespace ao::test
