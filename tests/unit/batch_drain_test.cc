// A draining task over a sink of its own: batches of 100 in queue order, and what becomes of
// a batch the target refuses or cannot take (splitting, retries, rows accounted for by name).

#include "targets/batch_drain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/locked_json_log.h"

namespace ao {
namespace {

constexpr std::size_t kReturnKind = DetailKind<DwdFAccountReturn>::index;

// Refuses, as a target would, every insert that holds a row whose order code begins with
// "bad" (a value it cannot store), and refuses before sending a record whose code begins with
// "early". `failure` says which insert calls (1-based) fail as a whole, and `failureKind` how.
struct TestSink {
  using Row = DwdFAccountReturn;

  Result<Row> prepare(DwdFAccountReturn record) {
    if (record.OrderCode.starts_with("throw"))
      throw std::runtime_error("fault " + record.OrderCode);
    if (record.OrderCode.starts_with("early"))
      return Error{ErrorKind::kBadData, "column sale_time: out of range"};
    return record;
  }
  static std::size_t bytesOf(const Row& row) { return row.OrderCode.size(); }

  // Like a client, it tells the server's view what each insert met, and sends nothing to a
  // server the view holds for down.
  Status insert(std::span<Row> rows) {
    if (server != nullptr && !server->mayTry()) return Error{ErrorKind::kUnreachable, "down"};
    inserts.push_back(rows.size());
    if (failure && failure(inserts.size())) {
      if (server != nullptr && failureKind == ErrorKind::kUnreachable) server->unreachable();
      Error error{failureKind, "gone"};
      error.retriedBelow = retriedBelow;
      return error;
    }
    if (server != nullptr) server->reached();
    for (const Row& row : rows) {
      if (row.OrderCode.starts_with("bad")) {
        return Error{ErrorKind::kBadData, "bad " + row.OrderCode};
      }
    }
    for (const Row& row : rows) stored.push_back(row.OrderCode);
    return Status();
  }

  std::function<bool(std::size_t call)> failure;
  ErrorKind failureKind = ErrorKind::kUnreachable;
  bool retriedBelow = false;  // the failure as a client that has retried it itself returns it
  ServerView* server = nullptr;
  std::vector<std::size_t> inserts;  // rows of each insert call
  std::vector<std::string> stored;
};

struct Drained {
  int64_t written = 0;
  int64_t refused = 0;
  int64_t unknown = 0;
  bool tableRefused = false;
};

// Pushes the codes from a producer thread through a small queue (so that both sides wait on
// each other), closes it, and drains it into `sink` as the return kind. With `server`, the
// batches are waited for while it cannot be reached, as the ClickHouse target's are.
Drained drain(const std::vector<std::string>& codes, TestSink& sink, ServerView* server = nullptr,
              std::size_t batchBytes = SIZE_MAX) {
  sink.server = server;
  BoundedQueue<DwdFAccountReturn> queue(7);
  std::thread producer([&] {
    for (const std::string& code : codes) {
      DwdFAccountReturn record;
      record.OrderCode = code;
      queue.push(std::move(record));
    }
    queue.close();
  });
  RunTally tally;
  drainQueue(queue, sink, tally,
             DrainSettings{.failureMessage = "saveData DwdFAccountReturn",
                           .kind = kReturnKind,
                           .retryPause = std::chrono::milliseconds(0),
                           .batchBytes = batchBytes,
                           .server = server,
                           .waitsForServer = server != nullptr});
  producer.join();
  for (std::size_t kind = 0; kind < kDetailKindCount; ++kind) {
    if (kind == kReturnKind) continue;
    EXPECT_EQ(tally.written[kind] + tally.refused[kind] + tally.unknown[kind], 0)
        << "counted under another kind";
  }
  return {tally.written[kReturnKind], tally.refused[kReturnKind], tally.unknown[kReturnKind],
          tally.tableRefused[kReturnKind]};
}

std::vector<std::string> orderCodes(int count, const std::function<std::string(int)>& code = {}) {
  std::vector<std::string> codes;
  for (int i = 0; i < count; ++i) codes.push_back(code ? code(i) : "DD" + std::to_string(i));
  return codes;
}

std::vector<std::string> without(std::vector<std::string> codes, std::string_view prefix) {
  std::erase_if(codes, [&](const std::string& code) { return code.starts_with(prefix); });
  return codes;
}

TEST(BatchDrainTest, WritesBatchesOfHundredInQueueOrderAndNoEmptyInsert) {
  const struct {
    int records;
    std::vector<std::size_t> inserts;
  } cases[] = {{0, {}}, {1, {1}}, {100, {100}}, {101, {100, 1}}, {250, {100, 100, 50}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    testing::LockedJsonLog log;
    TestSink sink;
    const std::vector<std::string> codes = orderCodes(c.records);
    const Drained drained = drain(codes, sink);
    EXPECT_EQ(sink.inserts, c.inserts);
    EXPECT_EQ(sink.stored, codes);
    EXPECT_EQ(drained.written, c.records);
    EXPECT_EQ(drained.refused, 0);
    EXPECT_TRUE(log.messages().empty());
  }
}

TEST(BatchDrainTest, BatchGoesOutOnceItsRowsHoldTheBytesOfTheBound) {
  testing::LockedJsonLog log;
  TestSink sink;
  // Ten codes of 10 bytes against a bound of 35: out at the fourth row, the rest at the close.
  const std::vector<std::string> codes =
      orderCodes(10, [](int i) { return "DDDDDDDDD" + std::to_string(i); });
  const Drained drained = drain(codes, sink, nullptr, 35);
  EXPECT_EQ(sink.inserts, (std::vector<std::size_t>{4, 4, 2}));
  EXPECT_EQ(sink.stored, codes);
  EXPECT_EQ(drained.written, 10);
}

TEST(BatchDrainTest, BatchWithValuesTheTargetCannotStoreIsSplitDownToTheirRows) {
  testing::LockedJsonLog log;
  TestSink sink;
  // 150 records: the first batch holds refused rows at its ends and in its middle; one record
  // is refused before sending and so never reaches a batch.
  const std::vector<std::string> codes = orderCodes(150, [](int i) {
    if (i == 0 || i == 57 || i == 100) return "bad" + std::to_string(i);
    if (i == 10) return std::string("early10");
    return "DD" + std::to_string(i);
  });
  const Drained drained = drain(codes, sink);

  EXPECT_EQ(sink.stored, without(without(codes, "bad"), "early"));
  EXPECT_EQ(drained.written, 146);
  EXPECT_EQ(drained.refused, 4);
  // The refused first batch is halved at once (never more than 2n-1 inserts more); the clean
  // second batch of 49 goes in one insert.
  ASSERT_GE(sink.inserts.size(), 4u);
  EXPECT_EQ(std::vector<std::size_t>(sink.inserts.begin(), sink.inserts.begin() + 3),
            (std::vector<std::size_t>{100, 50, 25}));
  EXPECT_EQ(sink.inserts.back(), 49u);
  EXPECT_LE(sink.inserts.size(), 1u + 2 * 100 - 1 + 1);

  std::vector<std::string> refusedCodes;
  for (const auto& fields : log.fieldsOf("saveData DwdFAccountReturn")) {
    ASSERT_TRUE(fields.contains("order_code")) << fields;
    const std::string code = fields["order_code"];
    refusedCodes.push_back(code);
    EXPECT_EQ(fields["error"],
              code == "early10" ? "column sale_time: out of range" : "bad " + code);
  }
  EXPECT_EQ(refusedCodes, (std::vector<std::string>{"early10", "bad0", "bad57", "bad100"}));
}

// A target that cannot be reached for longer than kBatchRetries tries is waited for as long as the
// run waits for its server (a server restarting), and then takes every row; a refusal is not
// waited for.
TEST(BatchDrainTest, TargetThatCannotBeReachedIsWaitedFor) {
  ServerView restarting("test", std::chrono::seconds(30));
  const auto outage = [](std::size_t call) { return call <= 7; };
  TestSink reachable;
  reachable.failure = outage;
  const Drained drained = drain(orderCodes(150), reachable, &restarting);
  EXPECT_EQ(reachable.inserts,
            (std::vector<std::size_t>{100, 100, 100, 100, 100, 100, 100, 100, 50}));
  EXPECT_EQ(drained.written, 150);

  ServerView refusingServer("test", std::chrono::seconds(30));
  TestSink refusing;
  refusing.failure = [](std::size_t) { return true; };
  refusing.failureKind = ErrorKind::kRefused;
  EXPECT_EQ(drain(orderCodes(150), refusing, &refusingServer).written, 0);
  EXPECT_EQ(refusing.inserts.size(), 8u) << "four tries per batch";

  // Gone for good: the first batch waits in vain, until its patience is over; the server is
  // then held for down, and the rest is tried at most once (the patience may end between the
  // first batch's last try and its look at the clock: the next try is the one that finds the
  // server down).
  ServerView goneServer("test", std::chrono::milliseconds(20));
  TestSink gone;
  gone.failure = [](std::size_t) { return true; };
  EXPECT_EQ(drain(orderCodes(150), gone, &goneServer).refused, 150);
  EXPECT_GT(gone.inserts.size(), 4u);
  EXPECT_LE(std::count(gone.inserts.begin(), gone.inserts.end(), 50u), 1);
  EXPECT_TRUE(goneServer.down());

  // A stopped run waits for nothing: each batch is tried once.
  ServerView stopped("test", std::chrono::seconds(30));
  stopped.stop();
  TestSink unreachable;
  unreachable.failure = [](std::size_t) { return true; };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(drain(orderCodes(150), unreachable, &stopped).refused, 150);
  EXPECT_EQ(unreachable.inserts, (std::vector<std::size_t>{100, 50}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// A table that refuses an insert for itself (no privilege, no such table) is sent nothing more:
// its remaining rows are refused as they come, and named in one line.
TEST(BatchDrainTest, TableThatRefusesItselfIsSentNothingMore) {
  testing::LockedJsonLog log;
  TestSink sink;
  sink.failure = [](std::size_t) { return true; };
  sink.failureKind = ErrorKind::kTableRefused;
  const Drained drained = drain(orderCodes(1050), sink);
  EXPECT_EQ(sink.inserts, (std::vector<std::size_t>{100}));
  EXPECT_EQ(drained.refused, 1050);
  EXPECT_TRUE(drained.tableRefused);
  const auto lines = log.fieldsOf("saveData DwdFAccountReturn");
  ASSERT_EQ(lines.size(), 2u);
  const std::string codes = lines[0]["order_codes"];
  EXPECT_EQ(std::count(codes.begin(), codes.end(), ','), 99);
  EXPECT_EQ(lines[1]["rows"], 950);
  EXPECT_NE(std::string(lines[1]["error"]).find("gone"), std::string::npos) << lines[1];
}

TEST(BatchDrainTest, TargetFailingAsAWholeIsRetriedButNeverSplit) {
  const auto always = [](std::size_t) { return true; };
  const std::vector<std::size_t> fourTriesEach = {100, 100, 100, 100, 50, 50, 50, 50};
  const struct {
    const char* name;
    ErrorKind kind;
    std::vector<std::string> codes;
    std::function<bool(std::size_t)> failure;
    std::vector<std::size_t> inserts;
    int64_t written;
    std::size_t lines;  // one per batch not stored
  } cases[] = {
      // A hiccup: the third try of the first batch goes through.
      {"transient",
       ErrorKind::kUnreachable,
       orderCodes(150),
       [](std::size_t call) { return call <= 2; },
       {100, 100, 100, 50},
       150,
       0},
      // Gone for good: four tries per batch, every row accounted for in one line per batch.
      {"gone", ErrorKind::kUnreachable, orderCodes(150), always, fourTriesEach, 0, 2},
      // The server refuses the table as a whole (read-only, too many parts): the same.
      {"refused as a whole", ErrorKind::kRefused, orderCodes(150), always, fourTriesEach, 0, 2},
      // Gone in the middle of splitting a batch with a bad row: the part that finds it gone is
      // tried four times, then it and the parts not yet tried are accounted for in one line.
      {"gone while splitting",
       ErrorKind::kUnreachable,
       orderCodes(100, [](int i) { return (i == 99 ? "bad" : "DD") + std::to_string(i); }),
       [](std::size_t call) { return call >= 3; },
       {100, 50, 50, 50, 50, 50},
       50,
       1},
      // No answer once the rows went out (and the sink could not learn their fate): never sent
      // again, since they may be stored, and counted apart.
      {"outcome unknown", ErrorKind::kUnknownOutcome, orderCodes(150), always, {100, 50}, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LockedJsonLog log;
    TestSink sink;
    sink.failure = c.failure;
    sink.failureKind = c.kind;
    const Drained drained = drain(c.codes, sink);
    EXPECT_EQ(sink.inserts, c.inserts);
    EXPECT_EQ(drained.written, c.written);
    const bool unknown = c.kind == ErrorKind::kUnknownOutcome;
    const int64_t lost = static_cast<int64_t>(c.codes.size()) - c.written;
    EXPECT_EQ(drained.refused, unknown ? 0 : lost);
    EXPECT_EQ(drained.unknown, unknown ? lost : 0);
    const auto lines = log.fieldsOf("saveData DwdFAccountReturn");
    EXPECT_EQ(lines.size(), c.lines);
    std::size_t named = 0;
    for (const auto& fields : lines) {
      EXPECT_TRUE(std::string(fields["error"]).ends_with("gone")) << fields;
      const std::string codes = fields["order_codes"];
      named += static_cast<std::size_t>(std::count(codes.begin(), codes.end(), ',')) + 1;
    }
    EXPECT_EQ(named, static_cast<std::size_t>(lost));
  }
}

// A failure that the sink's client has already retried itself (a MySQL statement that met an
// outage) is not tried again by the writer; the same failure from a client that retries nothing
// is.
TEST(BatchDrainTest, FailureTheClientRetriedIsNotTriedAgain) {
  for (const bool retriedBelow : {true, false}) {
    SCOPED_TRACE(retriedBelow);
    TestSink sink;
    sink.failure = [](std::size_t) { return true; };
    sink.failureKind = ErrorKind::kRefused;
    sink.retriedBelow = retriedBelow;
    EXPECT_EQ(drain(orderCodes(150), sink).refused, 150);
    const std::vector<std::size_t> onceEach = {100, 50};
    const std::vector<std::size_t> fourTriesEach = {100, 100, 100, 100, 50, 50, 50, 50};
    EXPECT_EQ(sink.inserts, retriedBelow ? onceEach : fourTriesEach);
  }
}

// A fault while a record is worked on (an exception) costs the rows of the batch in making and
// that record, counted as refused; every record after it is still written, in order, however
// many of them the task had already taken from the queue.
TEST(BatchDrainTest, FaultCostsOnlyTheBatchInMakingAndTheRestIsWritten) {
  const struct {
    int records;
    std::vector<int> faults;  // indexes of the records whose work throws
    std::vector<std::size_t> inserts;
  } cases[] = {{10, {0}, {9}},
               {10, {9}, {}},
               {250, {150}, {100, 99}},
               {250, {3, 4, 105}, {100, 100, 44}},
               {300, {99, 100, 250}, {100, 49}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    testing::LockedJsonLog log;
    TestSink sink;
    std::vector<std::string> codes = orderCodes(c.records);
    for (const int i : c.faults) codes[static_cast<std::size_t>(i)] = "throw" + std::to_string(i);
    const Drained drained = drain(codes, sink);
    EXPECT_EQ(sink.inserts, c.inserts);
    std::size_t stored = 0;
    for (const std::size_t rows : c.inserts) stored += rows;
    EXPECT_EQ(drained.written, static_cast<int64_t>(stored));
    EXPECT_EQ(drained.written + drained.refused, c.records);
    // What was stored is the codes in order, less those lost, and the last of them.
    std::size_t matched = 0;
    for (const std::string& code : codes) {
      if (matched < sink.stored.size() && sink.stored[matched] == code) ++matched;
    }
    EXPECT_EQ(matched, sink.stored.size()) << "stored out of order, or a code never pushed";
    if (!c.inserts.empty()) {
      ASSERT_FALSE(sink.stored.empty());
      EXPECT_EQ(sink.stored.back(), codes.back());
    }
    EXPECT_EQ(log.fieldsOf("Panic recovered").size(), c.faults.size());
  }
}

}  // namespace
}  // namespace ao
