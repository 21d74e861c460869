// A page of keys looked up in one statement, and the keys answered from the table's rows loaded
// once, match each key exactly as `column = ?` does on the server, whatever the column's
// collation: pad space or not, case-insensitive or binary. Keys that differ only by case, by
// blanks at the end, by an accent the collation folds, or by a character that weighs as a blank.

#include "lookups/keyed_select.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lookups/named_lookups.h"
#include "lookups/page_lookups.h"
#include "records/source_records.h"
#include "support/mysql_test_db.h"

namespace ao::test {
namespace {

std::vector<int64_t> idsOf(const std::vector<WeixinPay>& rows) {
  std::vector<int64_t> ids;
  for (const WeixinPay& row : rows) ids.push_back(row.ID);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(KeyedSelect, MatchesEachKeyAsTheColumnComparesIt) {
  const std::string nbsp = "\xC2\xA0";  // no-break space
  const std::vector<std::string> stored = {"X", "x", "X ", "é", "e", "E ", "Ab  ", "n" + nbsp};
  const std::vector<std::string> keys = {"X",  "x",  "X ",  "X  ", "e",  "é",        "E",
                                         "E ", "ab", "Ab ", "n",   "n ", "n" + nbsp, "X\t"};
  const struct {
    const char* collation;
    std::vector<int64_t> idsOfXBlank;  // what "X " finds: ids are 1-based places in `stored`
  } cases[] = {
      {"utf8mb4_general_ci", {1, 2, 3}}, {"utf8mb4_general_nopad_ci", {3}},
      {"utf8mb4_nopad_bin", {3}},        {"utf8mb4_unicode_ci", {1, 2, 3}},
      {"utf8mb4_bin", {1, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collation);
    const ScratchMysqlDatabase scratch(std::string("ao_it_keyed_") + c.collation);
    const MysqlDB& db = scratch.db();
    loadMysqlDdl(db, AO_SOURCE_DIR, "analysis_sources.sql");
    execOk(db, std::string("ALTER TABLE weixin_pay MODIFY out_trade_no VARCHAR(100) CHARACTER SET "
                           "utf8mb4 COLLATE ") +
                   c.collation);
    std::vector<WeixinPay> rows;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      WeixinPay row;
      row.ID = static_cast<int64_t>(i) + 1;
      row.OutTradeNo = stored[i];
      row.TransactionID = "T" + std::to_string(i + 1);
      rows.push_back(row);
    }
    ASSERT_TRUE(db.insert<WeixinPay>("weixin_pay", rows).ok());

    const Result<KeyedRows<WeixinPay>> page = selectByKeys<WeixinPay>(
        db, KeyedSelect{.table = "weixin_pay", .keyColumn = "out_trade_no"}, keys);
    ASSERT_TRUE(page.ok()) << page.error();
    const DatabaseHandles handles{&db, &db, &db, nullptr};
    RunLookups run(handles, "", LookupForm::kRunWide);
    PageLookups loaded(run);
    loaded.fetch(kWeixinPayOfTradeNo, keys);
    ASSERT_NE(run.summary().find("run-wide"), std::string::npos) << run.summary();
    for (const std::string& key : keys) {
      SCOPED_TRACE("key '" + key + "'");
      const Result<std::vector<WeixinPay>> single = db.find<WeixinPay>(Select{
          .table = "weixin_pay", .where = "out_trade_no = ?", .params = {key}, .orderBy = "id"});
      ASSERT_TRUE(single.ok()) << single.error();
      const auto found = page->find(key);
      EXPECT_EQ(found == page->end() ? std::vector<int64_t>() : idsOf(found->second),
                idsOf(*single));
      const Result<std::vector<WeixinPay>> fromMemory = loaded.all(kWeixinPayOfTradeNo, key);
      ASSERT_TRUE(fromMemory.ok()) << fromMemory.error();
      EXPECT_EQ(idsOf(*fromMemory), idsOf(*single)) << "run-wide";
      if (key == "X ") {
        EXPECT_EQ(idsOf(*single), c.idsOfXBlank);
      }
    }
    EXPECT_EQ(loaded.singleLookups(), 0);
  }
}

}  // namespace
}  // namespace ao::test
