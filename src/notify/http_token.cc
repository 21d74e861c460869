/*
 * Classifies bytes by fixed ASCII ranges, so the answers do not depend on the process locale.
 */
#include "notify/http_token.h"

namespace ao {
namespace {

bool isTokenChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

char toUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char toLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool isHttpToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isTokenChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool isHttpHeaderValue(std::string_view text) {
  for (char c : text) {
    // Unsigned, because UTF-8 bytes from 0x80 up would be negative where char is signed and fail
    // as control characters; here they pass.
    auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\t') || u == 0x7f) return false;
  }
  return true;
}

std::string canonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? toUpper(c) : toLower(c);
    // Each "-" restarts the upper case: "x-API-key" becomes "X-Api-Key".
    upper = c == '-';
  }
  return out;
}

}  // namespace ao
