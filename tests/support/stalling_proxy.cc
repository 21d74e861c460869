/*
 * Relays TCP connections to an upstream server and breaks a chosen request. The acceptor thread
 * starts one relay thread per accepted connection; each relay watches its client's bytes for the
 * marker and then stalls, cuts or drops according to the mode. The relays share the count of
 * stalls left and the time of the latest stall, from which gone() derives a period when new
 * connections are closed at once and relays that are not stalling shut down. mutex_ guards the
 * socket list, whose descriptors are closed only in the destructor, after every thread has been
 * joined.
 */
#include "support/stalling_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace ao::test_support {

StallingProxy::StallingProxy(std::string upstreamHost, std::uint16_t upstreamPort, Stall stall)
    : upstreamHost_(std::move(upstreamHost)),
      upstreamPort_(upstreamPort),
      stall_(std::move(stall)),
      stallsLeft_(stall_.stalls) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // sin_port is still 0, so bind picks a free port and getsockname reads it back for address().
  if (listenFd_ < 0 ||
      bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listenFd_, 16) != 0) {
    throw std::runtime_error("stalling proxy: cannot listen");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept(); });
}

StallingProxy::~StallingProxy() {
  stopping_ = true;
  // Wakes the acceptor from a blocking accept. Joining it first means threads_ can no longer grow
  // while it is walked below.
  shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
  }
  // Joined without holding mutex_, because a relay that is just starting needs it to register its
  // upstream socket.
  for (std::thread& thread : threads_) thread.join();
  std::lock_guard lock(mutex_);
  for (int fd : sockets_) close(fd);
  close(listenFd_);
}

bool StallingProxy::gone() const {
  // Relays store stalledAt_ before raising stalled_, so a nonzero count means the time is set.
  // With goneFor at zero this is always false.
  if (stalled_.load() == 0) return false;
  const auto since =
      std::chrono::steady_clock::now().time_since_epoch().count() - stalledAt_.load();
  return since <
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(stall_.goneFor).count();
}

std::string StallingProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

void StallingProxy::accept() {
  while (!stopping_) {
    const int client = ::accept(listenFd_, nullptr, nullptr);
    if (client < 0) return;
    if (gone()) {
      close(client);
      continue;
    }
    std::lock_guard lock(mutex_);
    sockets_.push_back(client);
    threads_.emplace_back([this, client] { relay(client); });
  }
}

void StallingProxy::relay(int client) {
  const int server = socket(AF_INET, SOCK_STREAM, 0);
  {
    std::lock_guard lock(mutex_);
    sockets_.push_back(server);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(upstreamPort_);
  inet_pton(AF_INET, upstreamHost_.c_str(), &address.sin_addr);
  if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;

  bool stalling = false;
  bool newRequest = true;  // the next bytes from the client start a request
  int armedIn = -1;        // requests to pass before the one stalled; -1: none armed
  std::string seen;        // the start of the current request, where the marker is looked for
  char buffer[65536];
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  while (!stopping_) {
    // A relay that is itself stalling is exempt, so its client keeps an open, silent connection
    // while the others are shut down.
    if (!stalling && gone()) {  // the server went away
      shutdown(client, SHUT_RDWR);
      shutdown(server, SHUT_RDWR);
      return;
    }
    // The 50 ms timeout lets an idle connection notice stopping_ and gone().
    if (poll(fds, 2, 50) < 0) return;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      if (newRequest) {
        newRequest = false;
        seen.clear();
        // With requestsAfterMarker = 2, the marked request and the next one pass (2 to 1), and the
        // one after that stalls (1 to 0). armedIn then stays at 0, so a connection stalls at most
        // once.
        if (armedIn > 0 && --armedIn == 0) {
          stalling = true;
          stalledAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
          ++stalled_;
        }
      }
      // Collecting the request's start finds a marker split across two reads; the limit bounds how
      // far into a long request the search goes.
      if (seen.size() < 8192) {
        seen.append(buffer, static_cast<std::size_t>(n));
        // The order matters: a stall is taken from the shared count only once the marker is found
        // on a connection not yet armed.
        if (armedIn < 0 && seen.find(stall_.marker) != std::string::npos &&
            stallsLeft_.fetch_sub(1) > 0) {
          armedIn = stall_.requestsAfterMarker;
          if (armedIn == 0) {
            stalling = true;
            stalledAt_ = std::chrono::steady_clock::now().time_since_epoch().count();
            ++stalled_;
          }
        }
      }
      // The upstream gets only the first half of this chunk, 50 of 101 bytes, before both sides
      // are shut down.
      if (stalling && stall_.mode == Mode::kCut) {
        (void)!write(server, buffer, static_cast<std::size_t>(n) / 2);
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
        return;
      }
      if (write(server, buffer, static_cast<std::size_t>(n)) != n) return;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(server, buffer, sizeof buffer);
      if (n <= 0) return;
      // Waiting for the reply means the upstream has begun to answer a request whose result the
      // client never sees.
      if (stalling && stall_.mode == Mode::kDrop) {
        shutdown(client, SHUT_RDWR);
        shutdown(server, SHUT_RDWR);
        return;
      }
      // While stalling, replies are read and discarded. Otherwise a forwarded reply marks the
      // boundary: the client's next bytes count as a new request.
      if (!stalling) {
        if (write(client, buffer, static_cast<std::size_t>(n)) != n) return;
        newRequest = true;
      }
    }
  }
}

}  // namespace ao::test_support
