#pragma once
// The address of the ClickHouse HTTP interface, built from the settings. Only host and port go
// into the URL: credentials travel in headers, so they can never show in a URL or an error.

#include <string>
#include <string_view>

#include "base/result.h"

namespace ao {

// Every byte but letters, digits and "-", "_", ".", "~" as "%" and two upper-case hex digits.
std::string urlEncode(std::string_view text);

// "http://<host>/?wait_end_of_query=1", then "&database=<database>" when a database is named.
// `host` must be host:port: a name or IPv4 address (letters, digits, ".", "-", "_") or an IPv6
// address in brackets, a colon and a port of 1 to 65535 in digits. Anything else cannot name a
// server and is an error. wait_end_of_query makes the server hold the reply until the statement
// has ended, so that a failure is reported as an HTTP error, never after a "200 OK".
Result<std::string> clickhouseBaseUrl(std::string_view host, std::string_view database);

}  // namespace ao
