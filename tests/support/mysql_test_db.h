#pragma once
// MySQL handles on the local test server, each test program in a database of its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "support/ddl_file.h"
#include "support/servers.h"

namespace ao::test {

inline MysqlSettings testMysqlSettings(std::string database) {
  return MysqlSettings{
      .address = serverSetting("AO_MYSQL_ADDRESS"),
      .user = serverSetting("AO_MYSQL_USER"),
      .password = serverSetting("AO_MYSQL_PASSWORD"),
      .database = std::move(database),
  };
}

// An empty database named after the test and the process (so that test programs of
// several builds running at once never meet), dropped at the end, and a handle on it.
class ScratchMysqlDatabase {
 public:
  explicit ScratchMysqlDatabase(const std::string& base, MysqlPoolOptions options = {})
      : name_(base + "_" + std::to_string(getpid())) {
    Status opened = server_.open(testMysqlSettings(""));
    EXPECT_TRUE(opened.ok()) << opened.error();
    EXPECT_TRUE(server_.exec("DROP DATABASE IF EXISTS " + quoteIdentifier(name_)).ok());
    EXPECT_TRUE(
        server_.exec("CREATE DATABASE " + quoteIdentifier(name_) + " CHARACTER SET utf8mb4").ok());
    opened = db_.open(testMysqlSettings(name_), options);
    EXPECT_TRUE(opened.ok()) << opened.error();
  }
  // One left behind is dropped by the next test of the same name.
  ~ScratchMysqlDatabase() {
    (void)server_.exec("DROP DATABASE IF EXISTS " + quoteIdentifier(name_));
  }
  ScratchMysqlDatabase(const ScratchMysqlDatabase&) = delete;
  ScratchMysqlDatabase& operator=(const ScratchMysqlDatabase&) = delete;

  const std::string& name() const { return name_; }
  const MysqlDB& db() const { return db_; }
  // A handle on the server without a database, for administration.
  const MysqlDB& server() const { return server_; }

 private:
  std::string name_;
  MysqlDB server_;
  MysqlDB db_;
};

// Runs `sql` on `db`; a failure fails the test.
inline void execOk(const MysqlDB& db, const std::string& sql, const Params& params = {}) {
  const Result<int64_t> done = db.exec(sql, params);
  ASSERT_TRUE(done.ok()) << sql << ": " << done.error();
}

// Runs the statements of sql/mysql/<file> of the source tree `root` on `db`.
inline void loadMysqlDdl(const MysqlDB& db, const std::string& root, const std::string& file) {
  const std::vector<std::string> statements = ddlStatements(root, "mysql/" + file);
  ASSERT_FALSE(statements.empty()) << file;
  for (const std::string& statement : statements) execOk(db, statement);
}

// The three databases a run reads (Mysql.Dbname, Dbname2 and Dbname3) as scratch databases
// "<prefix>_a", "<prefix>_v" and "<prefix>_s", with the tables of sql/mysql under the source tree
// `root`, empty; the first also has the MySQL detail tables.
struct ScratchSources {
  ScratchSources(const std::string& prefix, const std::string& root)
      : analysis(prefix + "_a"), velmor(prefix + "_v"), subject(prefix + "_s") {
    loadMysqlDdl(analysis.db(), root, "analysis_sources.sql");
    loadMysqlDdl(analysis.db(), root, "analysis_targets.sql");
    loadMysqlDdl(velmor.db(), root, "velmor_sources.sql");
    loadMysqlDdl(subject.db(), root, "subject_sources.sql");
  }

  ScratchMysqlDatabase analysis;
  ScratchMysqlDatabase velmor;
  ScratchMysqlDatabase subject;
};

}  // namespace ao::test
