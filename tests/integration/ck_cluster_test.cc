// account_order_ck --once into the local two-shard cluster (scripts/test-servers start-cluster),
// its tables Distributed tables over a ReplicatedMergeTree table on each shard: a rebuild
// stores exactly the rows of a rebuild into one server, on the shards, and a second rebuild
// empties every shard first; a table that does not fit the cluster is refused before anything
// is emptied; a shard lost during the truncation fails the run; two runs through different
// servers of the cluster exclude each other; the all-or-nothing rebuild is refused.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench/sample_data.h"
#include "db/clickhouse/clickhouse_client.h"
#include "notify/webhook_body.h"
#include "records/detail_records.h"
#include "support/clickhouse_scratch.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/program_run.h"
#include "support/sample_sources.h"
#include "support/stalling_proxy.h"
#include "support/stays_away.h"
#include "support/stored_details.h"
#include "support/test_cluster.h"
#include "targets/clickhouse/clickhouse_target.h"

namespace ao::test {
namespace {

using std::chrono::seconds;

constexpr int64_t kOrders = 300;
const char* const kTables[] = {"dwd_f_order", "dwd_f_performance_change", "dwd_f_return",
                               "dwd_f_return_change"};

class CkCluster : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
    sources_ = new ScratchSources("ao_it_cl", AO_SOURCE_DIR);
    SampleRows sample;
    SampleGenerator(11).generate(kOrders, sample);
    // An enterprise user's registration is looked up in the shared Velmor_subjectdb by the
    // position id the order names, where tests running beside this one put theirs: the sample's
    // position ids are made texts no position id matches, so that every run finds none.
    for (DataexportOrder& order : sample.orders) {
      const bool positionId = !order.UserID.empty() &&
                              order.UserID.find_first_not_of("0123456789") == std::string::npos;
      if (positionId) order.UserID = "cl-" + order.UserID;
    }
    insertSample(*sources_, sample);
    single_ = new ScratchClickhouseDatabase("cl");
    singleTarget_ =
        new ClickhouseClient(ClickhouseClient::open(clickhouseTestSettings(single_->name())));
    loadClickhouseTargets(*singleTarget_, AO_SOURCE_DIR);
    cluster_ = new ScratchClusterDatabase("cl");
    onCluster_ = new ClickhouseClient(ClickhouseClient::open(shardSettings(1, cluster_->name())));
  }

  static void TearDownTestSuite() {
    delete onCluster_;
    delete cluster_;
    delete singleTarget_;
    delete single_;
    delete sources_;
  }

  void SetUp() override { cluster_->loadTargets(AO_SOURCE_DIR); }

  // The configuration of a run into the cluster through shard `shard`'s server (or, with
  // `cluster` empty, into the single server's database).
  static std::string config(const std::string& url, const std::string& cluster, int shard = 1,
                            const std::string& extra = "") {
    const bool onCluster = !cluster.empty();
    return jobConfigText(JobConfig{
        .url = url,
        .analysisDb = sources_->analysis.name(),
        .velmorDb = sources_->velmor.name(),
        .subjectDb = sources_->subject.name(),
        .clickhouseDb = onCluster ? cluster_->name() : single_->name(),
        .extra = (onCluster ? "Cluster = " + tomlString(cluster) + "\n" : "") + extra,
        .clickhouseHost = onCluster ? shardSettings(shard).host : "",
    });
  }

  // Runs `account_order_ck --once` (and `args`) with `configText`; its exit status. The log is
  // in log_, standard output in output_.
  int runOnce(const std::string& configText, const std::vector<std::string>& args = {}) {
    TempDir dir;
    dir.write("config.toml", configText);
    std::vector<std::string> all{"--once"};
    all.insert(all.end(), args.begin(), args.end());
    ProgramRun run(AO_CK_BIN, dir.path(), all);
    const int status = run.waitExit(seconds(300));
    log_ = readFile(dir.path() / "logs/job.log");
    output_ = run.output();
    return status;
  }

  // The rows of the four tables, as stored_details.h writes them.
  static std::vector<StoredRows> storedTables(const ClickhouseClient& db) {
    return {clickhouseDetails<DwdFAccountOrder>(db, kTables[0]),
            clickhouseDetails<DwdFAccountOrderChange>(db, kTables[1]),
            clickhouseDetails<DwdFAccountReturn>(db, kTables[2]),
            clickhouseDetails<DwdFAccountReturnChange>(db, kTables[3])};
  }

  // The answer of `sql` on shard `shard`'s server, in the cluster's database.
  static std::string onShard(int shard, const std::string& sql) {
    const ClickhouseClient db = ClickhouseClient::open(shardSettings(shard, cluster_->name()));
    Result<std::string> reply = db.query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << (reply.ok() ? "" : reply.error());
    return reply.ok() ? *reply : "";
  }

  static int64_t localRows(int shard, const std::string& table) {
    return std::stoll(onShard(shard, "SELECT count() FROM " + table + "_local"));
  }

  static ScratchSources* sources_;
  static ScratchClickhouseDatabase* single_;
  static ClickhouseClient* singleTarget_;
  static ScratchClusterDatabase* cluster_;
  static ClickhouseClient* onCluster_;
  std::string log_;
  std::string output_;
};

ScratchSources* CkCluster::sources_ = nullptr;
ScratchClickhouseDatabase* CkCluster::single_ = nullptr;
ClickhouseClient* CkCluster::singleTarget_ = nullptr;
ScratchClusterDatabase* CkCluster::cluster_ = nullptr;
ClickhouseClient* CkCluster::onCluster_ = nullptr;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The return changes' sink of a target on the cluster through `db`, its tables emptied.
struct ReturnChangeWriter {
  explicit ReturnChangeWriter(const ClickhouseClient& db)
      : target(db, {.cluster = clusterName()}), sink(emptied(target, tally)) {}
  static std::optional<ClickhouseSink<DwdFAccountReturnChange>> emptied(ClickhouseTarget& target,
                                                                        RunTally& tally) {
    EXPECT_EQ(target.truncate(), 0);
    return target.sinkFor<DwdFAccountReturnChange>(tally);
  }
  ClickhouseTarget target;
  RunTally tally;
  std::optional<ClickhouseSink<DwdFAccountReturnChange>> sink;
};

// 100 return changes of distinct order codes, prepared by `sink`.
std::vector<EncodedRow> returnChanges(const ClickhouseSink<DwdFAccountReturnChange>& sink) {
  std::vector<EncodedRow> rows;
  for (int i = 0; i < 100; ++i) {
    DwdFAccountReturnChange change;
    change.OrderCode = "CL-" + std::to_string(i);
    Result<EncodedRow> row = sink.prepare(std::move(change));
    EXPECT_TRUE(row.ok()) << row.error();
    if (row.ok()) rows.push_back(std::move(*row));
  }
  return rows;
}

TEST_F(CkCluster, ARebuildStoresOnTheShardsTheRowsOfARebuildIntoOneServer) {
  ASSERT_EQ(runOnce(config("", "")), 0) << log_;
  const std::vector<StoredRows> single = storedTables(*singleTarget_);
  ASSERT_GT(single[0].size(), 250u);

  // The second rebuild finds every shard's rows of the first and must empty them all.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(runOnce(config("", clusterName())), 0) << log_;
    const std::vector<StoredRows> stored = storedTables(*onCluster_);
    for (std::size_t kind = 0; kind < std::size(kTables); ++kind) {
      EXPECT_EQ(stored[kind], single[kind]) << kTables[kind] << ", rebuild " << run + 1;
      // The Distributed table spreads its rows by rand(): each shard holds part of them.
      const int64_t first = localRows(1, kTables[kind]);
      const int64_t second = localRows(2, kTables[kind]);
      EXPECT_EQ(static_cast<std::size_t>(first + second), single[kind].size()) << kTables[kind];
      if (single[kind].size() > 50) {
        EXPECT_TRUE(first > 0 && second > 0) << kTables[kind];
      }
    }
  }
  EXPECT_NE(log_.find("TRUNCATE TABLE " + cluster_->name() + ".dwd_f_order_local ON CLUSTER " +
                      clusterName()),
            std::string::npos)
      << log_;
}

// Each table is refused for its own reason; the one that fits is rebuilt. The refused tables
// keep the row each holds, on every shard.
TEST_F(CkCluster, ATableThatDoesNotFitTheClusterIsRefusedBeforeAnythingIsEmptied) {
  const ClickhouseClient& admin = cluster_->admin();
  const std::string db = cluster_->name() + ".";
  const std::string onCluster = " ON CLUSTER " + clusterName();
  // Not Distributed: a plain table on the server the program talks to.
  ASSERT_TRUE(admin.exec("DROP TABLE " + db + "dwd_f_return" + onCluster).ok());
  ASSERT_TRUE(admin
                  .exec("CREATE TABLE " + db + "dwd_f_return AS " + db +
                        "dwd_f_return_local ENGINE = MergeTree() ORDER BY order_code")
                  .ok());
  // Distributed over another cluster.
  ASSERT_TRUE(admin.exec("DROP TABLE " + db + "dwd_f_return_change" + onCluster).ok());
  ASSERT_TRUE(admin
                  .exec("CREATE TABLE " + db + "dwd_f_return_change AS " + db +
                        "dwd_f_return_change_local ENGINE = Distributed(" +
                        clusterSetting("AO_CLUSTER_OTHER") + ", " + cluster_->name() +
                        ", dwd_f_return_change_local)")
                  .ok());
  // A column of another type on shard 2 only.
  const ClickhouseClient shard2 = ClickhouseClient::open(shardSettings(2, cluster_->name()));
  ASSERT_TRUE(
      shard2.exec("ALTER TABLE dwd_f_performance_change_local MODIFY COLUMN commission Int32")
          .ok());
  for (const char* table : {"dwd_f_performance_change", "dwd_f_return", "dwd_f_return_change"}) {
    for (int shard : {1, 2}) {
      ASSERT_TRUE(
          ClickhouseClient::open(shardSettings(shard, cluster_->name()))
              .exec("INSERT INTO " + std::string(table) + "_local (order_code) VALUES ('old')")
              .ok());
    }
  }
  ASSERT_TRUE(admin.exec("INSERT INTO " + db + "dwd_f_return (order_code) VALUES ('old')").ok());

  EXPECT_EQ(runOnce(config("", clusterName())), 1) << log_;
  struct Refusal {
    const char* table;
    std::string reason;
  };
  for (const Refusal& refused : {
           Refusal{"dwd_f_performance_change",
                   "on shard 2 (127.0.0.1:" + clusterSetting("AO_CLUSTER_CK2_TCP_PORT") +
                       ") declares column commission Int32, the Distributed table Int64"},
           Refusal{"dwd_f_return", "the table is not Distributed (its engine is MergeTree)"},
           Refusal{"dwd_f_return_change", "the table is Distributed over the cluster " +
                                              clusterSetting("AO_CLUSTER_OTHER") +
                                              ", not over Clickhouse.Cluster " + clusterName()},
       }) {
    const std::size_t line =
        log_.find("\"清空失败\",\"数据表\":\"TRUNCATE TABLE " + db + refused.table);
    ASSERT_NE(line, std::string::npos) << refused.table << ": " << log_;
    EXPECT_NE(log_.substr(line, log_.find('\n', line) - line).find(refused.reason),
              std::string::npos)
        << log_.substr(line, log_.find('\n', line) - line);
    EXPECT_EQ(localRows(1, refused.table), 1) << refused.table;
    EXPECT_EQ(localRows(2, refused.table), 1) << refused.table;
  }
  EXPECT_EQ(onShard(1, "SELECT count() FROM dwd_f_return"), "1\n");
  EXPECT_EQ(clickhouseDetails<DwdFAccountOrder>(*onCluster_, "dwd_f_order"),
            clickhouseDetails<DwdFAccountOrder>(*singleTarget_, "dwd_f_order"));
}

// Shard 2's server dies once the first table was emptied: whatever the run then meets (a table
// it cannot empty, rows it cannot store), it does not end as a success.
TEST_F(CkCluster, AShardLostDuringTheTruncationFailsTheRun) {
  test_support::HttpServer webhook;
  TempDir dir;
  dir.write("config.toml",
            config(webhook.url("/send"), clusterName(), 1, "[Run]\nRetryFor = \"2s\"\n"));
  ProgramRun run(AO_CK_BIN, dir.path(), {"--once"});
  const bool emptied = run.waitForText("logs/job.log", "清空成功", seconds(60));
  killShard(2);
  const int status = run.waitExit(seconds(180));
  startShard(2, AO_SOURCE_DIR);
  const std::string log = readFile(dir.path() / "logs/job.log");
  ASSERT_TRUE(emptied) << log;
  EXPECT_EQ(status, 1) << log;
  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u) << log;
  EXPECT_NE(requests[1].body, webhookBody(kCkEndContent)) << log;
  EXPECT_EQ(log.find("All clickhouse data has been processed and saved successfully."),
            std::string::npos)
      << log;
}

// An insert into the Distributed table that fails may have been stored on some shards: it is of
// unknown outcome, never sent again. Shard 1's local table (on the server the insert goes to)
// is turned into a view after the target planned it: it can be read, never written, and shard 2
// may store its part of the insert all the same.
TEST_F(CkCluster, AFailedInsertOnTheShardsIsOfUnknownOutcome) {
  ReturnChangeWriter writer(*onCluster_);
  ASSERT_TRUE(writer.sink);
  std::vector<EncodedRow> rows = returnChanges(*writer.sink);
  ASSERT_TRUE(writer.sink->insert(rows).ok());

  const ClickhouseClient shard1 = ClickhouseClient::open(shardSettings(1, cluster_->name()));
  ASSERT_TRUE(shard1.exec("RENAME TABLE dwd_f_return_change_local TO written").ok());
  ASSERT_TRUE(shard1.exec("CREATE VIEW dwd_f_return_change_local AS SELECT * FROM written").ok());
  const Status failed = writer.sink->insert(rows);
  EXPECT_EQ(failed.kind(), ErrorKind::kUnknownOutcome) << failed.error();
  EXPECT_NE(failed.error().find("its shards may have stored part of it"), std::string::npos)
      << failed.error();
}

// An insert whose answer is lost between the program and the server it talks to: the server's
// query log says it finished, so every shard stored its part, once.
TEST_F(CkCluster, AnInsertWhoseAnswerIsLostIsStoredOnce) {
  using Proxy = test_support::StallingProxy;
  for (const Proxy::Mode mode : {Proxy::Mode::kSwallow, Proxy::Mode::kDrop}) {
    SCOPED_TRACE(mode == Proxy::Mode::kSwallow ? "answer swallowed" : "connection dropped");
    cluster_->loadTargets(AO_SOURCE_DIR);
    const std::string host = shardSettings(1).host;
    const std::size_t colon = host.rfind(':');
    Proxy proxy(host.substr(0, colon),
                static_cast<std::uint16_t>(std::stoi(host.substr(colon + 1))),
                Proxy::Stall{.marker = "INSERT", .mode = mode});
    ClickhouseSettings settings = shardSettings(1, cluster_->name());
    settings.host = proxy.address();
    settings.reply_timeout = seconds(2);
    const ClickhouseClient viaProxy = ClickhouseClient::open(settings);
    ASSERT_TRUE(viaProxy.isOpen()) << viaProxy.openError();

    ReturnChangeWriter writer(viaProxy);
    ASSERT_TRUE(writer.sink);
    std::vector<EncodedRow> rows = returnChanges(*writer.sink);
    const Status inserted = writer.sink->insert(rows);
    EXPECT_TRUE(inserted.ok()) << inserted.error();
    EXPECT_EQ(proxy.stalled(), 1);
    EXPECT_EQ(onShard(1, "SELECT count(), uniqExact(order_code) FROM dwd_f_return_change"),
              "100\t100\n");
  }
}

// Through shard 1's server and through shard 2's the tables are the same: the second run stays
// away while the first holds them.
TEST_F(CkCluster, RunsThroughDifferentServersOfTheClusterExcludeEachOther) {
  test_support::HttpServer webhook;
  webhook.setReply(
      {200, "", std::chrono::milliseconds(1500), test_support::Reply::Mode::kComplete});
  TempDir firstDir;
  firstDir.write("config.toml", config(webhook.url("/send"), clusterName(), 1));
  ProgramRun first(AO_CK_BIN, firstDir.path(), {"--once"});
  ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << first.output();

  TempDir secondDir;
  secondDir.write("config.toml", config(webhook.url("/send"), clusterName(), 2));
  ProgramRun second(AO_CK_BIN, secondDir.path(), {"--once"});
  expectStaysAway(second, secondDir);
  EXPECT_EQ(first.waitExit(seconds(120)), 0) << readFile(firstDir.path() / "logs/job.log");
}

// Emptying a Distributed table would leave its shards' rows: without Clickhouse.Cluster it is
// refused, table by table.
TEST_F(CkCluster, WithoutAClusterADistributedTableIsRefused) {
  TempDir dir;
  const std::string text =
      replaced(config("", clusterName()), "Cluster = " + tomlString(clusterName()) + "\n", "");
  dir.write("config.toml", text);
  ProgramRun check(AO_CK_BIN, dir.path(), {"--check"});
  EXPECT_EQ(check.waitExit(seconds(60)), 1);
  for (const char* table : kTables) {
    EXPECT_NE(check.output().find("FAIL  table " + cluster_->name() + "." + table +
                                  ": the table is Distributed"),
              std::string::npos)
        << check.output();
  }
}

// Its swap could not be undone on a server where it fails: refused at start-up and by --check,
// before anything is emptied.
TEST_F(CkCluster, TheAllOrNothingRebuildIsRefusedOnACluster) {
  const std::string text = config("", clusterName(), 1, "[Run]\nAllOrNothing = true\n");
  EXPECT_EQ(runOnce(text), 1);
  EXPECT_NE(output_.find("InitConfig err Run.AllOrNothing cannot be used with Clickhouse.Cluster"),
            std::string::npos)
      << output_;
  EXPECT_EQ(log_.find("清空"), std::string::npos) << log_;

  TempDir dir;
  dir.write("config.toml", text);
  ProgramRun check(AO_CK_BIN, dir.path(), {"--check"});
  EXPECT_EQ(check.waitExit(seconds(60)), 1);
  EXPECT_NE(check.output().find("FAIL  configuration"), std::string::npos) << check.output();
}

}  // namespace
}  // namespace ao::test
