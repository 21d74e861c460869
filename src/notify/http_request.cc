#include "notify/http_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/redact_url.h"
#include "notify/http_token.h"

namespace ao {
namespace {

constexpr std::string_view kCreateFailed = "failed to create request: ";
constexpr std::string_view kSendFailed = "failed to send request: ";
constexpr std::string_view kReadFailed = "failed to read response body: ";

// A webhook replies with a few dozen bytes; a reply beyond this is not one we want in memory.
constexpr std::size_t kMaxReplyBytes = std::size_t{16} << 20;

struct EasyCleanup {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct UrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

CURLcode globalInit() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return code;
}

// Double-quoted, with control characters escaped, so that a bad method or header name
// cannot break the log line it ends up in.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  bool headDone = false;  // the final (non-1xx) reply head has fully arrived
  bool tooLarge = false;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) transfer->headDone = true;
  }
  return size * count;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  transfer->headDone = true;
  if (transfer->body.size() + n > kMaxReplyBytes) {
    transfer->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  try {
    transfer->body.append(data, n);
  } catch (const std::exception&) {
    return 0;
  }
  return n;
}

Error fail(std::string_view prefix, std::string_view detail, const std::string& url) {
  std::string text(prefix);
  text += detail;
  return Error{ErrorKind::kFailed, scrubUrlSecrets(text, url)};
}

// The header lines to send, or the reason the headers cannot be sent.
Result<std::unique_ptr<curl_slist, ListCleanup>> headerList(
    const std::map<std::string, std::string>& headers, bool sendsBody) {
  std::map<std::string, std::string> canonical;  // a later spelling of a name wins
  for (const auto& [name, value] : headers) {
    if (!isHttpToken(name))
      return Error{ErrorKind::kBadData, "invalid header field name " + quoted(name)};
    std::string key = canonicalHeaderKey(name);
    // The value may be a credential: name the header, never show the value.
    if (!isHttpHeaderValue(value))
      return Error{ErrorKind::kBadData, "invalid header field value for " + quoted(key)};
    // The body's framing is ours to set; a stray length would desynchronise the connection.
    if (key == "Content-Length" || key == "Transfer-Encoding") continue;
    canonical[key] = value;
  }
  std::vector<std::string> lines;
  for (const auto& [key, value] : canonical) {
    lines.push_back(value.empty() ? key + ";" : key + ": " + value);  // "Name;": empty value
  }
  // "Name:" removes a header libcurl adds by itself: it would wait for "100 Continue" before
  // larger bodies, and label a body without a type as form data.
  if (!canonical.contains("Expect")) lines.push_back("Expect:");
  if (sendsBody && !canonical.contains("Content-Type")) lines.push_back("Content-Type:");

  std::unique_ptr<curl_slist, ListCleanup> list;
  for (const std::string& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return Error{ErrorKind::kFailed, "out of memory"};
    list.release();  // `grown` is the same list, one line longer
    list.reset(grown);
  }
  return list;
}

Result<std::string> send(const std::string& methodIn, const std::string& url,
                         const std::map<std::string, std::string>& headers, std::string_view body,
                         std::chrono::milliseconds timeout) {
  if (CURLcode code = globalInit(); code != CURLE_OK) {
    return fail(kCreateFailed, std::string("curl_global_init: ") + curl_easy_strerror(code), url);
  }
  const std::string method = methodIn.empty() ? "GET" : methodIn;
  // libcurl puts a custom method on the wire as given: a blank or a line break in it would
  // let the caller forge the request line.
  if (!isHttpToken(method)) return fail(kCreateFailed, "invalid method " + quoted(method), url);

  const std::string shownUrl = quoted(redactUrl(url));
  if (url.find('\0') != std::string::npos) {
    return fail(kCreateFailed, "parse " + shownUrl + ": invalid control character in URL", url);
  }
  std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
  if (!parsed) return fail(kCreateFailed, "out of memory", url);
  if (CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    return fail(kCreateFailed, "parse " + shownUrl + ": " + curl_url_strerror(rc), url);
  }
  char* rawScheme = nullptr;
  curl_url_get(parsed.get(), CURLUPART_SCHEME, &rawScheme, 0);
  std::unique_ptr<char, CurlFree> scheme(rawScheme);
  std::string_view schemeText = scheme ? std::string_view(scheme.get()) : std::string_view();
  if (!equalsIgnoreCase(schemeText, "http") && !equalsIgnoreCase(schemeText, "https")) {
    return fail(kCreateFailed, "unsupported protocol scheme " + quoted(schemeText), url);
  }
  char* rawHost = nullptr;
  CURLUcode hostRc = curl_url_get(parsed.get(), CURLUPART_HOST, &rawHost, 0);
  std::unique_ptr<char, CurlFree> host(rawHost);
  if (hostRc != CURLUE_OK || !host || *host == '\0') {
    return fail(kCreateFailed, "no host in request URL " + shownUrl, url);
  }

  const bool isHead = method == "HEAD";
  const bool sendsBody = !isHead && !(method == "GET" && body.empty());
  auto list = headerList(headers, sendsBody);
  if (!list) return fail(kCreateFailed, list.error(), url);

  // Declared before the handle: libcurl may still touch them while it is cleaned up.
  Transfer transfer;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::unique_ptr<CURL, EasyCleanup> curl(curl_easy_init());
  if (!curl) return fail(kCreateFailed, "curl_easy_init failed", url);
  transfer.curl = curl.get();
  static const char kEmptyBody[] = "";

  CURLcode setup = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (setup == CURLE_OK) setup = curl_easy_setopt(curl.get(), option, value);
  };
  set(CURLOPT_ERRORBUFFER, errorBuffer);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_CURLU, parsed.get());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  // The environment's proxy settings must not reroute the webhook.
  set(CURLOPT_PROXY, "");
  set(CURLOPT_NOPROXY, "*");
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(timeout.count(), 1)));
  set(CURLOPT_HTTPHEADER, list->get());
  set(CURLOPT_HEADERFUNCTION, &onHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &onBody);
  set(CURLOPT_WRITEDATA, &transfer);
  if (isHead) {
    set(CURLOPT_NOBODY, 1L);  // a HEAD reply announces a length but carries no body
  } else if (sendsBody) {
    // Never a null pointer: libcurl would then read the body from standard input.
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_POSTFIELDS, body.empty() ? kEmptyBody : body.data());
    if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    set(CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  if (setup != CURLE_OK) return fail(kCreateFailed, curl_easy_strerror(setup), url);

  if (CURLcode rc = curl_easy_perform(curl.get()); rc != CURLE_OK) {
    std::string detail;
    if (transfer.tooLarge) {
      detail = "reply body larger than " + std::to_string(kMaxReplyBytes) + " bytes";
    } else {
      detail = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc);
    }
    return fail(transfer.headDone ? kReadFailed : kSendFailed,
                method + " " + shownUrl + ": " + detail, url);
  }
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status != 200)
    return Error{ErrorKind::kRefused, "request failed with status: " + std::to_string(status)};
  return std::move(transfer.body);
}

}  // namespace

Result<std::string> HTTPRequest(const std::string& method, const std::string& url,
                                const std::map<std::string, std::string>& headers,
                                std::string_view body, std::chrono::milliseconds timeout) {
  try {
    return send(method, url, headers, body, timeout);
  } catch (const std::exception& e) {  // only allocation failures can get here
    return fail(kSendFailed, e.what(), url);
  }
}

}  // namespace ao
