/*
 * Builds the JSON message by placing the escaped content between two fixed pieces of text.
 */
#include "notify/webhook_body.h"

#include <cstdio>

namespace ao {
namespace {

void appendJsonEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    // Where char is signed, UTF-8 bytes would otherwise compare below 0x20 and be escaped.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
}

}  // namespace

std::string webhookBody(std::string_view content) {
  std::string body =
      "{\n"
      "\t\t\t\"msgtype\": \"text\",\n"
      "\t\t\t\"text\": {\n"
      "\t\t\t\t\"content\": \"";
  appendJsonEscaped(body, content);
  body +=
      "\",\n"
      "\t\t\t\t\"mentioned_list\":[\"@all\"]\n"
      "\t\t\t}\n"
      "\t\t}";
  return body;
}

}  // namespace ao
