#pragma once
// Names that go into ClickHouse statements as identifiers, whatever characters they hold.

#include <string>
#include <string_view>

namespace ao {

// `name` in backquotes, with backquotes and backslashes escaped by a backslash:
// a`b -> `a\`b`.
std::string quoteClickhouseIdentifier(std::string_view name);

// `name` as it is when it is a plain identifier (letters, digits and "_", not starting with a
// digit), which reads the same to a person and to the server; quoted otherwise.
std::string clickhouseIdentifier(std::string_view name);

}  // namespace ao
