// The swap of the all-or-nothing rebuild, statement by statement, over a server that records
// what it is told and fails the statement it is told to: by one RENAME, and where the server
// exchanges tables' names atomically (newer ClickHouse servers, which the tests cannot start),
// by one EXCHANGE TABLES per table, put back when one of them fails.
#include "targets/staged_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ao {
namespace {

// Their order is the order in which the expected statements name them.
const std::array<std::string, kDetailKindCount> kTables = {"a", "b", "c", "d"};

struct RecordingServer {
  bool exchanges = false;
  std::string failing{};  // the statement that fails; empty: none
  std::vector<std::string> statements{};

  // The callbacks hold this server's address, so it must outlive the StagedTables built from them.
  TableStatements statementsFor() {
    return {.name = [](const std::string& table) { return "db." + table; },
            .copyDefinition = "AS",
            .exec = [this](const std::string& sql) -> Status {
              // Recorded before the failure test, so a refused statement also appears in the
              // expected lists.
              statements.push_back(sql);
              if (sql == failing) return Error{ErrorKind::kRefused, "refused: " + sql};
              return Status();
            },
            .exchanges = [this] { return exchanges; }};
  }
};

// Takes the tables as a list because undoing an exchange is the same statement again: a, b, c, b,
// a describes two swaps, a failed third, and two swaps back.
std::vector<std::string> exchangesOf(std::vector<std::string> tables) {
  std::vector<std::string> statements{};
  for (const std::string& t : tables) {
    statements.push_back("EXCHANGE TABLES db." + t + " AND db." + t + "__account_order_new");
  }
  return statements;
}

std::vector<std::string> dropsOf(const std::string& suffix) {
  std::vector<std::string> statements{};
  for (const std::string& t : kTables) {
    statements.push_back("DROP TABLE IF EXISTS db." + t + suffix);
  }
  return statements;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// With EXCHANGE, the previous tables end up under the __account_order_new names, so dropping those
// removes the old data. With RENAME, the __account_order_old names are dropped first, since a
// leftover table there would block the rename, and again afterwards to remove the previous tables.
TEST(StagedTablesTest, ARunThatSucceededSwapsItsTablesIn) {
  for (const bool exchanges : {false, true}) {
    SCOPED_TRACE(exchanges ? "EXCHANGE" : "RENAME");
    RecordingServer server{.exchanges = exchanges};
    RunTally tally;
    StagedTables(server.statementsFor(), kTables).settle(tally);
    EXPECT_TRUE(tally.succeeded());
    EXPECT_FALSE(tally.previousTablesKept);
    const std::vector<std::string> expected =
        exchanges
            ? joined({exchangesOf({"a", "b", "c", "d"}), dropsOf("__account_order_new")})
            : joined({dropsOf("__account_order_old"),
                      {"RENAME TABLE db.a TO db.a__account_order_old, db.a__account_order_new "
                       "TO db.a, db.b TO db.b__account_order_old, db.b__account_order_new TO "
                       "db.b, db.c TO db.c__account_order_old, db.c__account_order_new TO "
                       "db.c, db.d TO db.d__account_order_old, db.d__account_order_new TO "
                       "db.d"},
                      dropsOf("__account_order_old")});
    EXPECT_EQ(server.statements, expected);
  }
}

// The exchange of c is refused after a and b went through. Table d is never tried, b and a are
// exchanged back in reverse order, and the staging names, which then hold the new data again, are
// dropped.
TEST(StagedTablesTest, AFailedExchangePutsTheExchangedTablesBack) {
  RecordingServer server{.exchanges = true,
                         .failing = "EXCHANGE TABLES db.c AND db.c__account_order_new"};
  RunTally tally;
  StagedTables(server.statementsFor(), kTables).settle(tally);
  EXPECT_TRUE(tally.failedSwap);
  EXPECT_TRUE(tally.previousTablesKept);
  EXPECT_EQ(server.statements,
            joined({exchangesOf({"a", "b", "c", "b", "a"}), dropsOf("__account_order_new")}));
}

// The last of the four leading drops is refused, so the RENAME is never sent. No staging table is
// dropped either, and the tally does not claim that the previous tables were kept.
TEST(StagedTablesTest, AFailedRenameLeavesEveryTableAsTheServerLeftIt) {
  RecordingServer server;
  server.failing = "DROP TABLE IF EXISTS db.d__account_order_old";
  RunTally tally;
  StagedTables(server.statementsFor(), kTables).settle(tally);
  EXPECT_TRUE(tally.failedSwap);
  EXPECT_FALSE(tally.previousTablesKept);
  EXPECT_EQ(server.statements, dropsOf("__account_order_old"));
}

TEST(StagedTablesTest, ARunWithFailuresDropsItsStagingTables) {
  RecordingServer server{.exchanges = true};
  RunTally tally;
  // One failed scan is enough to give up the swap: no EXCHANGE is sent although the server offers
  // it, and just the staging tables go.
  tally.failedScans = 1;
  StagedTables(server.statementsFor(), kTables).settle(tally);
  EXPECT_TRUE(tally.previousTablesKept);
  EXPECT_EQ(server.statements, dropsOf("__account_order_new"));
}

}  // namespace
}  // namespace ao
