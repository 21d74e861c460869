// The records' column lists against the table definitions in sql/, the twins against the
// ClickHouse tables, and the table names of the plain and the test set of MySQL tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "records/columns.h"
#include "records/detail_kind.h"
#include "records/detail_records.h"
#include "records/source_records.h"

namespace ao {
namespace {

// The common ground on which C++ field types and SQL column types are compared; both sides are
// mapped to it separately.
enum class Kind { kInt, kUint, kText, kTime, kUnknown };

// Comparisons go through these words so that a failed expectation prints them instead of a raw
// enum value. The switch has no default, which lets a compiler warn when a new enumerator is not
// handled.
std::string kindName(Kind kind) {
  switch (kind) {
    case Kind::kInt:
      return "integer";
    case Kind::kUint:
      return "unsigned integer";
    case Kind::kText:
      return "text";
    case Kind::kTime:
      return "time";
    case Kind::kUnknown:
      break;
  }
  return "unknown";
}

template <class T>
constexpr Kind kindOf() {
  // The types must match exactly, with no conversions: a narrower integer ends as kUnknown and
  // then fails against a known column type.
  if constexpr (std::is_same_v<T, int64_t>) return Kind::kInt;
  if constexpr (std::is_same_v<T, uint64_t>) return Kind::kUint;
  if constexpr (std::is_same_v<T, std::string>) return Kind::kText;
  if constexpr (std::is_same_v<T, OptInstant>) return Kind::kTime;
  return Kind::kUnknown;
}

// ---- A reader for our own DDL layout: one column per line, keys after the columns. ----

struct DdlColumn {
  std::string name;
  Kind kind = Kind::kUnknown;
  bool nullable = true;
  bool targetFills = false;  // a DEFAULT or AUTO_INCREMENT: an insert may leave it out
};

using DdlTables = std::map<std::string, std::vector<DdlColumn>>;

// Returns the next name in backticks at or after the given position and moves that position past
// the closing one, so a second call on the same line reads the second name. When there is none, it
// returns an empty text and leaves the position alone.
std::string backquoted(std::string_view line, std::size_t& from) {
  std::size_t open = line.find('`', from);
  std::size_t close = line.find('`', open + 1);
  // Both results must be tested: without an opening backtick, open + 1 wraps round to 0, and the
  // second search can then find a backtick of an earlier name.
  if (open == std::string_view::npos || close == std::string_view::npos) return "";
  from = close + 1;
  return std::string(line.substr(open + 1, close - open - 1));
}

// Matching is exact and case-sensitive, with only the length of a VARCHAR left open. A ClickHouse
// DateTime counts as a time only inside Nullable, so a time column that cannot hold NULL fails as
// an unknown kind.
Kind ddlKind(std::string_view type) {
  if (type == "BIGINT" || type == "Int64") return Kind::kInt;
  if (type == "BIGINT UNSIGNED" || type == "UInt64") return Kind::kUint;
  if (type.starts_with("VARCHAR(") || type == "TEXT" || type == "String") return Kind::kText;
  if (type == "DATETIME" || type == "Nullable(DateTime)") return Kind::kTime;
  return Kind::kUnknown;
}

// Takes one column line apart. For "  `id` BIGINT UNSIGNED NOT NULL AUTO_INCREMENT," the name is
// id, the type word BIGINT is extended by UNSIGNED, the column is not nullable and the target
// fills it.
DdlColumn parseColumn(std::string_view line) {
  DdlColumn column;
  std::size_t pos = 0;
  column.name = backquoted(line, pos);
  std::string_view rest = line.substr(pos);
  // The search gives npos when nothing but spaces is left, and removing more than the view holds
  // is undefined, hence the bound.
  rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
  // The comma ends the type too, for a column line with nothing after its type.
  std::string type(rest.substr(0, rest.find_first_of(" ,")));
  if (rest.substr(type.size()).starts_with(" UNSIGNED")) type += " UNSIGNED";
  column.kind = ddlKind(type);
  // ClickHouse states nullability in the type, so a column without these words is marked nullable
  // here whatever its type; for its times, the mapping of the type makes the check.
  column.nullable = rest.find("NOT NULL") == std::string_view::npos;
  column.targetFills = rest.find(" DEFAULT ") != std::string_view::npos ||
                       rest.find(" AUTO_INCREMENT") != std::string_view::npos;
  return column;
}

// Reads the file line by line with one piece of state, the table whose columns are being
// collected. A CREATE TABLE line opens it, a line starting with a closing bracket ends it, and
// lines outside a table are skipped.
DdlTables parseDdl(const std::string& relativePath) {
  std::ifstream in(std::string(AO_SOURCE_DIR) + "/sql/" + relativePath);
  // This cannot be an ASSERT, which returns without a value and so needs a void function. A file
  // that fails to open gives an empty map, and the callers' lookups then fail as well.
  EXPECT_TRUE(in.is_open()) << relativePath;
  DdlTables tables;
  std::vector<DdlColumn>* current = nullptr;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view view = line;
    if (view.starts_with("CREATE TABLE")) {
      std::size_t pos = 0;
      std::string name = backquoted(view, pos);
      if (view.find(" LIKE ") != std::string_view::npos) {
        // The position now stands behind the new table's name, so this call reads the name after
        // LIKE. The columns are copied at once, so the model table must come earlier in the same
        // file; otherwise the copy is empty.
        tables[name] = tables[backquoted(view, pos)];
      } else {
        // The pointer stays valid while more tables are added, because a std::map does not move
        // its elements.
        current = &tables[name];
      }
    } else if (view.starts_with(")")) {
      current = nullptr;
    } else if (current != nullptr && view.starts_with("  `")) {
      current->push_back(parseColumn(view));
    }
  }
  return tables;
}

// ---- The records' side. ----

struct RecordColumn {
  std::string name;
  Kind kind;
};

// Turns a record's compile-time column tuple into a run-time list. The fold over the comma
// operator runs left to right, so the list keeps the schema's order, which the comparison by index
// relies on.
template <class R>
std::vector<RecordColumn> recordColumns() {
  std::vector<RecordColumn> out;
  std::apply(
      [&](const auto&... column) {
        (out.push_back(
             {std::string(column.name),
              kindOf<std::remove_cvref_t<decltype(std::declval<R&>().*(column.member))>>()}),
         ...);
      },
      RecordSchema<R>::columns);
  return out;
}

// Same names, same order, same kind of type; every time column takes NULL.
template <class R>
void expectTableMatches(const DdlTables& tables, const std::string& table) {
  SCOPED_TRACE("table " + table);
  auto found = tables.find(table);
  // A failed ASSERT leaves only this helper, so the caller goes on to its next table.
  ASSERT_NE(found, tables.end()) << "no definition of " << table;
  const std::vector<DdlColumn>& ddl = found->second;
  std::vector<RecordColumn> record = recordColumns<R>();
  // The sizes have to agree before the loop, since it uses one index for both lists.
  ASSERT_EQ(record.size(), ddl.size());
  for (std::size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(record[i].name, ddl[i].name) << "column " << i + 1;
    EXPECT_EQ(kindName(record[i].kind), kindName(ddl[i].kind)) << record[i].name;
    // An absent time is written as NULL, so a time column that refuses NULL would reject the row.
    if (record[i].kind == Kind::kTime) {
      EXPECT_TRUE(ddl[i].nullable) << record[i].name;
    }
  }
}

// The columns an insert of the kind leaves out must be filled by the table itself.
template <class Detail>
void expectTargetFillsOmitted(const DdlTables& tables, const std::string& table) {
  SCOPED_TRACE("table " + table);
  auto found = tables.find(table);
  ASSERT_NE(found, tables.end());
  for (std::string_view omitted : DetailKind<Detail>::omittedColumns) {
    // This stays false when the table has no such column, so a misspelled name in the omitted list
    // fails just like a column without a default.
    bool filled = false;
    for (const DdlColumn& column : found->second) {
      if (column.name == omitted) filled = column.targetFills;
    }
    EXPECT_TRUE(filled) << omitted << " has no default";
  }
}

// ---- Tests. ----

TEST(RecordsDdl, SourceRecordsMatchTheirTables) {
  DdlTables analysis = parseDdl("mysql/analysis_sources.sql");
  expectTableMatches<DataexportOrder>(analysis, DataexportOrder::TableName());
  expectTableMatches<ReturnMoneyRecord>(analysis, ReturnMoneyRecord::TableName());
  expectTableMatches<RefundRecord>(analysis, RefundRecord::TableName());
  expectTableMatches<Contract>(analysis, Contract::TableName());
  expectTableMatches<AliPay>(analysis, AliPay::TableName());
  expectTableMatches<WeixinPay>(analysis, WeixinPay::TableName());
  // The count catches a table that is added to the file without a record checked against it.
  EXPECT_EQ(analysis.size(), 6u);

  DdlTables velmor = parseDdl("mysql/velmor_sources.sql");
  expectTableMatches<OrderSaleRecord>(velmor, OrderSaleRecord::TableName());

  DdlTables subject = parseDdl("mysql/subject_sources.sql");
  expectTableMatches<DwdFUserbaseBaseinfo>(subject, DwdFUserbaseBaseinfo::TableName());
}

TEST(RecordsDdl, RegistrationTimeRowMatchesTheJoinedColumns) {
  DdlTables subject = parseDdl("mysql/subject_sources.sql");
  // An unknown table or column gives kUnknown, which differs from the kinds of the row's fields
  // and so fails the comparison.
  auto kindIn = [&](const std::string& table, std::string_view name) {
    for (const DdlColumn& column : subject[table]) {
      if (column.name == name) return column.kind;
    }
    return Kind::kUnknown;
  };
  std::vector<RecordColumn> row = recordColumns<RegistrationTimeRow>();
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].name, "position_id");
  EXPECT_EQ(kindName(row[0].kind), kindName(kindIn("dwd_f_userbase_id_mapping", "position_id")));
  EXPECT_EQ(row[1].name, "l_registedate");
  EXPECT_EQ(kindName(row[1].kind), kindName(kindIn("dwd_f_userbase_baseinfo", "l_registedate")));
  // Both tables must keep the user ID in the same kind of type, because the row is joined over it.
  EXPECT_EQ(kindName(kindIn("dwd_f_userbase_id_mapping", "userid")),
            kindName(kindIn("dwd_f_userbase_baseinfo", "userid")));
}

TEST(RecordsMysqlTargets, DetailRecordsMatchPlainAndTestTables) {
  DdlTables targets = parseDdl("mysql/analysis_targets.sql");
  // Four detail tables, each in a plain and a test form.
  EXPECT_EQ(targets.size(), 8u);
  for (MysqlTableSet set : {MysqlTableSet::kPlain, MysqlTableSet::kTest}) {
    // The lambda takes no argument and gets the record type as an explicit template argument, so a
    // detail kind added to the shared list is checked here without a change to this test.
    forEachDetailKind([&]<class Detail>() {
      expectTableMatches<Detail>(targets, Detail::TableName(set));
      expectTargetFillsOmitted<Detail>(targets, Detail::TableName(set));
    });
  }
}

TEST(RecordsClickhouseTargets, TwinsMatchTheClickhouseTables) {
  DdlTables targets = parseDdl("clickhouse/targets.sql");
  EXPECT_EQ(targets.size(), 4u);
  expectTableMatches<DwdFOrder>(targets, DwdFOrder::TableName());
  expectTableMatches<DwdFOrderChange>(targets, DwdFOrderChange::TableName());
  expectTableMatches<DwdFReturn>(targets, DwdFReturn::TableName());
  expectTableMatches<DwdFReturnChange>(targets, DwdFReturnChange::TableName());
  // The list of omitted columns belongs to the detail record, but the table looked up is the
  // twin's: the ClickHouse table has to fill the same gaps as the MySQL one.
  expectTargetFillsOmitted<DwdFAccountOrder>(targets, DwdFOrder::TableName());
  expectTargetFillsOmitted<DwdFAccountOrderChange>(targets, DwdFOrderChange::TableName());
  expectTargetFillsOmitted<DwdFAccountReturn>(targets, DwdFReturn::TableName());
  expectTargetFillsOmitted<DwdFAccountReturnChange>(targets, DwdFReturnChange::TableName());
}

TEST(RecordsTableName, MysqlNamesFollowTheTableSetClickhouseNamesDoNot) {
  struct Case {
    std::string (*tableName)(MysqlTableSet);
    const char* plain;
    const char* test;
  };
  // The names are written out instead of derived, so a change to the suffix rule or to a base name
  // shows up here.
  const Case cases[] = {
      {&DwdFAccountOrder::TableName, "dwd_f_account_order", "dwd_f_account_order_test"},
      {&DwdFAccountOrderChange::TableName, "dwd_f_account_order_change",
       "dwd_f_account_order_change_test"},
      {&DwdFAccountReturn::TableName, "dwd_f_account_return", "dwd_f_account_return_test"},
      {&DwdFAccountReturnChange::TableName, "dwd_f_account_return_change",
       "dwd_f_account_return_change_test"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.tableName(MysqlTableSet::kPlain), c.plain);
    EXPECT_EQ(c.tableName(MysqlTableSet::kTest), c.test);
  }
  EXPECT_EQ(DwdFOrder::TableName(), "dwd_f_order");
  // This name does not follow the pattern of the type's name, unlike the three around it.
  EXPECT_EQ(DwdFOrderChange::TableName(), "dwd_f_performance_change");
  EXPECT_EQ(DwdFReturn::TableName(), "dwd_f_return");
  EXPECT_EQ(DwdFReturnChange::TableName(), "dwd_f_return_change");
}

// ---- The column lists against the structs themselves. ----

template <class R>
class RecordLayout : public ::testing::Test {};

using AllRecords =
    ::testing::Types<DataexportOrder, OrderSaleRecord, ReturnMoneyRecord, RefundRecord, Contract,
                     DwdFUserbaseBaseinfo, AliPay, WeixinPay, RegistrationTimeRow, DwdFAccountOrder,
                     DwdFAccountOrderChange, DwdFAccountReturn, DwdFAccountReturnChange, DwdFOrder,
                     DwdFOrderChange, DwdFReturn, DwdFReturnChange>;
// Each typed test below runs once per type in the list; a new record is checked only after it is
// added there.
TYPED_TEST_SUITE(RecordLayout, AllRecords);

// Each field sits right after the previous one (the field types need no padding), so a column
// list whose offsets tile the struct names every field once, in declaration order.
TYPED_TEST(RecordLayout, ColumnListCoversEveryFieldInOrder) {
  TypeParam record;
  const char* base = reinterpret_cast<const char*>(&record);
  std::size_t expected = 0;
  forEachColumn(record, [&](std::string_view name, auto& field) {
    // The distance from the start of the object is the field's real position. With an 8-byte first
    // field, the second must be at 8; a swapped or forgotten field gives another number.
    std::size_t offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - base);
    EXPECT_EQ(offset, expected) << "column " << name << " is not the next field";
    // Continuing from the actual offset, not the expected one, makes a single gap fail once
    // instead of at every later column.
    expected = offset + sizeof(field);
  });
  // A field missing at the end leaves no gap before a later column, so only the total size can
  // reveal it.
  EXPECT_EQ(expected, sizeof(TypeParam)) << "fields after the last column are not listed";
}

// Default construction gives the zero values a NULL column leaves: no field may rely on
// whatever the memory held before.
TYPED_TEST(RecordLayout, DefaultConstructionGivesZeroValues) {
  alignas(TypeParam) unsigned char storage[sizeof(TypeParam)];
  // The filler makes an uninitialised number visible: it would read as a repeated 0xA5 pattern,
  // where fresh memory might happen to be zero.
  std::memset(storage, 0xA5, sizeof storage);
  // Empty parentheses after the type could zero the memory first and so hide a field without an
  // initialiser.
  TypeParam* record = ::new (storage) TypeParam;  // default-initialised, not value-initialised
  forEachColumn(*record, [](std::string_view name, const auto& field) {
    using T = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<T, std::string>) {
      EXPECT_TRUE(field.empty()) << name;
    } else if constexpr (std::is_same_v<T, OptInstant>) {
      EXPECT_FALSE(field.has_value()) << name;
    } else {
      EXPECT_EQ(field, T{0}) << name;
    }
  });
  // An object placed in a raw buffer is not destroyed automatically, and its strings may own
  // memory.
  record->~TypeParam();
}

// ---- The detail kinds. ----

template <class Detail>
std::vector<std::string> clampedColumnNames() {
  Detail record;
  std::vector<std::string> names;
  for (auto member : DetailKind<Detail>::clampedTimes) {
    forEachColumn(record, [&](std::string_view name, auto& field) {
      // Comparing addresses of unrelated field types would not compile, so other fields are
      // dropped at compile time.
      if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field)>, OptInstant>) {
        if (&field == &(record.*member)) names.emplace_back(name);
      }
    });
  }
  return names;
}

TEST(RecordsDetailKind, ClampedTimesAreTheWritersColumns) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(clampedColumnNames<DwdFAccountOrder>(),
            (Names{"return_time", "sale_time", "refund_time"}));
  EXPECT_EQ(clampedColumnNames<DwdFAccountOrderChange>(), (Names{"sale_time", "contract_time"}));
  EXPECT_EQ(clampedColumnNames<DwdFAccountReturn>(), (Names{"sale_time", "return_time"}));
  EXPECT_EQ(clampedColumnNames<DwdFAccountReturnChange>(), (Names{"sale_time", "return_time"}));
}

// The order detail sends both timestamps itself, which is why it alone is checked for stamping the
// insert time. The other three leave them to the table's defaults, and all four leave out the ID.
TEST(RecordsDetailKind, OnlyTheOrderDetailKeepsItsTimestampsInTheInsert) {
  EXPECT_TRUE(insertOmits<DwdFAccountOrder>("id"));
  EXPECT_FALSE(insertOmits<DwdFAccountOrder>("comeintime"));
  EXPECT_FALSE(insertOmits<DwdFAccountOrder>("updatetime"));
  EXPECT_TRUE(DetailKind<DwdFAccountOrder>::stampsInsertTime);
  for (std::string_view column : {"id", "comeintime", "updatetime"}) {
    EXPECT_TRUE(insertOmits<DwdFAccountOrderChange>(column)) << column;
    EXPECT_TRUE(insertOmits<DwdFAccountReturn>(column)) << column;
    EXPECT_TRUE(insertOmits<DwdFAccountReturnChange>(column)) << column;
  }
  EXPECT_FALSE(insertOmits<DwdFAccountReturn>("order_code"));
}

// A twin built from its detail record carries every value, and reads them through the
// detail record's column list.
TEST(RecordsTwin, TwinCarriesTheDetailValues) {
  DwdFAccountReturnChange detail;
  detail.OrderCode = "DD0001";
  detail.ReturnTime = Instant{std::chrono::seconds{1700000000}};
  detail.ChangeValue = -1500;
  detail.RefundRecordID = 42;

  DwdFReturnChange twin{detail};
  std::vector<std::string> fromDetail;
  std::vector<std::string> fromTwin;
  // Returns a visitor that writes each column as "name=value", so one comparison covers names,
  // values and order. It holds a reference to the vector, which must outlive it.
  auto collect = [](std::vector<std::string>& out) {
    return [&out](std::string_view name, const auto& field) {
      using T = std::remove_cvref_t<decltype(field)>;
      std::string value;
      if constexpr (std::is_same_v<T, std::string>) {
        value = field;
      } else if constexpr (std::is_same_v<T, OptInstant>) {
        value = field ? std::to_string(field->time_since_epoch().count()) : "NULL";
      } else {
        value = std::to_string(field);
      }
      out.push_back(std::string(name) + "=" + value);
    };
  };
  forEachColumn(detail, collect(fromDetail));
  forEachColumn(twin, collect(fromTwin));
  EXPECT_EQ(fromTwin, fromDetail);
  // Equal lists alone would not show that the set values arrived, so three are checked by their
  // zero-based position. The time prints as microseconds: 1700000000 seconds become
  // 1700000000000000.
  EXPECT_EQ(fromTwin[1], "order_code=DD0001");
  EXPECT_EQ(fromTwin[10], "return_time=1700000000000000");
  EXPECT_EQ(fromTwin[26], "refund_record_id=42");
  static_assert(columnCount<DwdFReturnChange>() == columnCount<DwdFAccountReturnChange>());
}

}  // namespace
}  // namespace ao
