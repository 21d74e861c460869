// account_order_mysql --once while its MariaDB restarts, on a server instance of the test's own
// (scripts/test-servers start-mysql / restart-mysql): the statements that meet the outage are
// tried again until the server is back, and the run stores every row once.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "db/mysql/mysql_db.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/plain_orders.h"
#include "support/program_run.h"

namespace ao::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kOrders = 250;

// A port of 127.0.0.1 that nothing listens on right now.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// A MariaDB of the test's own, stopped and removed at the end.
class OwnMariadb {
 public:
  OwnMariadb() : dir_("/tmp/ao-outage-" + std::to_string(::getpid())), port_(freePort()) {
    EXPECT_EQ(script("start-mysql"), 0);
  }
  ~OwnMariadb() {
    script("stop");
    std::filesystem::remove_all(dir_);
    std::filesystem::remove(dir_ + ".log");
  }

  int stop() const { return script("stop-mysql"); }
  int restart() const { return script("restart-mysql"); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  MysqlSettings settings(const std::string& database) const {
    MysqlSettings settings = testMysqlSettings(database);
    settings.address = address();
    return settings;
  }

 private:
  int script(const std::string& command) const {
    const std::string line = "AO_SERVERS_DIR=" + dir_ + " AO_MYSQL_PORT=" + std::to_string(port_) +
                             " bash " AO_SOURCE_DIR "/scripts/test-servers " + command + " >>" +
                             dir_ + ".log 2>&1";
    return std::system(line.c_str());
  }

  std::string dir_;
  int port_;
};

TEST(MysqlOutage, ARestartDuringTheRunIsRiddenOut) {
  OwnMariadb server;
  MysqlDB analysis;
  ASSERT_TRUE(analysis.open(server.settings("data_analysis")).ok());
  execOk(analysis, plainOrdersInsert("OUT", kOrders));

  // The start message is answered late; meanwhile the server goes down. It comes back once the
  // run has met the outage.
  test_support::HttpServer webhook;
  webhook.setReply({200, "", milliseconds(5000), test_support::Reply::Mode::kComplete});
  TempDir dir;
  dir.write("config.toml", jobConfigText(JobConfig{.url = webhook.url("/send"),
                                                   .analysisDb = "data_analysis",
                                                   .velmorDb = "velmor",
                                                   .subjectDb = "Velmor_subjectdb",
                                                   .mysqlAddress = server.address()}));
  ProgramRun run(AO_MYSQL_BIN, dir.path(), {"--once"});
  ASSERT_TRUE(webhook.waitForRequests(1, seconds(20))) << run.output();
  ASSERT_EQ(server.stop(), 0);
  EXPECT_TRUE(run.waitForText("logs/job.log", "\"msg\":\"MySQL statement retried\"", seconds(30)));
  EXPECT_EQ(server.restart(), 0);

  EXPECT_EQ(run.waitExit(seconds(120)), 0) << readFile(dir.path() / "logs/job.log");
  MysqlDB after;
  ASSERT_TRUE(after.open(server.settings("data_analysis")).ok());
  Result<RowSet> counts =
      after.query("SELECT COUNT(*), COUNT(DISTINCT order_code) FROM dwd_f_account_order");
  ASSERT_TRUE(counts.ok()) << counts.error();
  int64_t rows = 0;
  int64_t codes = 0;
  ASSERT_TRUE(assignCell(counts->at(0, 0), rows).ok());
  ASSERT_TRUE(assignCell(counts->at(0, 1), codes).ok());
  EXPECT_EQ(rows, kOrders);
  EXPECT_EQ(codes, kOrders);
}

}  // namespace
}  // namespace ao::test
