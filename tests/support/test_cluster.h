#pragma once
// For the tests of the ClickHouse target on a cluster: the local two-shard cluster of
// scripts/test-servers start-cluster (one replica per shard), a database of the test program's
// own on every server of it, the detail tables of sql/ as Distributed tables over a
// ReplicatedMergeTree table on each shard, and a shard's server killed and started again.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "support/ddl_file.h"
#include "support/servers.h"

namespace ao::test {

// The handle's settings for the server of shard `shard` (1 or 2).
inline ClickhouseSettings shardSettings(int shard, std::string database = "") {
  ClickhouseSettings settings;
  settings.host = clusterSetting("AO_CLUSTER_CK" + std::to_string(shard) + "_HOST");
  settings.user = clusterSetting("AO_CK_USER");
  settings.password = clusterSetting("AO_CK_PASSWORD");
  settings.database = std::move(database);
  return settings;
}

inline const std::string& clusterName() { return clusterSetting("AO_CLUSTER_NAME"); }

// A database on every server of the cluster, named after the test program and its process;
// dropped on every server at the end.
class ScratchClusterDatabase {
 public:
  explicit ScratchClusterDatabase(std::string_view program)
      : name_("ao_cl_" + std::string(program) + "_" + std::to_string(getpid())),
        admin_(ClickhouseClient::open(shardSettings(1))) {
    must(admin_.exec("DROP DATABASE IF EXISTS " + name_ + " ON CLUSTER " + clusterName()));
    must(admin_.exec("CREATE DATABASE " + name_ + " ON CLUSTER " + clusterName()));
  }
  ~ScratchClusterDatabase() {
    (void)admin_.exec("DROP DATABASE IF EXISTS " + name_ + " ON CLUSTER " + clusterName());
  }
  const std::string& name() const { return name_; }
  // A handle on shard 1's server, without a database.
  const ClickhouseClient& admin() const { return admin_; }

  // The detail tables of sql/clickhouse/targets.sql: <table>_local, a ReplicatedMergeTree on
  // every shard, and <table>, a Distributed table over it that spreads the rows by rand().
  // Whatever tables the database held on any shard are dropped first.
  void loadTargets(const std::string& root) const {
    const std::vector<std::string> statements = ddlStatements(root, "clickhouse/targets.sql");
    ASSERT_EQ(statements.size(), 4u);
    for (int shard : {1, 2}) {
      const ClickhouseClient db = ClickhouseClient::open(shardSettings(shard));
      Result<std::string> tables = db.query("SELECT name FROM system.tables WHERE database = '" +
                                            name_ + "' ORDER BY engine = 'Distributed' DESC");
      ASSERT_TRUE(tables.ok()) << tables.error();
      for (std::size_t start = 0, end; start < tables->size(); start = end + 1) {
        end = tables->find('\n', start);
        must(db.exec("DROP TABLE " + name_ + ".`" + tables->substr(start, end - start) + "`"));
      }
    }
    const std::string onCluster = " ON CLUSTER " + clusterName();
    for (std::string statement : statements) {
      const std::size_t open = statement.find('`');
      const std::string table =
          statement.substr(open + 1, statement.find('`', open + 1) - open - 1);
      const std::string local = table + "_local";
      replace(statement, "CREATE TABLE IF NOT EXISTS `" + table + "`",
              "CREATE TABLE " + name_ + "." + local + onCluster);
      // 18.16 makes no replicated table with a Nullable column DEFAULT now(), nor with a
      // comment that is not ASCII ("Table structure in ZooKeeper is too different from local
      // table structure"); DEFAULT toNullable(now()), and no comments, it takes.
      for (std::size_t at; (at = statement.find("DEFAULT now()")) != std::string::npos;) {
        statement.replace(at, 13, "DEFAULT toNullable(now())");
      }
      for (std::size_t at; (at = statement.find(" COMMENT '")) != std::string::npos;) {
        statement.erase(at, statement.find('\'', at + 10) + 1 - at);
      }
      replace(statement, "ENGINE = MergeTree()",
              "ENGINE = ReplicatedMergeTree('/clickhouse/tables/{shard}/" + name_ + "/" + local +
                  "', '{replica}')");
      must(admin_.exec(statement));
      must(admin_.exec("CREATE TABLE " + name_ + "." + table + onCluster + " AS " + name_ + "." +
                       local + " ENGINE = Distributed(" + clusterName() + ", " + name_ + ", " +
                       local + ", rand())"));
    }
  }

 private:
  static void replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << text;
    text.replace(at, from.size(), to);
  }
  static void must(const Status& status) {
    if (!status.ok()) {
      std::fprintf(stderr, "scratch cluster database: %s\n", status.error().c_str());
      std::abort();
    }
  }
  std::string name_;
  ClickhouseClient admin_;
};

// Kills the server of shard `shard` at once, as a crash would.
inline void killShard(int shard) {
  const std::string pidFile =
      clusterSetting("AO_CLUSTER_DIR") + "/shard" + std::to_string(shard) + "/clickhouse.pid";
  std::ifstream in(pidFile);
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid) << "cannot read " << pidFile;
  ASSERT_EQ(::kill(pid, SIGKILL), 0);
  // Gone once the kernel has reaped it: its ports are free again.
  for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Starts the server of shard `shard` again on its folder and waits until it answers.
inline void startShard(int shard, const std::string& root) {
  const std::string dir = clusterSetting("AO_CLUSTER_DIR");
  const std::string n = std::to_string(shard);
  const std::string command = "AO_SERVERS_DIR='" + dir.substr(0, dir.rfind('/')) +
                              "' AO_CLUSTER_CK" + n + "_TCP_PORT='" +
                              clusterSetting("AO_CLUSTER_CK" + n + "_TCP_PORT") + "' bash '" +
                              root + "/scripts/test-servers' start-shard " + n;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

}  // namespace ao::test
