#include "base/redact_url.h"

#include <algorithm>
#include <vector>

namespace ao {
namespace {

constexpr std::string_view kHidden = "***";

struct UrlParts {
  std::string_view scheme;        // with "://", or empty
  bool hasUserInfo = false;       // an "@" in the authority
  std::string_view userInfo;      // without the "@"
  std::string_view hostPort;      // host[:port]
  std::string_view firstSegment;  // "/" and the first path segment, or empty
  bool hasHiddenPath = false;     // a "/" after the first segment
  std::string_view hiddenPath;    // the rest of the path after that "/"
  std::string_view query;         // without the "?"
  bool hasQuery = false;
  std::string_view fragment;  // without the "#"
  bool hasFragment = false;
};

// A split by position only, so that it also serves texts that are not valid URLs.
UrlParts splitUrl(std::string_view url) {
  UrlParts parts;
  std::string_view rest = url;
  if (std::size_t sep = rest.find("://"); sep != std::string_view::npos) {
    parts.scheme = rest.substr(0, sep + 3);
    rest.remove_prefix(sep + 3);
  }
  if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.hasFragment = true;
    parts.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.hasQuery = true;
    parts.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  std::size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    std::string_view path = rest.substr(slash);
    std::size_t second = path.find('/', 1);
    parts.firstSegment = path.substr(0, second);
    if (second != std::string_view::npos) {
      parts.hasHiddenPath = true;
      parts.hiddenPath = path.substr(second + 1);
    }
  }
  // The last "@" ends the user info: a password may itself hold an unescaped "@".
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.hasUserInfo = true;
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
  out.append(parts.scheme);
  if (parts.hasUserInfo) out.append(kHidden).append("@");
  out.append(parts.hostPort).append(parts.firstSegment);
  if (parts.hasHiddenPath) out.append("/");
  if (!parts.hiddenPath.empty()) out.append(kHidden);
  if (!parts.query.empty()) out.append("?").append(kHidden);
  if (!parts.fragment.empty()) out.append("#").append(kHidden);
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
  addSecret(parts.hiddenPath);
  addSecret(parts.query);
  addSecret(parts.fragment);
  if (parts.hasQuery && parts.hasFragment) {
    // Query and fragment as they stand together in the URL.
    addSecret(url.substr(url.find('?', parts.scheme.size()) + 1));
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
  for (const std::string& secret : secrets) replaceAll(out, secret, kHidden);
  return out;
}

}  // namespace ao
