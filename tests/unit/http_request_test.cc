// HTTPRequest, the webhook body and announce, against a real HTTP server on 127.0.0.1.
#include "notify/http_request.h"

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/redact_url.h"
#include "common_utils/log/log.h"
#include "notify/announce.h"
#include "notify/http_token.h"
#include "notify/webhook_body.h"
#include "support/http_server.h"

namespace ao {
namespace {

using std::chrono::milliseconds;
using test_support::HttpServer;
using test_support::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

constexpr milliseconds kShortTimeout{200};

// A loopback port that refuses connections: bound, never listening.
class RefusingPort {
 public:
  RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot reserve a port";
    }
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Captures the log lines written while it lives.
class LogCapture {
 public:
  LogCapture() {
    common_utils::log::SetSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
  }
  ~LogCapture() { common_utils::log::SetSinkForTest({}); }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

TEST(RedactUrl, KeepsSchemeHostPortAndFirstPathSegmentOnly) {
  struct Case {
    std::string url, want;
  };
  const Case cases[] = {
      {"https://chat.example/cgi-bin/webhook/send?key=SECRET",
       "https://chat.example/cgi-bin/***?***"},
      {"http://u:S@127.0.0.1:47999/hook/SECRETPATH/x?access_token=Q",
       "http://***@127.0.0.1:47999/hook/***?***"},
      {"http://user:pa@ss@127.0.0.1:8080/p?k=v#frag", "http://***@127.0.0.1:8080/p?***#***"},
      {"http://user@host", "http://***@host"},
      {"http://@host/", "http://***@host/"},
      {"http://host#frag?x", "http://host#***"},
      {"http://host/p?", "http://host/p"},
      {"http://host/a/", "http://host/a/"},
      {"http://[::1]:99/a/b/", "http://[::1]:99/a/***"},
      {"HTTPS://H:443/t%2Fx/y", "HTTPS://H:443/t%2Fx/***"},
      {"user:pw@host/path/more?key=1", "***@host/path/***?***"},
      {"host:8123", "host:8123"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(redactUrl(c.url), c.want) << c.url;
}

TEST(RedactUrl, ScrubsEverySecretPartOfTheUrlFromAText) {
  struct Case {
    std::string url, text, want;
  };
  const Case cases[] = {
      {"http://ann:p%40ss@h:1/send?key=K3Y#F",
       "url http://ann:p%40ss@h:1/send?key=K3Y#F query key=K3Y#F user ann password p%40ss "
       "decoded p@ss fragment F",
       "url http://***@h:1/send?***#*** query *** user *** password *** decoded *** fragment ***"},
      // A token in the path, raw and percent-decoded, as a client library may quote it.
      {"http://ann:pw0rd@127.0.0.1:47999/hook/SECRET%2FPATH/x?access_token=Q",
       "POST http://127.0.0.1:47999/hook/SECRET%2FPATH/x?access_token=Q failed; path "
       "/hook/SECRET/PATH/x",
       "POST http://127.0.0.1:47999/hook/***?*** failed; path /hook/***"},
      // Nothing to hide: the text stays as it is.
      {"http://127.0.0.1:8123/", "cannot connect to 127.0.0.1:8123/",
       "cannot connect to "
       "127.0.0.1:8123/"},
  };
  for (const Case& c : cases) EXPECT_EQ(scrubUrlSecrets(c.text, c.url), c.want) << c.url;
}

TEST(CanonicalHeaderKey, UpperCasesEachWordStartAndLowerCasesTheRest) {
  EXPECT_EQ(canonicalHeaderKey("content-type"), "Content-Type");
  EXPECT_EQ(canonicalHeaderKey("X-API-KEY"), "X-Api-Key");
  EXPECT_EQ(canonicalHeaderKey("-a--b"), "-A--B");
  EXPECT_EQ(canonicalHeaderKey("x_y.z"), "X_y.z");
}

TEST(WebhookBody, IsTheFixedSevenLineLayout) {
  EXPECT_EQ(webhookBody("开始清零订单回款数据"),
            "{\n"
            "\t\t\t\"msgtype\": \"text\",\n"
            "\t\t\t\"text\": {\n"
            "\t\t\t\t\"content\": \"开始清零订单回款数据\",\n"
            "\t\t\t\t\"mentioned_list\":[\"@all\"]\n"
            "\t\t\t}\n"
            "\t\t}");
  EXPECT_EQ(webhookBody("").size(), 94u);
  EXPECT_EQ(webhookBody("a\"b\\c\n"),
            webhookBody("").insert(53, "a\\\"b\\\\c\\n"));  // still one JSON string
}

TEST(HTTPRequest, Status200ReturnsTheReplyBodyAndSendsCanonicalHeaders) {
  HttpServer server;
  server.setReply(Reply::complete(200, "{\"errcode\":0}"));
  auto reply = HTTPRequest("POST", server.url("/send?key=abc"),
                           {{"content-type", "application/json"}, {"x-api-KEY", "v1"}}, "payload");
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(*reply, "{\"errcode\":0}");

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/send?key=abc");
  EXPECT_EQ(requests[0].body, "payload");
  EXPECT_THAT(requests[0].headerValues("Content-Type"), ElementsAre("application/json"));
  EXPECT_THAT(requests[0].headerValues("X-Api-Key"), ElementsAre("v1"));
}

TEST(HTTPRequest, OtherMethodsEmptyValuesAndLargeBodiesGoOutAsGiven) {
  HttpServer server;
  // Past the size from which libcurl would first ask for "100 Continue".
  const std::string large((1 << 20) + 1, 'x');
  ASSERT_TRUE(
      HTTPRequest("PUT", server.url("/a"), {{"X-Empty", ""}, {"content-length", "5"}}, large).ok());
  ASSERT_TRUE(HTTPRequest("", server.url("/b"), {}, "").ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "PUT");
  EXPECT_TRUE(requests[0].body == large);
  EXPECT_THAT(requests[0].headerValues("Content-Length"),
              ElementsAre(std::to_string(large.size())));
  EXPECT_THAT(requests[0].headerValues("X-Empty"), ElementsAre(""));
  EXPECT_THAT(requests[0].headerValues("Expect"), IsEmpty());
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_THAT(requests[1].headerValues("Content-Type"), IsEmpty());
}

TEST(HTTPRequest, IgnoresTheProxyOfTheEnvironment) {
  HttpServer server;
  RefusingPort proxy;
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());
  ::setenv("http_proxy", proxyUrl.c_str(), 1);
  ::setenv("ALL_PROXY", proxyUrl.c_str(), 1);
  auto reply = HTTPRequest("POST", server.url(), {}, "x", kShortTimeout);
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_TRUE(reply.ok()) << reply.error();
}

TEST(HTTPRequest, EveryStatusButExactly200IsAnError) {
  HttpServer server;
  for (int status : {204, 201, 500}) {
    server.setReply(Reply::complete(status, status == 204 ? "" : "reply"));
    auto reply = HTTPRequest("POST", server.url(), {}, "x");
    ASSERT_FALSE(reply.ok()) << status;
    EXPECT_EQ(reply.error(), "request failed with status: " + std::to_string(status));
  }
}

// Every failure names its stage, and none shows the key of the query or the password.
TEST(HTTPRequest, FailuresNameTheirStageAndHideTheUrlSecrets) {
  HttpServer server;
  RefusingPort refusing;
  const std::string secrets = "user:PASSW0RD@";
  const std::string query = "/send/PATHTOKEN?key=SECRETKEY";
  const std::string local = "http://" + secrets + "127.0.0.1:";
  const std::string atServer = local + std::to_string(server.port()) + query;
  struct Case {
    std::string name;
    std::string url;
    Reply reply;
    std::string wantPrefix;
  };
  const Case cases[] = {
      {"never answers", atServer, Reply::never(), "failed to send request: "},
      {"refused", local + std::to_string(refusing.port()) + query, {}, "failed to send request: "},
      {"stalls in body", atServer, Reply::stallInBody("par"), "failed to read response body: "},
      {"closes in body", atServer, Reply::closeInBody("par"), "failed to read response body: "},
      {"status 500", atServer, Reply::complete(500), "request failed with status: 500"},
      {"malformed url", "http://" + secrets + "[::1" + query, {}, "failed to create request: "},
      {"blank in host", "http://" + secrets + "a b" + query, {}, "failed to create request: "},
      {"other scheme", "ftp://" + secrets + "127.0.0.1" + query, {}, "failed to create request: "},
      {"no scheme", secrets + "127.0.0.1" + query, {}, "failed to create request: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.setReply(c.reply);
    auto reply = HTTPRequest("POST", c.url, {}, "body", kShortTimeout);
    ASSERT_FALSE(reply.ok());
    EXPECT_THAT(reply.error(), StartsWith(c.wantPrefix));
    EXPECT_THAT(reply.error(), Not(HasSubstr("SECRETKEY")));
    EXPECT_THAT(reply.error(), Not(HasSubstr("PATHTOKEN")));
    EXPECT_THAT(reply.error(), Not(HasSubstr("PASSW0RD")));
    EXPECT_THAT(reply.error(), Not(HasSubstr("user")));
  }
}

TEST(HTTPRequest, RefusesToBuildARequestLineOrHeaderThatCouldBeForged) {
  HttpServer server;
  struct Case {
    std::string method;
    std::map<std::string, std::string> headers;
    std::string wantError;
  };
  const Case cases[] = {
      {"GE T", {}, "failed to create request: invalid method \"GE T\""},
      {"POST /x HTTP/1.1\r\nX-Evil:",
       {},
       "failed to create request: invalid method "
       "\"POST /x HTTP/1.1\\x0d\\x0aX-Evil:\""},
      {"POST",
       {{"Bad Name", "v"}},
       "failed to create request: invalid header field name "
       "\"Bad Name\""},
      {"POST",
       {{"authorization", "token\r\nX-Evil: 1"}},
       "failed to create request: invalid header field value for \"Authorization\""},
  };
  for (const Case& c : cases) {
    auto reply = HTTPRequest(c.method, server.url(), c.headers, "body", kShortTimeout);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), c.wantError);
  }
  EXPECT_THAT(server.requests(), IsEmpty());
}

TEST(Announce, PostsEachRunMessageByteForByte) {
  HttpServer server;
  LogCapture log;
  struct Case {
    std::string_view content;
    std::size_t wantSize;
  };
  const Case cases[] = {{kCkStartContent, 142},
                        {kCkEndContent, 135},
                        {kMysqlStartContent, 124},
                        {kMysqlEndContent, 124}};
  for (const Case& c : cases) announce(server.url("/send?key=k"), c.content);

  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].content);
    EXPECT_EQ(requests[i].method, "POST");
    EXPECT_EQ(requests[i].target, "/send?key=k");
    EXPECT_EQ(requests[i].body, webhookBody(cases[i].content));
    EXPECT_EQ(requests[i].body.size(), cases[i].wantSize);
    EXPECT_THAT(requests[i].headerValues("Content-Type"), ElementsAre("application/json"));
  }
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(Announce, WithoutUrlSendsAndLogsNothing) {
  LogCapture log;
  announce("", kMysqlStartContent);
  EXPECT_THAT(log.lines(), IsEmpty());
}

TEST(Announce, LogsAFailureWithTheErrorAndTheBodyAndNeverTheKey) {
  HttpServer server;
  LogCapture log;
  server.setReply(Reply::complete(500));
  announce(server.url("/hook/PATHTOKEN?key=SECRETKEY"), kCkEndContent);
  server.setReply(Reply::never());
  announce(server.url("/hook/PATHTOKEN?key=SECRETKEY"), kCkEndContent, kShortTimeout);

  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_THAT(lines[0], HasSubstr("HTTPRequest "));
  EXPECT_THAT(lines[0], HasSubstr("request failed with status: 500"));
  EXPECT_THAT(lines[0], HasSubstr("mentioned_list"));
  EXPECT_THAT(lines[1], HasSubstr("failed to send request: "));
  EXPECT_THAT(lines[1], HasSubstr(":" + std::to_string(server.port()) + "/hook/***?***"));
  for (const std::string& line : lines) {
    EXPECT_THAT(line, Not(HasSubstr("SECRETKEY")));
    EXPECT_THAT(line, Not(HasSubstr("PATHTOKEN")));
  }
}

}  // namespace
}  // namespace ao
