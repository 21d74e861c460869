#pragma once
// A MariaDB or ClickHouse server of the test's own (scripts/test-servers start-mysql or
// start-clickhouse), on free ports of 127.0.0.1, for tests that stop and restart a server: the
// shared servers are never stopped. Stopped and removed at the end.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ao::test {

// A port of 127.0.0.1 that nothing listens on right now.
inline int freePort() {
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

class OwnServer {
 public:
  enum class Kind { kMariadb, kClickhouse };

  // `sourceDir`: the source tree, where scripts/test-servers is.
  OwnServer(Kind kind, std::string sourceDir)
      : suffix_(kind == Kind::kMariadb ? "mysql" : "clickhouse"),
        sourceDir_(std::move(sourceDir)),
        dir_("/tmp/ao-own-" + suffix_ + "-" + std::to_string(::getpid())),
        port_(freePort()),
        tcpPort_(kind == Kind::kClickhouse ? freePort() : 0) {
    EXPECT_EQ(script("start-" + suffix_), 0) << "see " << dir_ << ".log";
  }
  ~OwnServer() {
    script("stop-" + suffix_);
    std::filesystem::remove_all(dir_);
    std::filesystem::remove(dir_ + ".log");
  }
  OwnServer(const OwnServer&) = delete;
  OwnServer& operator=(const OwnServer&) = delete;

  int stop() const { return script("stop-" + suffix_); }
  int restart() const { return script("restart-" + suffix_); }
  // MySQL: its address; ClickHouse: host and HTTP port.
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int script(const std::string& command) const {
    std::string line = "AO_SERVERS_DIR=" + dir_;
    line += suffix_ == "mysql" ? " AO_MYSQL_PORT=" + std::to_string(port_)
                               : " AO_CK_HTTP_PORT=" + std::to_string(port_) +
                                     " AO_CK_TCP_PORT=" + std::to_string(tcpPort_);
    line += " bash " + sourceDir_ + "/scripts/test-servers " + command + " >>" + dir_ + ".log 2>&1";
    return std::system(line.c_str());
  }

  std::string suffix_;
  std::string sourceDir_;
  std::string dir_;
  int port_;
  int tcpPort_;
};

}  // namespace ao::test
