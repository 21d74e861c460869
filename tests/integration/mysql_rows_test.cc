// Rows in and out of the local MariaDB: every field type, NULLs, awkward texts, zero dates,
// local times, list parameters, lookups that find nothing, multi-row inserts, and the
// statement log.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "db/mysql/mysql_statement_log.h"
#include "db/mysql/mysql_time.h"
#include "support/mysql_test_db.h"

namespace ao {

// A record with every field type that records use.
struct Sample {
  // The defaults matter: a NULL column reads back as exactly these values, so a row holding
  // nothing but an id equals Sample{.ID = 1}.
  int64_t ID = 0;
  std::string Name{};
  int64_t Amount = 0;
  uint64_t Big = 0;
  OptInstant At{};
  std::string Raw{};
  // Its column is a plain DATETIME without a fraction, unlike that of At, so values written here
  // must be whole seconds to read back equal.
  OptInstant ZeroAt{};

  // Compares all seven fields, so one EXPECT_EQ on a record checks every mapped column at once.
  bool operator==(const Sample&) const = default;
};

// Ties column names to members for the templated calls. The order here is the order of the select
// list, which the statement log tests compare as text. The table's extra column is left out on
// purpose, so it never reaches a record.
template <>
struct RecordSchema<Sample> {
  static constexpr auto columns =
      std::tuple{Column{"id", &Sample::ID},         Column{"name", &Sample::Name},
                 Column{"amount", &Sample::Amount}, Column{"big", &Sample::Big},
                 Column{"at", &Sample::At},         Column{"raw", &Sample::Raw},
                 Column{"zero_at", &Sample::ZeroAt}};
};

namespace {

using namespace std::chrono;
using namespace std::string_literals;

// Builds an instant from UTC parts, while the database holds Beijing wall-clock times eight hours
// ahead: at(2024, 4, 30, 18, 0, 0) stands for the stored text 2024-05-01 02:00:00.
Instant at(int y, int mo, int d, int h, int mi, int s, int us = 0) {
  return Instant(sys_days(year(y) / mo / d)) + hours(h) + minutes(mi) + seconds(s) +
         microseconds(us);
}

// One scratch database and table serve the whole suite; each test starts with the table emptied
// and with a statement log sink of its own.
class MysqlRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Wall-clock times in the database are Beijing times in this test program.
    setenv("TZ", "Asia/Shanghai", 1);
    // The C library takes up the changed TZ here, before the database is opened and any time is
    // converted.
    tzset();
    scratch_ = new test::ScratchMysqlDatabase("ao_it_rows");
    db_ = &scratch_->db();
    // Every column but the key allows NULL, and the key numbers itself, so tests can insert just
    // the columns they are about. A test that inserts without a column list must also give a value
    // for extra.
    ASSERT_TRUE(db_->exec("CREATE TABLE sample (id BIGINT AUTO_INCREMENT PRIMARY KEY, "
                          "name VARCHAR(64) NULL, amount BIGINT NULL, big BIGINT UNSIGNED NULL, "
                          "at DATETIME(6) NULL, raw VARBINARY(64) NULL, zero_at DATETIME NULL, "
                          "extra INT NULL)")
                    .ok());
  }
  // db_ points into the scratch database and must not be used after this.
  static void TearDownTestSuite() { delete scratch_; }

  void SetUp() override {
    // Runs before the sink is set, so this statement cannot turn up among a test's lines.
    ASSERT_TRUE(db_->exec("TRUNCATE TABLE sample").ok());
    // The view is copied into a string under the lock. The sink holds this fixture's address, so
    // TearDown has to take it out before the fixture is destroyed.
    setStatementLogSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      statementLines_.emplace_back(line);
    });
  }
  void TearDown() override { setStatementLogSinkForTest(nullptr); }

  std::vector<std::string> takeStatementLines() {
    std::lock_guard lock(mutex_);
    // Leaves the list empty, so a call returns just the lines logged since the previous one. Tests
    // call it after their setup statements to drop what those logged.
    return std::exchange(statementLines_, {});
  }

  static test::ScratchMysqlDatabase* scratch_;
  static const MysqlDB* db_;
  std::mutex mutex_;
  std::vector<std::string> statementLines_;
};

test::ScratchMysqlDatabase* MysqlRows::scratch_ = nullptr;
const MysqlDB* MysqlRows::db_ = nullptr;

TEST_F(MysqlRows, NullColumnsGiveZeroValues) {
  ASSERT_TRUE(db_->exec("INSERT INTO sample (id) VALUES (1)").ok());
  Result<std::optional<Sample>> first = db_->first<Sample>({.table = "sample"});
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_EQ(**first, Sample{.ID = 1});

  // NULL also clears a field that held something.
  Result<RowSet> rows = db_->selectRows<Sample>({.table = "sample"});
  ASSERT_TRUE(rows.ok());
  Sample filled{.ID = 9,
                .Name = "x",
                .Amount = 5,
                .Big = 6,
                .At = at(2024, 1, 1, 0, 0, 0),
                .Raw = "y",
                .ZeroAt = at(2024, 1, 1, 0, 0, 0)};
  // Scanning into a filled record shows that NULL is written as a zero value instead of being
  // skipped; otherwise the old name and amounts would remain.
  ASSERT_TRUE(rows->scan(0, filled).ok());
  EXPECT_EQ(filled, Sample{.ID = 1});
}

TEST_F(MysqlRows, EveryColumnReadsIntact) {
  // The s suffix keeps all eight bytes. Taken as a plain C string, the text would end at the NUL
  // and lose the final z. The first two bytes are not valid UTF-8, so the column has to pass
  // through as raw bytes.
  const std::string raw = "\xff\xfe'q\"\\\0z"s;
  // The five parameters fill id, name, amount, big and raw; both dates are literals in the SQL.
  // The nullptr stores NULL in big until the update below. The zero dates need a session SQL mode
  // that accepts them.
  ASSERT_TRUE(db_->exec("INSERT INTO sample VALUES (?, ?, ?, ?, '2024-05-01 02:00:00.250000', ?, "
                        "'0000-00-00 00:00:00', 7), "
                        "(2, 'b', 0, 0, '2024-00-00 00:00:00', '', '2024-05-00 10:00:00', 0)",
                        {int64_t{1}, "it's \"订单\" \\ ok", int64_t{-42}, nullptr, raw})
                  .ok());
  // This is the largest unsigned 64-bit value, beyond the signed range, so it would not survive
  // being read as int64_t.
  ASSERT_TRUE(db_->exec("UPDATE sample SET big = 18446744073709551615 WHERE id = 1").ok());
  Result<std::vector<Sample>> rows = db_->find<Sample>({.table = "sample", .orderBy = "id"});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 2u);
  // The stored 02:00 on 1 May in Beijing is 18:00 UTC on 30 April, with the quarter second kept as
  // 250000 microseconds.
  EXPECT_EQ((*rows)[0], (Sample{.ID = 1,
                                .Name = "it's \"订单\" \\ ok",
                                .Amount = -42,
                                .Big = 18446744073709551615u,
                                .At = at(2024, 4, 30, 18, 0, 0, 250000),
                                .Raw = raw,
                                .ZeroAt = zeroDateInstant()}));
  // A date with a zero month or day is a zero date too.
  EXPECT_EQ((*rows)[1].At, zeroDateInstant());
  EXPECT_EQ((*rows)[1].ZeroAt, zeroDateInstant());
}

TEST_F(MysqlRows, MultiRowInsertReadsBackEqual) {
  // The rows cover a single microsecond, bytes that are not UTF-8, a zero date, the year 1, both
  // integer limits, and a text that would end the statement early if it were not escaped or bound.
  // Times left unset must come back unset.
  const std::vector<Sample> written = {
      {.Name = "a", .Amount = 1, .Big = 2, .At = at(2024, 4, 30, 18, 0, 0, 1), .Raw = "\x01\x80"},
      {.Name = "", .Amount = -1, .At = zeroDateInstant(), .ZeroAt = at(1, 1, 1, 0, 0, 0)},
      {.Name = "'; DROP TABLE sample; --", .Amount = INT64_MIN, .Big = UINT64_MAX},
  };
  // Without the id column the table numbers the rows itself, in the order the later read sorts by.
  Result<int64_t> inserted = db_->insert<Sample>("sample", written, columnsExcept<Sample>({"id"}));
  ASSERT_TRUE(inserted.ok()) << inserted.error();
  EXPECT_EQ(*inserted, 3);
  EXPECT_TRUE(takeStatementLines().empty());

  Result<std::vector<Sample>> read = db_->find<Sample>({.table = "sample", .orderBy = "id"});
  ASSERT_TRUE(read.ok()) << read.error();
  ASSERT_EQ(read->size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    Sample expected = written[i];
    // The id was given by the table, so it is taken over before the whole records are compared.
    expected.ID = (*read)[i].ID;
    EXPECT_EQ((*read)[i], expected) << "row " << i;
  }
  // An empty batch succeeds with 0 rows, whereas a column name the record lacks is an error and is
  // not skipped.
  EXPECT_EQ(db_->insert<Sample>("sample", std::vector<Sample>{}).value(), 0);
  EXPECT_FALSE(db_->insert<Sample>("sample", written, {"name", "nope"}).ok());
}

TEST_F(MysqlRows, ListParametersAndCounts) {
  ASSERT_TRUE(
      db_->exec("INSERT INTO sample (name, amount) VALUES ('业绩红冲', -1), ('销售撞单', 1), "
                "('补录销售信息', 2), ('业绩红冲', 1), ('other', 1)")
          .ok());
  struct Case {
    std::string where;
    Params params;
    int64_t count;
  };
  // Against the five rows: amounts 1 and -1 match four; the three names with those amounts match
  // three, since the row with amount 2 drops out; an empty list matches nothing yet is still valid
  // SQL. In the last case the question mark inside the quoted text is not a placeholder, so the
  // single parameter goes to amount and finds one row.
  const Case cases[] = {
      {"amount IN  ?", {ParamList{"1", "-1"}}, 4},
      {"name IN ? AND amount IN ? ",
       {ParamList{"业绩红冲", "销售撞单", "补录销售信息"}, ParamList{int64_t{-1}, int64_t{1}}},
       3},
      {"amount IN ?", {ParamList{}}, 0},
      {"name = 'it''s ?' OR amount = ?", {int64_t{2}}, 1},
  };
  for (const Case& c : cases) {
    Result<int64_t> count = db_->count({.table = "sample", .where = c.where, .params = c.params});
    ASSERT_TRUE(count.ok()) << c.where << ": " << count.error();
    EXPECT_EQ(*count, c.count) << c.where;
    // The same condition goes through find as well, so counting and reading must agree on how
    // lists are expanded.
    Result<std::vector<Sample>> rows =
        db_->find<Sample>({.table = "sample", .where = c.where, .params = c.params});
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(static_cast<int64_t>(rows->size()), c.count) << c.where;
  }
}

TEST_F(MysqlRows, FirstTellsNotFoundFromFailure) {
  ASSERT_TRUE(db_->exec("INSERT INTO sample (id, name, amount) VALUES (1, 'a', 1), (2, 'a', 2), "
                        "(3, 'b', 3)")
                  .ok());
  takeStatementLines();

  // Ids 1 and 2 both match, so getting 2 shows that the ordering is applied before the first row
  // is taken.
  Result<std::optional<Sample>> latest = db_->first<Sample>(
      {.table = "sample", .where = "name = ?", .params = {"a"}, .orderBy = "id desc"});
  ASSERT_TRUE(latest.ok() && latest->has_value());
  EXPECT_EQ((*latest)->ID, 2);
  EXPECT_TRUE(takeStatementLines().empty()) << "a lookup that finds its row is quiet";

  Result<std::optional<Sample>> none =
      db_->first<Sample>({.table = "sample", .where = "name = ?", .params = {"it's"}});
  // Finding nothing is a success with an empty optional; callers must check both levels. It still
  // leaves one error line in the log, with the parameter written into the SQL and its quote
  // escaped.
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());
  std::vector<std::string> lines = takeStatementLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[mysql] error: record not found ")) << lines[0];
  EXPECT_TRUE(
      lines[0].ends_with(" rows:0 SELECT `id`,`name`,`amount`,`big`,`at`,`raw`,`zero_at` "
                         "FROM `sample` WHERE name = 'it\\'s' LIMIT 1\n"))
      << lines[0];

  // A statement the server refuses gives a failed result carrying the server's message, and the
  // same message is logged once.
  Result<std::optional<Sample>> missing = db_->first<Sample>({.table = "no_such_table"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("doesn't exist"), std::string::npos) << missing.error();
  lines = takeStatementLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("[mysql] error: ")) << lines[0];
  EXPECT_NE(lines[0].find("doesn't exist"), std::string::npos) << lines[0];
}

TEST_F(MysqlRows, LoggedStatementsShowValuesDurationAndRows) {
  ASSERT_TRUE(db_->exec("INSERT INTO sample (id, at) VALUES (1, '2024-05-01 01:00:00'), "
                        "(2, '2024-05-01 01:30:00'), (3, '2024-05-01 03:00:00')")
                  .ok());
  takeStatementLines();
  // Two rows lie before 02:00, so an offset of 100 is past the end. With logged set, statements
  // that succeed are written to the log too.
  const Select page{.table = "sample",
                    .where = "at < ?",
                    .params = {"2024-05-01 02:00:00"},
                    .orderBy = "id desc",
                    .limit = 100,
                    .offset = 100,
                    .logged = true};
  // The count drops the order, limit and offset of the page, so one Select can serve both the
  // total and the page. Its line says rows:1 because the result is one row, whatever number it
  // holds.
  ASSERT_TRUE(db_->count(page).ok());
  ASSERT_TRUE(db_->selectRows<Sample>(page).ok());
  const std::vector<std::string> lines = takeStatementLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[mysql] ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(
      "ms rows:1 SELECT count(*) FROM `sample` WHERE at < '2024-05-01 02:00:00'\n"))
      << lines[0];
  EXPECT_TRUE(
      lines[1].ends_with("ms rows:0 SELECT `id`,`name`,`amount`,`big`,`at`,`raw`,`zero_at` "
                         "FROM `sample` WHERE at < '2024-05-01 02:00:00' ORDER BY id desc "
                         "LIMIT 100 OFFSET 100\n"))
      << lines[1];
  // Confirms the total of 2, which the log line above does not show.
  EXPECT_EQ(
      db_->count({.table = "sample", .where = "at < ?", .params = {"2024-05-01 02:00:00"}}).value(),
      2);
}

TEST_F(MysqlRows, RawQueriesMapColumnsByName) {
  ASSERT_TRUE(db_->exec("INSERT INTO sample (id, name, amount, extra) VALUES (5, 'n', 3, 9)").ok());
  // Columns in another order, one the record lacks, one it has twice in other case.
  Result<std::vector<Sample>> rows = db_->raw<Sample>(
      "SELECT extra, AMOUNT, s.name, s.id FROM sample s WHERE s.id = ?", {int64_t{5}});
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 1u);
  // extra has no field and is ignored, AMOUNT finds its field despite the case, and fields without
  // a column keep their defaults.
  EXPECT_EQ((*rows)[0], (Sample{.ID = 5, .Name = "n", .Amount = 3}));

  // A column that does not convert fails the row, yet the other fields are read.
  Result<RowSet> bad = db_->query("SELECT 'abc' AS amount, 'kept' AS name, NOW() AS big");
  // The query itself succeeds, because values are converted when a row is scanned.
  ASSERT_TRUE(bad.ok());
  Sample partial;
  Status status = bad->scan(0, partial);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.error().find("amount"), std::string::npos) << status.error();
  // name comes after the failing amount, so the scan must go on past the error. A caller that
  // ignores the status would hold a partly filled record.
  EXPECT_EQ(partial.Name, "kept");
  // raw is stricter than scan: one value that does not convert fails the whole call.
  EXPECT_FALSE(db_->raw<Sample>("SELECT 'abc' AS amount").ok());
}

TEST_F(MysqlRows, ExecReportsAffectedRows) {
  ASSERT_TRUE(db_->exec("INSERT INTO sample (id) VALUES (1), (2), (3)").ok());
  // The list takes up one placeholder but stands for two ids, so two of the three rows change from
  // NULL to 4.
  Result<int64_t> updated = db_->exec("UPDATE sample SET amount = ? WHERE id IN ?",
                                      {int64_t{4}, ParamList{int64_t{1}, int64_t{3}}});
  ASSERT_TRUE(updated.ok()) << updated.error();
  EXPECT_EQ(*updated, 2);
  // A table name cannot be bound as a parameter, so it is quoted and joined into the text.
  ASSERT_TRUE(db_->exec("TRUNCATE TABLE " + quoteIdentifier("sample")).ok());
  EXPECT_EQ(db_->count({.table = "sample"}).value(), 0);
}

}  // namespace
}  // namespace ao
