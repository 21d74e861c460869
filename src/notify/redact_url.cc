#include "notify/redact_url.h"

#include <algorithm>
#include <vector>

namespace ao {
namespace {

struct UrlParts {
  std::string_view scheme;     // with "://", or empty
  std::string_view userInfo;   // without the "@"
  std::string_view hostPort;   // host[:port]
  std::string_view path;       // from the first "/" after the authority
  std::string_view afterPath;  // "?query#fragment", "#fragment" or empty
};

// A split by position only, so that it also serves texts that are not valid URLs.
UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  std::string_view rest = url;
  if (std::size_t sep = rest.find("://"); sep != std::string_view::npos) {
    parts.scheme = rest.substr(0, sep + 3);
    rest.remove_prefix(sep + 3);
  }
  std::size_t tail = rest.find_first_of("?#");
  if (tail != std::string_view::npos) {
    parts.afterPath = rest.substr(tail);
    rest = rest.substr(0, tail);
  }
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) parts.path = rest.substr(slash);
  // The last "@" ends the user info: a password may itself hold an unescaped "@".
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userInfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
  }
  parts.hostPort = authority;
  return parts;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

std::string redactUrl(std::string_view url) {
  UrlParts parts = splitUrl(url);
  std::string out;
  out.reserve(url.size());
  out.append(parts.scheme).append(parts.hostPort).append(parts.path);
  return out;
}

std::string scrubUrlSecrets(std::string_view text, std::string_view url) {
  std::string out(text);
  if (url.empty()) return out;
  replaceAll(out, url, redactUrl(url));

  UrlParts parts = splitUrl(url);
  std::vector<std::string> secrets;
  auto addSecret = [&secrets](std::string_view raw) {
    if (raw.empty()) return;
    secrets.emplace_back(raw);
    if (std::string decoded = percentDecode(raw); decoded != raw) secrets.push_back(decoded);
  };
  std::string_view tail = parts.afterPath;
  if (!tail.empty()) {
    addSecret(tail.substr(1));  // everything after the "?" or "#"
    if (std::size_t hash = tail.find('#'); hash != std::string_view::npos) {
      addSecret(tail.substr(1, hash - 1));  // the query on its own
      addSecret(tail.substr(hash + 1));     // the fragment on its own
    }
  }
  std::string_view info = parts.userInfo;
  addSecret(info);
  if (std::size_t colon = info.find(':'); colon != std::string_view::npos) {
    addSecret(info.substr(0, colon));
    addSecret(info.substr(colon + 1));
  }
  // Longest first, so that a part of a longer secret does not leave the rest of it behind.
  std::sort(secrets.begin(), secrets.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& secret : secrets) replaceAll(out, secret, "***");
  return out;
}

}  // namespace ao
