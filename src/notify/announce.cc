#include "notify/announce.h"

#include <exception>

#include "common_utils/log/log.h"
#include "notify/webhook_body.h"

namespace ao {

void announce(const std::string& url, std::string_view content, std::chrono::milliseconds timeout) {
  if (url.empty()) return;
  try {
    std::string body = webhookBody(content);
    auto reply = HTTPRequest("POST", url, {{"Content-Type", "application/json"}}, body, timeout);
    if (!reply) {
      namespace log = common_utils::log;
      log::Info("HTTPRequest ", log::Error(reply.error()), log::String("body", body));
    }
  } catch (const std::exception&) {
    // Only an allocation can fail here; an announcement must never end the run.
  }
}

}  // namespace ao
