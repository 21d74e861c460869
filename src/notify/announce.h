#pragma once
// How a run tells the group chat that it starts or has ended.

#include <chrono>
#include <string>
#include <string_view>

#include "notify/http_request.h"

namespace ao {

// Posts webhookBody(content) to `url` as JSON; nothing when `url` is empty. A failure is
// logged under "HTTPRequest " and dropped: the run never waits on the chat beyond the
// time-out, the reply is not looked at and nothing is retried.
void announce(const std::string& url, std::string_view content,
              std::chrono::milliseconds timeout = kHTTPTimeout);

}  // namespace ao
