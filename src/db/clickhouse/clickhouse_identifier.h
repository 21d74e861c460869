#pragma once
// Names and texts that go into ClickHouse statements, whatever characters they hold.

#include <string>
#include <string_view>

namespace ao {

// `name` in backquotes, with backquotes and backslashes escaped by a backslash:
// a`b -> `a\`b`.
std::string quoteClickhouseIdentifier(std::string_view name);

// `name` as it is when it is a plain identifier (letters, digits and "_", not starting with a
// digit), which reads the same to a person and to the server; quoted otherwise.
std::string clickhouseIdentifier(std::string_view name);

// `text` as a string literal, with quotes and backslashes escaped by a backslash: it's -> 'it\'s'.
std::string quoteClickhouseLiteral(std::string_view text);

}  // namespace ao
