#pragma once
// The one HTTP sender of the job (the webhook announcements use it).

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ao {

// Time allowed for one whole exchange: connecting, sending, and reading the reply.
inline constexpr std::chrono::milliseconds kHTTPTimeout = std::chrono::seconds(10);

// Sends one request on a client of its own and returns the reply's body when the status
// is exactly 200. Header names are put in canonical form ("content-type" ->
// "Content-Type"), one value each; "Content-Length" and "Transfer-Encoding" in `headers`
// are ignored, the length comes from `body`. An empty method means GET. No proxy, no
// redirects, http and https only. A time-out of zero or less counts as 1 ms.
//
// Errors, by the stage that failed:
//   "failed to create request: …"     nothing was sent: a malformed URL, a scheme other
//                                     than http/https, a method that is not an HTTP
//                                     token, a header name or value HTTP does not allow
//                                     (control characters, CR/LF), libcurl set-up failures;
//   "failed to send request: …"       no complete reply head arrived: unknown host,
//                                     refused connection, TLS failure, time-out, a
//                                     connection closed or a malformed reply before the head
//                                     was complete;
//   "failed to read response body: …" the head arrived but the body did not: time-out or
//                                     closed connection in the body, a body over 16 MiB;
//   "request failed with status: N"   any status but 200 (the body is dropped).
// No error text holds the URL's query, fragment, user or password: the URL appears as
// scheme://host[:port]/path only.
Result<std::string> HTTPRequest(const std::string& method, const std::string& url,
                                const std::map<std::string, std::string>& headers,
                                std::string_view body,
                                std::chrono::milliseconds timeout = kHTTPTimeout);

}  // namespace ao
