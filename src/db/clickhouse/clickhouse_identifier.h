#pragma once
// Names that go into ClickHouse statements as identifiers, whatever characters they hold.

#include <string>
#include <string_view>

namespace ao {

// `name` in backquotes, with backquotes and backslashes escaped by a backslash:
// a`b -> `a\`b`.
std::string quoteClickhouseIdentifier(std::string_view name);

}  // namespace ao
