#pragma once
// A TCP proxy on 127.0.0.1 in front of a server, for tests of a reply that never comes: it
// passes every byte both ways, except that on a connection whose request holds `marker` it
// passes the request on and then swallows the server's reply, so the server does the work and
// the client waits in vain. Only the first `stalls` such connections are stalled.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ao::test_support {

class StallingProxy {
 public:
  // Throws std::runtime_error when it cannot listen.
  StallingProxy(std::string upstreamHost, std::uint16_t upstreamPort, std::string marker,
                int stalls);
  ~StallingProxy();
  StallingProxy(const StallingProxy&) = delete;
  StallingProxy& operator=(const StallingProxy&) = delete;

  // "127.0.0.1:<port>"
  std::string address() const;
  int stalled() const { return stalled_.load(); }

 private:
  void accept();
  void relay(int client);

  std::string upstreamHost_;
  std::uint16_t upstreamPort_;
  std::string marker_;
  std::atomic<int> stallsLeft_;
  std::atomic<int> stalled_{0};
  std::atomic<bool> stopping_{false};
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<int> sockets_;  // every open socket, shut down at the end
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace ao::test_support
