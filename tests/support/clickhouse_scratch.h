#pragma once
// For the ClickHouse integration tests: the handle's settings for the local test server, a
// database of the test program's own, the detail tables, and loopback ports that refuse or
// never answer.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "support/ddl_file.h"
#include "support/servers.h"

namespace ao::test {

inline ClickhouseSettings clickhouseTestSettings(std::string database = "") {
  ClickhouseSettings settings;
  settings.host = serverSetting("AO_CK_HOST");
  settings.user = serverSetting("AO_CK_USER");
  settings.password = serverSetting("AO_CK_PASSWORD");
  settings.database = std::move(database);
  return settings;
}

// A database named after the test program and its process, so that programs running at the
// same time (several builds) never meet; dropped with everything in it at the end.
class ScratchClickhouseDatabase {
 public:
  explicit ScratchClickhouseDatabase(std::string_view program)
      : name_("ao_it_" + std::string(program) + "_" + std::to_string(getpid())),
        admin_(ClickhouseClient::open(clickhouseTestSettings())) {
    must(admin_.exec("DROP DATABASE IF EXISTS " + name_));
    must(admin_.exec("CREATE DATABASE " + name_));
  }
  ~ScratchClickhouseDatabase() { (void)admin_.exec("DROP DATABASE IF EXISTS " + name_); }
  const std::string& name() const { return name_; }

 private:
  static void must(const Status& status) {
    if (!status.ok()) {
      std::fprintf(stderr, "scratch database: %s\n", status.error().c_str());
      std::abort();
    }
  }
  std::string name_;
  ClickhouseClient admin_;
};

// A loopback socket bound to a free port. listening=false: nobody listens there, so connecting
// is refused. listening=true: the kernel accepts connections that nobody ever answers.
class LoopbackPort {
 public:
  explicit LoopbackPort(bool listening) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (listening && listen(fd_, 16) != 0)) {
      std::abort();
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackPort() { close(fd_); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Creates the four detail tables of sql/clickhouse/targets.sql (source tree `root`) in the
// database of `db`.
inline void loadClickhouseTargets(const ClickhouseClient& db, const std::string& root) {
  const std::vector<std::string> statements = ddlStatements(root, "clickhouse/targets.sql");
  ASSERT_EQ(statements.size(), 4u);
  for (const std::string& statement : statements) {
    const Status created = db.exec(statement);
    ASSERT_TRUE(created.ok()) << created.error();
  }
}

}  // namespace ao::test
