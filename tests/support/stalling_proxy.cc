#include "support/stalling_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

namespace ao::test_support {

StallingProxy::StallingProxy(std::string upstreamHost, std::uint16_t upstreamPort,
                             std::string marker, int stalls)
    : upstreamHost_(std::move(upstreamHost)),
      upstreamPort_(upstreamPort),
      marker_(std::move(marker)),
      stallsLeft_(stalls) {
  listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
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
  shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& thread : threads_) thread.join();
  std::lock_guard lock(mutex_);
  for (int fd : sockets_) close(fd);
  close(listenFd_);
}

std::string StallingProxy::address() const { return "127.0.0.1:" + std::to_string(port_); }

void StallingProxy::accept() {
  while (!stopping_) {
    const int client = ::accept(listenFd_, nullptr, nullptr);
    if (client < 0) return;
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
  std::string seen;  // the start of the request, where the marker is looked for
  char buffer[65536];
  pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
  while (!stopping_) {
    if (poll(fds, 2, 200) < 0) return;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      if (seen.size() < 8192) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (!stalling && seen.find(marker_) != std::string::npos && stallsLeft_.fetch_sub(1) > 0) {
          stalling = true;
          ++stalled_;
        }
      }
      if (write(server, buffer, static_cast<std::size_t>(n)) != n) return;
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(server, buffer, sizeof buffer);
      if (n <= 0) return;
      if (!stalling && write(client, buffer, static_cast<std::size_t>(n)) != n) return;
    }
  }
}

}  // namespace ao::test_support
