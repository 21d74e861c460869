#pragma once
// A TCP proxy on 127.0.0.1 in front of a server, for tests of an answer that never comes. It
// passes every byte both ways, except for a request that holds the stall's marker (or comes a
// given number of requests after it on the same connection: MySQL executes a statement in the
// request after the one that prepares it), which it treats as its mode says:
//   - kSwallow: passes the request on and swallows the server's answer: the client waits in vain;
//   - kDrop: passes the request on and closes the client's connection as the answer comes: the
//     server did the work, the client's connection dies without an answer;
//   - kCut: passes on half of the request's first bytes and closes both connections: the server
//     never carries it out.
// Only the first `stalls` such requests are stalled; each request of a kept-alive connection is
// looked at. With `goneFor`, every connection is closed at once for that long after a stall, as
// if the server had gone away for that long.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ao::test_support {

class StallingProxy {
 public:
  enum class Mode { kSwallow, kDrop, kCut };
  struct Stall {
    std::string marker;
    int stalls = 1;
    Mode mode = Mode::kSwallow;
    int requestsAfterMarker = 0;
    std::chrono::milliseconds goneFor{0};
  };

  // Throws std::runtime_error when it cannot listen.
  StallingProxy(std::string upstreamHost, std::uint16_t upstreamPort, Stall stall);
  StallingProxy(std::string upstreamHost, std::uint16_t upstreamPort, std::string marker,
                int stalls)
      : StallingProxy(std::move(upstreamHost), upstreamPort,
                      Stall{.marker = std::move(marker), .stalls = stalls}) {}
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
  Stall stall_;
  std::atomic<int> stallsLeft_;
  std::atomic<int> stalled_{0};
  std::atomic<std::chrono::steady_clock::rep> stalledAt_{0};  // when the last stall began
  bool gone() const;                                          // within goneFor of a stall
  std::atomic<bool> stopping_{false};
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::mutex mutex_;
  std::vector<int> sockets_;  // every open socket, shut down at the end
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace ao::test_support
