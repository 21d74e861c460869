#pragma once
// Webhook addresses carry their key in the query (…/send?key=…) and may carry a user and
// password: neither may reach an error text or a log line.

#include <string>
#include <string_view>

namespace ao {

// scheme://host[:port]/path of `url`: user info, query and fragment dropped. Works on any
// text, also on one that is not a valid URL.
std::string redactUrl(std::string_view url);

// `text` with every secret part of `url` (the query, the fragment, the user info, the user
// and the password, raw and percent-decoded) replaced by "***"; an occurrence of the whole
// `url` becomes its redacted form.
std::string scrubUrlSecrets(std::string_view text, std::string_view url);

}  // namespace ao
