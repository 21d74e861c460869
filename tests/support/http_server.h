#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests that need a real peer (a webhook
// receiver): it records every request byte for byte and answers as the test tells it.
// One connection at a time, one request per connection.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ao::test_support {

struct RecordedRequest {
  std::string method;
  std::string target;                                        // path and query as sent
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, in order
  std::string body;                                          // the exact bytes

  // Values of the headers spelled exactly `name`.
  std::vector<std::string> headerValues(std::string_view name) const;
};

struct Reply {
  enum class Mode {
    kComplete,     // status line, Content-Length, body
    kNoReply,      // reads the request and never answers
    kStallInBody,  // head announcing one byte more than `body`, the body, then silence
    kCloseInBody,  // as kStallInBody, then closes the connection
  };
  int status = 200;
  std::string body;
  std::chrono::milliseconds delay{0};  // before anything is sent back
  Mode mode = Mode::kComplete;

  static Reply complete(int status, std::string body = "") {
    return {status, std::move(body), std::chrono::milliseconds(0), Mode::kComplete};
  }
  static Reply never() { return {200, "", std::chrono::milliseconds(0), Mode::kNoReply}; }
  static Reply stallInBody(std::string body) {
    return {200, std::move(body), std::chrono::milliseconds(0), Mode::kStallInBody};
  }
  static Reply closeInBody(std::string body) {
    return {200, std::move(body), std::chrono::milliseconds(0), Mode::kCloseInBody};
  }
};

class HttpServer {
 public:
  // Listens on an ephemeral port of 127.0.0.1; throws std::runtime_error when it cannot.
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `target`.
  std::string url(std::string_view target = "/") const;

  // How the following requests are answered (default: 200 with an empty body).
  void setReply(Reply reply);

  // The requests received so far, each recorded before it is answered.
  std::vector<RecordedRequest> requests() const;
  // Waits until `count` requests have arrived; false when `timeout` passes first.
  bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  enum class Wait { kReady, kTimeout, kStop };

  void serve();
  void handle(int connection);
  // Waits until `fd` (none when negative) is readable, `timeoutMs` passes (-1: never) or
  // the server stops.
  Wait wait(int fd, int timeoutMs) const;

  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  Reply reply_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace ao::test_support
