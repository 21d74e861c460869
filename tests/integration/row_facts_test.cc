// What the pipelines look up for a row, against the local MariaDB: which lookup a row needs,
// what it gives, and the line each failure writes (a handle never opened answers every
// statement with an error, so a missing line also shows that nothing was asked).

#include "pipelines/row_facts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "db/mysql/mysql_time.h"
#include "support/captured_json_log.h"
#include "support/mysql_test_db.h"

namespace ao {
namespace {

using test::execOk;
using test::ScratchSources;
using testing::CapturedJsonLog;

const std::string kUserId(24, 'u');  // a user id (21 bytes or more)

// One set of scratch databases serves the whole suite, and the tests read it through two kinds of
// PageLookups. The ones from lookups() reach the rows inserted below, while never_ sits on handles
// that were never opened. An empty log after a call on never_ therefore proves that no statement
// was sent, and a logged line proves that one was tried.
class RowFacts : public ::testing::Test {
 protected:
  // GoogleTest runs this once before the suite's first test. The tests only read the rows, so they
  // can run in any order, but a row added here can change what several of them find.
  static void SetUpTestSuite() {
    sources_ = new ScratchSources("ao_it_rf", AO_SOURCE_DIR);
    // S1 gets three records, so that the sale time test can tell them apart: the expected answer
    // is the 2024-02-03 of id 3, neither the first row, with state 2, nor the last, which has no
    // time.
    execOk(sources_->velmor.db(),
           "INSERT INTO order_sale_record (id, ordercode, state, statistics_time) VALUES "
           "(1,'S1',2,'2024-01-01 00:00:00'),(3,'S1',-1,'2024-02-03 00:00:00'),(4,'S1',1,NULL)");
    execOk(sources_->analysis.db(),
           "INSERT INTO return_money_record (id, order_code, state, return_money) "
           "VALUES (1,'R1',1,300),(2,'R1',2,700)");
    // T1 exists only in weixin_pay and T2, below, only in ali_pay, so a lookup in the wrong table
    // finds nothing instead of passing by chance.
    execOk(sources_->analysis.db(),
           "INSERT INTO weixin_pay (id, transaction_id, out_trade_no) VALUES (40,'wx-40','T1')");
    execOk(sources_->analysis.db(),
           "INSERT INTO ali_pay (id, transaction_id, out_trade_no) VALUES (50,'ali-50','T2')");
    execOk(sources_->subject.db(),
           "INSERT INTO dwd_f_userbase_baseinfo (id, userid, l_registedate) "
           "VALUES (60,?,'2021-06-02 03:04:05')",
           {kUserId});
  }
  // The static handles in lookups() point into this object, so no lookup may run once it is
  // deleted.
  static void TearDownTestSuite() { delete sources_; }

  static ScratchSources* sources_;
  // The lookups over the test's databases, row by row, as a page that fetched nothing asks them.
  static PageLookups lookups() {
    // Function statics are built at the first call, which must come after SetUpTestSuite has set
    // sources_. They also outlive every PageLookups returned from here, all of which share the one
    // run.
    static const DatabaseHandles handles{&sources_->analysis.db(), &sources_->velmor.db(),
                                         &sources_->subject.db(), nullptr};
    static RunLookups run(handles, DwdFAccountOrder::TableName(MysqlTableSet::kPlain),
                          LookupForm::kPage);
    return PageLookups(run);
  }
  // Members are initialised in the order they are declared, and each of these four is built from
  // the one before it: the handles take this object's address, the run takes the handles, the page
  // takes the run. Keep the order.
  const MysqlDB neverOpened_;  // every statement fails
  const DatabaseHandles neverHandles_{&neverOpened_, &neverOpened_, &neverOpened_, nullptr};
  RunLookups neverRun_{neverHandles_, DwdFAccountOrder::TableName(MysqlTableSet::kPlain),
                       LookupForm::kPage};
  const PageLookups never_{neverRun_};
};

ScratchSources* RowFacts::sources_ = nullptr;

// The filters a page's rows parse: a failure counts as a data warning of the page.
class FilterOfTest : public ::testing::Test {
 protected:
  const MysqlDB never_;
  const DatabaseHandles handles_{&never_, &never_, &never_, nullptr};
  RunLookups run_{handles_, DwdFAccountOrder::TableName(MysqlTableSet::kPlain), LookupForm::kPage};
  // GoogleTest builds a new fixture object for each test, so the page's warning and failure counts
  // start afresh and the tests can expect exact numbers.
  const PageLookups page{run_};
};

TEST_F(FilterOfTest, ShortFormLogsTheErrorUnderThePipelinesMessage) {
  CapturedJsonLog log;
  OrderFilter filter = filterOf(page, "", "dealAllDataAccountOrder, filter.json.Unmarshal");
  EXPECT_TRUE(filter.empty());
  EXPECT_EQ(page.dataWarnings(), 1) << "the data as it is: a warning, not a failure";
  EXPECT_EQ(page.failures(), 0);
  // This is an ASSERT because the next line indexes the first entry, which must exist.
  ASSERT_EQ(log.lines().size(), 1u);
  const auto& line = log.lines()[0];
  // Comparing vectors checks the order of the keys as well as their names, so an added, missing or
  // moved field fails here.
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(line), (std::vector<std::string>{"msg", "error"}));
  EXPECT_EQ(line["msg"], "dealAllDataAccountOrder, filter.json.Unmarshal");
  EXPECT_FALSE(line["error"].get<std::string>().empty());
  // The line names the caller, not the helper.
  EXPECT_TRUE(line["line"].get<std::string>().starts_with("integration/row_facts_test.cc:"))
      << line["line"];
}

TEST_F(FilterOfTest, LongFormLogsTheTextAndTheOrderCode) {
  CapturedJsonLog log;
  // "[3]" is well-formed JSON but an array, not an object, so it is refused as a filter. The
  // fourth argument selects the form that also logs the text and the order code.
  OrderFilter filter = filterOf(
      page, "[3]", "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal", "DD2024");
  EXPECT_TRUE(filter.empty());
  EXPECT_EQ(page.dataWarnings(), 1) << "the data as it is: a warning, not a failure";
  EXPECT_EQ(page.failures(), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  const auto& line = log.lines()[0];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(line),
            (std::vector<std::string>{"msg", "error", "data_exOrder.Filter", "OrderCode"}));
  EXPECT_EQ(line["msg"], "allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal");
  EXPECT_EQ(line["data_exOrder.Filter"], "[3]");
  EXPECT_EQ(line["OrderCode"], "DD2024");
}

TEST_F(FilterOfTest, ObjectsAndNullLogNothing) {
  CapturedJsonLog log;
  EXPECT_TRUE(filterOf(page, "null", "m").empty());
  EXPECT_TRUE(filterOf(page, "null", "m", "DD1").empty());
  EXPECT_EQ(filterInt(filterOf(page, R"({"level":6})", "m"), kLevelKey), 6);
  EXPECT_EQ(filterInt(filterOf(page, R"({"level":6})", "m", "DD1"), kLevelKey), 6);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(page.dataWarnings(), 0);
}

TEST_F(RowFacts, RegistrationTimeFoundOrAbsentSilently) {
  CapturedJsonLog log;
  const PageLookups subject = lookups();
  // The expected instant is built from local wall-clock fields, so the stored 2021-06-02 03:04:05
  // is taken as local time, not UTC.
  EXPECT_EQ(userRegtimeOf(subject, kUserId, "m"),
            instantFromLocalWallClock({2021, 6, 2, 3, 4, 5, 0}));
  // At 21 bytes this is the shortest text treated as a user id, so it takes the same path as
  // kUserId and finds no row.
  EXPECT_EQ(userRegtimeOf(subject, std::string(21, 'x'), "m"), std::nullopt);
  // A position id that no mapping holds.
  EXPECT_EQ(userRegtimeOf(subject, "-" + std::to_string(getpid()), "m"), std::nullopt);
  EXPECT_EQ(userRegtimeOf(never_, "", "m"), std::nullopt);  // nothing to ask
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RowFacts, RegistrationTimeFailuresAreLoggedEachInItsOwnWay) {
  CapturedJsonLog log;
  // Five bytes are too few for a user id, so this takes the enterprise path. Its failure line has
  // a fixed message and carries the id as a value; the caller's message appears only in the second
  // line, for kUserId.
  EXPECT_EQ(userRegtimeOf(never_, "12345", "allDataOrderSaleRecordForAccountOrderChange"),
            std::nullopt);
  EXPECT_EQ(userRegtimeOf(never_, kUserId, "allDataOrderSaleRecordForAccountOrderChange"),
            std::nullopt);
  ASSERT_EQ(log.lines().size(), 2u);
  const auto& enterprise = log.lines()[0];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(enterprise),
            (std::vector<std::string>{"msg", "查询企业用户注册时间失败"}));
  EXPECT_EQ(enterprise["msg"], "处理用户订单表数据");
  EXPECT_EQ(enterprise["查询企业用户注册时间失败"], "12345");
  EXPECT_TRUE(enterprise["line"].get<std::string>().starts_with("integration/row_facts_test.cc"))
      << enterprise["line"];
  const auto& user = log.lines()[1];
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(user), (std::vector<std::string>{"msg", "error"}));
  EXPECT_EQ(user["msg"], "allDataOrderSaleRecordForAccountOrderChange");
  EXPECT_FALSE(user["error"].get<std::string>().empty());
}

TEST_F(RowFacts, CollectionsOnlyOfBackstageOrders) {
  CapturedJsonLog log;
  DataexportOrder order;
  order.OrderCode = "R1";
  order.IsBackstageOrder = 1;
  // R1 has one collection in state 1 and one in state 2, and both come back.
  EXPECT_EQ(collectionsOf(lookups(), order, "m").size(), 2u);  // every state
  order.OrderCode = "R0";
  EXPECT_TRUE(collectionsOf(lookups(), order, "m").empty());
  for (int64_t other : {0, 2}) {
    order.IsBackstageOrder = other;
    EXPECT_TRUE(collectionsOf(never_, order, "m").empty());  // not asked
  }
  EXPECT_TRUE(log.lines().empty());

  // With the flag back at 1 the same unopened handle does log an error, which shows that the
  // silence for 0 and 2 came from not asking.
  order.IsBackstageOrder = 1;
  EXPECT_TRUE(collectionsOf(never_, order, "dealAllDataAccountOrder").empty());
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(CapturedJsonLog::keysAfterLine(log.lines()[0]),
            (std::vector<std::string>{"msg", "error"}));
  EXPECT_EQ(log.lines()[0]["msg"], "dealAllDataAccountOrder");
}

TEST_F(RowFacts, SaleTimeAsksForTheEffectiveRecordOnlyWhenAbsent) {
  CapturedJsonLog log;
  // This differs from the 2024-02-03 stored for S1, so the order's own time cannot be confused
  // with the record's.
  const Instant saleTime = std::chrono::sys_days{std::chrono::year{2024} / 2 / 1};
  DataexportOrder order;
  order.OrderCode = "S1";
  order.SaleTime = saleTime;
  EXPECT_EQ(saleTimeOf(never_, order, order.OrderCode, "m"), saleTime);  // not asked
  order.SaleTime.reset();
  EXPECT_EQ(saleTimeOf(lookups(), order, order.OrderCode, "m"),
            instantFromLocalWallClock({2024, 2, 3, 0, 0, 0, 0}));
  // No record for S0 means no sale time and no log line, whereas the failed query further down is
  // logged under the caller's message.
  order.OrderCode = "S0";
  EXPECT_EQ(saleTimeOf(lookups(), order, order.OrderCode, "m"), std::nullopt);
  EXPECT_TRUE(log.lines().empty());

  EXPECT_EQ(saleTimeOf(never_, order, order.OrderCode, "allDataReturnMoneyRecordForAccountReturn"),
            std::nullopt);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0]["msg"], "allDataReturnMoneyRecordForAccountReturn");
}

TEST_F(RowFacts, PaymentNumberFromTheChannelOfThePayWay) {
  CapturedJsonLog log;
  struct Case {
    std::string payWay;
    std::string outTradeNo;
    std::string want;
  };
  const std::vector<Case> found = {
      {"wx_js", "T1", "wx-40"},
      {"ali_app", "T2", "ali-50"},
  };
  for (const Case& c : found) {
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = c.outTradeNo;
    EXPECT_EQ(paymentNumberOf(lookups(), order, "m"), c.want) << c.payWay;
  }
  // "alipay" begins with "ali", which the next test shows is asked, yet it sends no query: a
  // shared beginning is not enough to choose a channel.
  const std::vector<Case> notAsked = {
      {"wx", "", ""}, {"transferAccounts", "T3", ""}, {"alipay", "T3", ""}};
  for (const Case& c : notAsked) {
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = c.outTradeNo;
    EXPECT_EQ(paymentNumberOf(never_, order, "m"), "") << c.payWay;
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RowFacts, MissingPaymentRowsAndFailuresAreLogged) {
  struct Case {
    std::string name;
    std::string payWay;
    bool failing;
    std::string error;
  };
  // T9 is in neither payment table, so the first two cases run a query that succeeds and finds
  // nothing. Unlike an absent registration or sale time, that is logged.
  const std::vector<Case> cases = {
      {"no weixin row", "wx_js", false, "record not found"},
      {"no ali row", "ali_app", false, "record not found"},
      {"failed query", "ali", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the count of one line from including earlier cases.
    CapturedJsonLog log;
    DataexportOrder order;
    order.PayWay = c.payWay;
    order.OutTradeNo = "T9";
    const PageLookups db = c.failing ? never_ : lookups();
    EXPECT_EQ(paymentNumberOf(db, order, "allDataRefundRecordForAccountReturnChange"), "");
    ASSERT_EQ(log.lines().size(), 1u);
    const auto& line = log.lines()[0];
    EXPECT_EQ(CapturedJsonLog::keysAfterLine(line),
              (std::vector<std::string>{"msg", "error", "out_trade_no"}));
    EXPECT_EQ(line["msg"], "allDataRefundRecordForAccountReturnChange");
    // Only the missing row has a fixed error text; for the failed query it is enough that the text
    // is not empty.
    if (!c.failing) {
      EXPECT_EQ(line["error"], c.error);
    }
    EXPECT_FALSE(line["error"].get<std::string>().empty());
    EXPECT_EQ(line["out_trade_no"], "T9");
  }
}

}  // namespace
}  // namespace ao
