#pragma once
// Webhook addresses carry their key in the query (…/send?key=…) or in the path
// (…/hook/<token>), and may carry a user and password: none of it may reach an error text or a
// log line.

#include <string>
#include <string_view>

namespace ao {

// `url` as it may be shown: scheme, host, port and the first path segment as written; the user
// info, the rest of the path, the query and the fragment each become "***" where present:
//   http://u:pw@127.0.0.1:47999/hook/TOKEN/x?access_token=Q#f
//   -> http://***@127.0.0.1:47999/hook/***?***#***
// The form is fixed, so that the same setting always shows the same way. Works on any text,
// also on one that is not a valid URL.
std::string redactUrl(std::string_view url);

// `text` with every secret part of `url` (the user info, the user and the password, the path
// after its first segment, the query, the fragment; each raw and percent-decoded) replaced by
// "***"; an occurrence of the whole `url` becomes its redacted form.
std::string scrubUrlSecrets(std::string_view text, std::string_view url);

}  // namespace ao
