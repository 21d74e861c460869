// The named lookups against the local MariaDB: which row each picks among several, not found
// versus error, and the exact statement each sends. The lookups take the handles they read,
// here databases of the test's own; the enterprise registration-time query names the fixed
// database Velmor_subjectdb, where the test adds rows of its own and removes them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "db/mysql/mysql_statement_log.h"
#include "db/mysql/mysql_time.h"
#include "lookups/named_lookups.h"
#include "lookups/page_lookups.h"
#include "lookups/registration_lookup.h"
#include "support/mysql_test_db.h"

namespace ao {
namespace {

using test::execOk;
using test::loadMysqlDdl;
using test::ScratchSources;
using test::testMysqlSettings;

// Position ids and user ids of this process in the shared Velmor_subjectdb.
const int64_t kPositionBase = 7'000'000'000 + int64_t{getpid()} * 10;
// Each process owns ten consecutive ids, since the process id is multiplied by ten: process 1234
// gets 7000012340 to 7000012349, and process 1235 starts at 7000012350. An id added here must stay
// within base + 9, because the suite's teardown deletes exactly that range.
const int64_t kMappedToUser = kPositionBase + 1;
const int64_t kMappedToNobody = kPositionBase + 2;
// Never inserted, so that a lookup of it finds no mapping row at all, unlike the id mapped to a
// user that has no row.
const int64_t kUnmapped = kPositionBase + 3;
// The user ids carry the process id as well, so that two test processes on one server neither join
// to nor delete each other's users.
const std::string kUserPrefix = "ao_it_lk_" + std::to_string(getpid()) + "_";

// "error", "not found" or "id N": what a lookup answered, in one comparable text.
template <class Record>
std::string outcome(const Lookup<Record>& found) {
  // The error is told apart first: a failed lookup holds no optional to look into, and it must not
  // read as a missing row.
  if (!found.ok()) return "error";
  if (!found->has_value()) return "not found";
  return "id " + std::to_string((*found)->ID);
}

// A lookup's single statement on its own table: the first row, and every row.
template <class Record>
Lookup<Record> one(const MysqlDB& db, const LookupSpec<Record>& spec, std::string_view key,
                   bool logged = false) {
  // Reads the table the spec itself names. Order details are looked up with singleFirst directly,
  // because their table depends on the run's table set.
  return singleFirst(db, spec, spec.table, key, logged);
}
template <class Record>
Result<std::vector<Record>> every(const MysqlDB& db, const LookupSpec<Record>& spec,
                                  std::string_view key, bool logged = false) {
  return singleAll(db, spec, spec.table, key, logged);
}

// The handles a lookup reads.
struct Handles {
  const MysqlDB* analysis;
  const MysqlDB* velmor;
  const MysqlDB* subject;
};

// A lookup kept apart from the databases it reads, so that one list serves both the test of the
// answers and the test of the failures, which runs it on handles that cannot answer.
struct Case {
  const char* name;
  std::function<std::string(const Handles&)> run;
  const char* want;
};

// One lookup per row; the rows the fixture holds decide the answers.
const std::vector<Case>& singleRowCases() {
  // Built once and shared by the tests. The wanted texts rest on the rows SetUpTestSuite inserts,
  // so a changed id, state or time there has to be followed here.
  static const std::vector<Case> cases = {
      // Sale records of S1: ids 1 (state 2), 2 (-2), 3 (-1), 4 (1); S2: only 2 and -2.
      {"earliest",
       [](const Handles& h) { return outcome(one(*h.velmor, kEarliestSaleRecord, "S1")); }, "id 1"},
      {"earliest compact",
       [](const Handles& h) { return outcome(one(*h.velmor, kEarliestSaleRecordTightSql, "S1")); },
       "id 1"},
      {"latest", [](const Handles& h) { return outcome(one(*h.velmor, kLatestSaleRecord, "S1")); },
       "id 4"},
      {"latest compact",
       [](const Handles& h) { return outcome(one(*h.velmor, kLatestSaleRecordTightSql, "S1")); },
       "id 4"},
      {"no sale record",
       [](const Handles& h) { return outcome(one(*h.velmor, kLatestSaleRecord, "S0")); },
       "not found"},
      {"effective skips 2 and -2",
       [](const Handles& h) { return outcome(one(*h.velmor, kFirstEffectiveSaleRecord, "S1")); },
       "id 3"},
      {"no effective",
       [](const Handles& h) { return outcome(one(*h.velmor, kFirstEffectiveSaleRecord, "S2")); },
       "not found"},
      // Orders: two rows with O1 (20, 21).
      {"order", [](const Handles& h) { return outcome(one(*h.analysis, kOrderOfCode, "O1")); },
       "id 20"},
      {"no order", [](const Handles& h) { return outcome(one(*h.analysis, kOrderOfCode, "O0")); },
       "not found"},
      // Contracts of C1: 31, 30 (inserted in that order): the lowest id.
      {"contract",
       [](const Handles& h) { return outcome(one(*h.analysis, kContractOfOrder, "C1")); }, "id 30"},
      {"no contract",
       [](const Handles& h) { return outcome(one(*h.analysis, kContractOfOrder, "C0")); },
       "not found"},
      // Users: two rows with U1 (60, 61).
      {"user", [](const Handles& h) { return outcome(one(*h.subject, kUserOfUserid, "U1")); },
       "id 60"},
      {"no user", [](const Handles& h) { return outcome(one(*h.subject, kUserOfUserid, "U0")); },
       "not found"},
      // Returns of R1: 8 (state 2, earliest time), 9 (state 1, latest), 11 and 12 (state 1,
      // equal times); R2: only 13 (state 2).
      {"paid return",
       [](const Handles& h) { return outcome(one(*h.analysis, kFirstPaidReturn, "R1")); }, "id 11"},
      {"no paid return",
       [](const Handles& h) { return outcome(one(*h.analysis, kFirstPaidReturn, "R2")); },
       "not found"},
      {"return of any state",
       [](const Handles& h) { return outcome(one(*h.analysis, kReturnOfOrder, "R1")); }, "id 8"},
      {"only unpaid return",
       [](const Handles& h) { return outcome(one(*h.analysis, kReturnOfOrder, "R2")); }, "id 13"},
      {"no return",
       [](const Handles& h) { return outcome(one(*h.analysis, kReturnOfOrder, "R0")); },
       "not found"},
      // Payments: weixin T1 (40, 41), ali T2 (50, 51).
      {"weixin",
       [](const Handles& h) { return outcome(one(*h.analysis, kWeixinPayOfTradeNo, "T1")); },
       "id 40"},
      {"no weixin",
       [](const Handles& h) { return outcome(one(*h.analysis, kWeixinPayOfTradeNo, "T2")); },
       "not found"},
      {"ali", [](const Handles& h) { return outcome(one(*h.analysis, kAliPayOfTradeNo, "T2")); },
       "id 50"},
      {"no ali", [](const Handles& h) { return outcome(one(*h.analysis, kAliPayOfTradeNo, "T1")); },
       "not found"},
  };
  return cases;
}

// The databases are made once for the suite and shared by its tests, so rows a test leaves behind
// are seen by those that run after it. Such rows must not change the answers of singleRowCases.
// The captured statement lines, by contrast, belong to one test.
class Lookups : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sources_ = new ScratchSources("ao_it_lk", AO_SOURCE_DIR);
    const MysqlDB& analysis = sources_->analysis.db();
    const MysqlDB& velmor = sources_->velmor.db();
    const MysqlDB& subject = sources_->subject.db();

    // The states make three lookups of S1 give three different rows: the earliest is 1, the latest
    // is 4, and the first that is neither 2 nor -2 is 3. S2 has rows, but none that the last of
    // these accepts.
    execOk(velmor,
           "INSERT INTO order_sale_record (id, ordercode, state) VALUES "
           "(1,'S1',2),(2,'S1',-2),(3,'S1',-1),(4,'S1',1),(5,'S2',2),(6,'S2',-2)");
    // The higher id goes in first, so that the order of insertion and the order of ids disagree
    // and the answer shows which one decides.
    execOk(analysis, "INSERT INTO dataexport_order (id, order_code) VALUES (21,'O1'),(20,'O1')");
    execOk(
        analysis,
        "INSERT INTO dwd_f_account_order (id, order_code, order_status) VALUES (5,'D1','已完成')");
    // The same code as in the plain table but another status, so that the status read back tells
    // which of the two tables was asked.
    execOk(analysis,
           "INSERT INTO dwd_f_account_order_test (id, order_code, order_status) "
           "VALUES (7,'D1','未完成')");
    execOk(analysis, "INSERT INTO contract (id, order_code) VALUES (31,'C1'),(30,'C1')");
    // Each wrong rule would pick another row of R1: ignoring the state gives 8, which has the
    // earliest time; ordering by id alone gives 9, the lowest id in state 1. Rows 11 and 12 share
    // the earliest time in state 1, and the id settles it for 11.
    execOk(analysis,
           "INSERT INTO return_money_record (id, order_code, state, return_time, return_money) "
           "VALUES (12,'R1',1,'2024-01-05 10:00:00',300),(9,'R1',1,'2024-02-01 00:00:00',100),"
           "(8,'R1',2,'2024-01-01 00:00:00',500),(11,'R1',1,'2024-01-05 10:00:00',200),"
           "(13,'R2',2,'2024-01-01 00:00:00',700)");
    // T1 exists only here and T2 only in ali_pay, so a lookup that read the other payment table
    // would turn a found row into a missing one and the reverse.
    execOk(analysis,
           "INSERT INTO weixin_pay (id, transaction_id, out_trade_no) "
           "VALUES (41,'wx-41','T1'),(40,'wx-40','T1')");
    execOk(analysis,
           "INSERT INTO ali_pay (id, transaction_id, out_trade_no) "
           "VALUES (51,'ali-51','T2'),(50,'ali-50','T2')");
    execOk(subject, "INSERT INTO dwd_f_userbase_baseinfo (id, userid) VALUES (61,'U1'),(60,'U1')");

    // The test servers load these tables at their start; a server started before the file
    // existed lacks them, and creating them again is harmless.
    MysqlDB fixedSubject;
    ASSERT_TRUE(fixedSubject.open(testMysqlSettings("Velmor_subjectdb")).ok());
    loadMysqlDdl(fixedSubject, AO_SOURCE_DIR, "subject_sources.sql");
    // The statements below name Velmor_subjectdb in full, so this handle's own current database
    // does not matter to them.
    const MysqlDB& server = sources_->subject.server();
    // Two mappings, but only user "a" gets a user row below. Position kMappedToNobody therefore
    // leads to a user id that has no registration time.
    execOk(server,
           "INSERT INTO Velmor_subjectdb.dwd_f_userbase_id_mapping (userid, position_id) "
           "VALUES (?,?),(?,?)",
           {kUserPrefix + "a", kMappedToUser, kUserPrefix + "b", kMappedToNobody});
    execOk(server,
           "INSERT INTO Velmor_subjectdb.dwd_f_userbase_baseinfo (userid, l_registedate) "
           "VALUES (?,'2020-05-06 07:08:09')",
           {kUserPrefix + "a"});
  }

  static void TearDownTestSuite() {
    // The shared rows have to go before sources_ is deleted, since the handle that deletes them
    // belongs to it. Dropping the scratch databases would not remove rows kept in
    // Velmor_subjectdb.
    const MysqlDB& server = sources_->subject.server();
    // BETWEEN includes both ends, so this covers the ten ids of this process and none of its
    // neighbours'.
    EXPECT_TRUE(server
                    .exec("DELETE FROM Velmor_subjectdb.dwd_f_userbase_id_mapping WHERE "
                          "position_id BETWEEN ? AND ?",
                          {kPositionBase, kPositionBase + 9})
                    .ok());
    // User "b" never had a row here. Naming it does no harm, as a DELETE that matches nothing
    // still succeeds.
    EXPECT_TRUE(
        server
            .exec("DELETE FROM Velmor_subjectdb.dwd_f_userbase_baseinfo WHERE userid IN (?,?)",
                  {kUserPrefix + "a", kUserPrefix + "b"})
            .ok());
    delete sources_;
  }

  static ScratchSources* sources_;

  // The test's own databases.
  static Handles handles() {
    // The order follows the members of Handles: analysis, velmor, subject. All three have the same
    // type, so a swap would compile and show only as failing lookups.
    return {&sources_->analysis.db(), &sources_->velmor.db(), &sources_->subject.db()};
  }

  // The statement log goes here, not to standard output: the failures and the lookups that
  // find nothing would fill it.
  void SetUp() override {
    // The sink holds a pointer to this test object, so it must be taken off before the object
    // goes. The line is copied because the view is only known to be valid during the call.
    setStatementLogSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  void TearDown() override { setStatementLogSinkForTest(nullptr); }

  std::vector<std::string> takeStatementLines() {
    std::lock_guard lock(mutex_);
    // Takes the lines and leaves the list empty, so that the next call returns only what was
    // logged in between.
    return std::exchange(lines_, {});
  }

 private:
  // Guards lines_, both where the sink appends and where a test takes the lines.
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

ScratchSources* Lookups::sources_ = nullptr;

TEST_F(Lookups, PickTheStatedRow) {
  for (const Case& c : singleRowCases()) EXPECT_EQ(c.run(handles()), c.want) << c.name;
}

TEST_F(Lookups, ReturnsOfOrderGivesEveryState) {
  const Handles h = handles();
  Result<std::vector<ReturnMoneyRecord>> returns = every(*h.analysis, kReturnsOfOrder, "R1");
  ASSERT_TRUE(returns.ok()) << returns.error();
  std::vector<int64_t> ids;
  for (const ReturnMoneyRecord& r : *returns) ids.push_back(r.ID);
  // This lookup's statement has no ORDER BY, so the server may return the rows in any order; only
  // the set of ids is compared.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int64_t>{8, 9, 11, 12}));

  Result<std::vector<ReturnMoneyRecord>> none = every(*h.analysis, kReturnsOfOrder, "R0");
  // For a lookup of many rows, finding none is a success with an empty list, not an error.
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
}

TEST_F(Lookups, OrderDetailReadsTheRunsTableSet) {
  const Handles h = handles();
  for (MysqlTableSet tables : {MysqlTableSet::kPlain, MysqlTableSet::kTest}) {
    // The spec stays the same and only the table name changes with the set, so one code gives two
    // different rows.
    Lookup<DwdFAccountOrder> detail =
        singleFirst(*h.analysis, kOrderDetailOfCode, DwdFAccountOrder::TableName(tables), "D1");
    ASSERT_TRUE(detail.ok()) << detail.error();
    ASSERT_TRUE(detail->has_value());
    EXPECT_EQ((*detail)->OrderStatus, tables == MysqlTableSet::kTest ? "未完成" : "已完成");
  }
}

TEST_F(Lookups, EnterpriseRegisterTimeThroughTheMapping) {
  const Handles h = handles();
  Lookup<RegistrationTimeRow> mapped =
      enterpriseRegisterTime(*h.subject, std::to_string(kMappedToUser));
  ASSERT_TRUE(mapped.ok()) << mapped.error();
  ASSERT_TRUE(mapped->has_value());
  EXPECT_EQ((*mapped)->PositionId, kMappedToUser);
  // The column holds a date and time without a zone, and the lookup reads it as local wall-clock
  // time. The wanted value is built the same way, so the test does not depend on the machine's
  // time zone.
  EXPECT_EQ((*mapped)->LRegistedate, instantFromLocalWallClock({2020, 5, 6, 7, 8, 9, 0}));

  // A mapping without its user row: a row, but no time.
  Lookup<RegistrationTimeRow> orphan =
      enterpriseRegisterTime(*h.subject, std::to_string(kMappedToNobody));
  ASSERT_TRUE(orphan.ok()) << orphan.error();
  ASSERT_TRUE(orphan->has_value());
  EXPECT_EQ((*orphan)->PositionId, kMappedToNobody);
  // The LEFT JOIN keeps the mapping row and fills the user's columns with NULL. Callers therefore
  // have to tell this case, a row without a time, from the next one, no row at all.
  EXPECT_FALSE((*orphan)->LRegistedate.has_value());

  Lookup<RegistrationTimeRow> unmapped =
      enterpriseRegisterTime(*h.subject, std::to_string(kUnmapped));
  ASSERT_TRUE(unmapped.ok()) << unmapped.error();
  EXPECT_FALSE(unmapped->has_value());
}

TEST_F(Lookups, FailuresAreErrorsNotMissingRows) {
  {
    SCOPED_TRACE("handles never opened");
    const MysqlDB never;
    const Handles h{&never, &never, &never};
    // Also run for the cases that want "not found": a database that cannot be asked must not look
    // like one that has no such row.
    for (const Case& c : singleRowCases()) EXPECT_EQ(c.run(h), "error") << c.name;
    EXPECT_FALSE(every(*h.analysis, kReturnsOfOrder, "R1").ok());
    EXPECT_FALSE(singleFirst(*h.analysis, kOrderDetailOfCode,
                             DwdFAccountOrder::TableName(MysqlTableSet::kPlain), "D1")
                     .ok());
    EXPECT_FALSE(enterpriseRegisterTime(*h.subject, std::to_string(kMappedToUser)).ok());
  }
  {
    SCOPED_TRACE("databases without the tables");
    // Connected handles in the wrong places: the subject database stands in for analysis and
    // velmor, and velmor for subject, so the tables asked for are missing. The registration-time
    // lookup is left out here because its statement names its database itself and would still find
    // the table.
    const Handles h{&sources_->subject.db(), &sources_->subject.db(), &sources_->velmor.db()};
    for (const Case& c : singleRowCases()) EXPECT_EQ(c.run(h), "error") << c.name;
    EXPECT_FALSE(every(*h.analysis, kReturnsOfOrder, "R1").ok());
    EXPECT_FALSE(singleFirst(*h.analysis, kOrderDetailOfCode,
                             DwdFAccountOrder::TableName(MysqlTableSet::kPlain), "D1")
                     .ok());
  }
}

// Each lookup sends its own condition text, order and row limit, with the key bound.
TEST_F(Lookups, StatementTexts) {
  // The key is bound as text, so it appears in quotes in the logged statement although position_id
  // is a number.
  const std::string position = std::to_string(kMappedToUser);
  // Each entry pairs a lookup, whose second argument turns logging on, with the end its logged
  // line must have. Blanks count: the spacing around the equals sign is what separates the tight
  // sale record statements from the others, and two blanks stand before ORDER BY where no fixed
  // condition follows.
  const std::vector<std::pair<std::function<bool(const Handles&, bool)>, std::string>> cases = {
      {[](const Handles& h, bool logged) {
         return one(*h.velmor, kEarliestSaleRecord, "S1", logged).ok();
       },
       "FROM `order_sale_record` WHERE ordercode = 'S1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.velmor, kLatestSaleRecord, "S1", logged).ok();
       },
       "FROM `order_sale_record` WHERE ordercode = 'S1'  ORDER BY id desc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.velmor, kEarliestSaleRecordTightSql, "S1", logged).ok();
       },
       "FROM `order_sale_record` WHERE ordercode ='S1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.velmor, kLatestSaleRecordTightSql, "S1", logged).ok();
       },
       "FROM `order_sale_record` WHERE ordercode ='S1'  ORDER BY id desc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.velmor, kFirstEffectiveSaleRecord, "S1", logged).ok();
       },
       "FROM `order_sale_record` WHERE ordercode ='S1' AND state !=2 AND state !=-2  "
       "ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kOrderOfCode, "O1", logged).ok();
       },
       "FROM `dataexport_order` WHERE order_code ='O1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return singleFirst(*h.analysis, kOrderDetailOfCode,
                            DwdFAccountOrder::TableName(MysqlTableSet::kPlain), "D1", logged)
             .ok();
       },
       "FROM `dwd_f_account_order` WHERE order_code ='D1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kContractOfOrder, "C1", logged).ok();
       },
       "FROM `contract` WHERE order_code = 'C1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.subject, kUserOfUserid, "U1", logged).ok();
       },
       "FROM `dwd_f_userbase_baseinfo` WHERE userid = 'U1'  ORDER BY id asc LIMIT 1\n"},
      {[&](const Handles& h, bool logged) {
         // This statement has no LIMIT, unlike the other lookups of one row; the order by mapping
         // id and then user id settles which row comes first.
         return enterpriseRegisterTime(*h.subject, position, logged).ok();
       },
       " FROM Velmor_subjectdb.dwd_f_userbase_id_mapping AS m LEFT JOIN "
       "Velmor_subjectdb.dwd_f_userbase_baseinfo AS b ON m.userid = b.userid "
       "WHERE m.position_id = '" +
           position + "' ORDER BY m.id, b.id\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kFirstPaidReturn, "R1", logged).ok();
       },
       "FROM `return_money_record` WHERE order_code = 'R1' AND state = 1 "
       "ORDER BY return_time asc, id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         // The one lookup here with neither order nor limit, as it returns all the rows of the
         // order. Its text ends in a blank before the line break.
         return every(*h.analysis, kReturnsOfOrder, "R1", logged).ok();
       },
       "FROM `return_money_record` WHERE order_code = 'R1' \n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kReturnOfOrder, "R1", logged).ok();
       },
       "FROM `return_money_record` WHERE order_code ='R1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kWeixinPayOfTradeNo, "T1", logged).ok();
       },
       "FROM `weixin_pay` WHERE out_trade_no = 'T1'  ORDER BY id asc LIMIT 1\n"},
      {[](const Handles& h, bool logged) {
         return one(*h.analysis, kAliPayOfTradeNo, "T2", logged).ok();
       },
       "FROM `ali_pay` WHERE out_trade_no = 'T2'  ORDER BY id asc LIMIT 1\n"},
  };
  for (const auto& [run, fragment] : cases) {
    EXPECT_TRUE(run(handles(), false)) << fragment;  // logs nothing
    EXPECT_TRUE(run(handles(), true)) << fragment;
    const std::vector<std::string> lines = takeStatementLines();
    // Both runs came before the lines were taken, so exactly one line also proves that the run
    // without logging wrote nothing. The check is fatal because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << fragment;
    // Only the end is compared, which leaves the column list and whatever the log puts before the
    // statement out of the test.
    EXPECT_TRUE(lines[0].ends_with(fragment)) << lines[0] << "\nwanted the end: " << fragment;
  }
}

// The page and run-wide forms answer every key exactly as the single lookups do: ties broken the
// same way, keys matched as the server matches them (case, blanks at the end), rows without a
// key never found, and keys without rows; and every key asked was fetched.
TEST_F(Lookups, EveryFormAnswersAsTheSingleLookups) {
  const Handles h = handles();
  // Rows without a key, and rows whose state is NULL (in no lookup that asks for a state).
  execOk(*h.velmor,
         "INSERT INTO order_sale_record (id, ordercode, state) VALUES (90, NULL, 1), "
         "(91, 'S2', NULL)");
  // These rows stay for later tests. They change no answer there: row 91 has a higher id than R2's
  // row 13, and a NULL state satisfies neither state = 1 nor state != 2.
  execOk(*h.analysis,
         "INSERT INTO return_money_record (id, order_code, state) VALUES (90, NULL, 1), "
         "(91, 'R2', NULL)");
  // One list serves all the lookups, so for each of them most keys belong to other tables and must
  // find nothing. The variants in case and trailing blanks, and the empty key, have to match
  // whatever the server matches.
  const std::vector<std::string> codes = {"S1", "s1",  "S1 ", "S2", "S0", "O1", "o1", "C1",
                                          "R1", "r1 ", "R2",  "D1", "T1", "T2", "",   "U1"};
  const std::string position = std::to_string(kMappedToUser);
  // The key ending in ".0" is a different text for the same number. Since position_id is numeric,
  // a form that matched keys as plain text could miss a row the server finds.
  const std::vector<std::string> positions = {position, std::to_string(kMappedToNobody),
                                              std::to_string(kUnmapped), position + ".0", ""};
  // The test table set, so D1 must come from the table holding id 7 and not the plain one holding
  // id 5. A form that ignored the run's table name would differ from the single statement.
  const std::string orderDetails = DwdFAccountOrder::TableName(MysqlTableSet::kTest);
  const DatabaseHandles db{h.analysis, h.velmor, h.subject, nullptr};

  for (LookupForm form : {LookupForm::kPage, LookupForm::kRunWide}) {
    SCOPED_TRACE(form == LookupForm::kPage ? "page" : "run-wide");
    // A new run for each form, so that nothing loaded for one can answer for the other.
    RunLookups run(db, orderDetails, form);
    PageLookups page(run);
    // The ids of each key's rows, first row first, by the single statement and by the form.
    const auto same = [&]<class Record>(const LookupSpec<Record>& spec) {
      const MysqlDB& source = sourceDb(db, spec.db);
      // The whole list is fetched before any key is asked. A key missing from the fetch would be
      // answered by a single statement, which the count at the end would show.
      page.fetch(spec, codes);
      for (const std::string& key : codes) {
        // Comparing the first row's id checks how ties are broken: for R1 under kFirstPaidReturn
        // both sides must say 11, not 12.
        EXPECT_EQ(outcome(page.first(spec, key)),
                  outcome(singleFirst(source, spec, run.tableOf(spec), key)))
            << spec.name << " '" << key << "'";
        const Result<std::vector<Record>> all = page.all(spec, key);
        const Result<std::vector<Record>> single = singleAll(source, spec, run.tableOf(spec), key);
        // A fatal failure leaves only this lambda, so the remaining lookups are still compared.
        ASSERT_TRUE(all.ok() && single.ok());
        std::vector<int64_t> ids;
        std::vector<int64_t> singleIds;
        for (const Record& r : *all) ids.push_back(r.ID);
        for (const Record& r : *single) singleIds.push_back(r.ID);
        // Both lists are sorted because a statement without ORDER BY promises no order; the order
        // of the first row has been checked above.
        std::sort(singleIds.begin(), singleIds.end());
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, singleIds) << spec.name << " '" << key << "'";
      }
    };
    same(kEarliestSaleRecord);
    same(kLatestSaleRecordTightSql);
    same(kFirstEffectiveSaleRecord);
    same(kOrderOfCode);
    same(kOrderDetailOfCode);
    same(kContractOfOrder);
    same(kFirstPaidReturn);
    same(kReturnOfOrder);
    same(kReturnsOfOrder);
    same(kWeixinPayOfTradeNo);
    same(kAliPayOfTradeNo);
    same(kUserOfUserid);

    // The registration time's rows carry no id: compared by what they hold.
    page.fetchRegistrationTimes(positions);
    for (const std::string& key : positions) {
      const Lookup<RegistrationTimeRow> single = enterpriseRegisterTime(*h.subject, key);
      const Lookup<RegistrationTimeRow> paged = page.enterpriseRegisterTime(key);
      ASSERT_TRUE(single.ok() && paged.ok()) << key;
      // Fatal, because the rows are read only when both sides have one; after this check, looking
      // at one side is enough.
      ASSERT_EQ(paged->has_value(), single->has_value()) << key;
      if (paged->has_value()) {
        EXPECT_EQ((*paged)->PositionId, (*single)->PositionId) << key;
        EXPECT_EQ((*paged)->LRegistedate, (*single)->LRegistedate) << key;
      }
    }
    // Without this the test could pass for the wrong reason: lookups that fell back to single
    // statements would be compared with themselves.
    EXPECT_EQ(page.singleLookups(), 0);
    EXPECT_EQ(page.failures(), 0);
    if (form == LookupForm::kRunWide) {
      // The two rows are contracts 30 and 31, the whole table, although C1 is the only key asked
      // that has any.
      EXPECT_NE(run.summary().find("contract.order_code=run-wide rows=2"), std::string::npos)
          << run.summary();
    }
  }
}

// A key not stored in a lookup's table takes its comparison form from another table loaded for
// the run only when that table's key compares under the same collation: 'c1', stored in sale
// records compared byte by byte, still finds the contracts of 'C1' compared without case.
TEST_F(Lookups, FormsLearntFromAnotherTableOnlyUnderItsCollation) {
  const Handles h = handles();
  // From here on 'c1' and 'C1' are different keys in the sale records, while the contracts' column
  // keeps its own collation.
  execOk(*h.velmor,
         "ALTER TABLE order_sale_record MODIFY ordercode VARCHAR(100) CHARACTER SET utf8mb4 "
         "COLLATE utf8mb4_nopad_bin");
  execOk(*h.velmor, "INSERT INTO order_sale_record (id, ordercode, state) VALUES (95, 'c1', 1)");
  const DatabaseHandles db{h.analysis, h.velmor, h.subject, nullptr};
  RunLookups run(db, DwdFAccountOrder::TableName(MysqlTableSet::kTest), LookupForm::kRunWide);
  PageLookups page(run);
  // The sale records are fetched first, so that 'c1' is already known from a loaded table when the
  // contracts are asked. The contracts store only 'C1', so taking over the byte-wise form of 'c1'
  // would find nothing there.
  page.fetch(kEarliestSaleRecord, {"c1"});
  page.fetch(kContractOfOrder, {"c1"});
  EXPECT_EQ(outcome(page.first(kEarliestSaleRecord, "c1")), "id 95");
  // Both contracts match without regard to case, and the lower id of 30 and 31 is the answer.
  EXPECT_EQ(outcome(page.first(kContractOfOrder, "c1")), "id 30");
  EXPECT_EQ(page.singleLookups(), 0);
  EXPECT_NE(run.summary().find("order_sale_record.ordercode=run-wide"), std::string::npos)
      << run.summary();
  // The suite's tests share these tables, so the row and the collation are put back. The checks
  // above are not fatal, so this is reached even when one of them fails.
  execOk(*h.velmor, "DELETE FROM order_sale_record WHERE id = 95");
  execOk(*h.velmor,
         "ALTER TABLE order_sale_record MODIFY ordercode VARCHAR(100) CHARACTER SET utf8mb4 "
         "COLLATE utf8mb4_general_ci");
}

}  // namespace
}  // namespace ao
