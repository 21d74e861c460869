#pragma once
// Values of a statement's placeholders, and how a statement text takes them.
//
// Every value is sent as a bound parameter, never pasted into the text. A placeholder whose
// value is a list stands for a parenthesised list of placeholders, one per element:
//   "state IN ?" with ParamList{"1", "-1"}  ->  "state IN (?,?)" with "1", "-1"
// and an empty list becomes "(NULL)", which matches nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/instant.h"
#include "base/result.h"

namespace ao {

using ScalarParam = std::variant<std::nullptr_t, int64_t, std::string, Instant>;
using ParamList = std::vector<ScalarParam>;
using Param = std::variant<std::nullptr_t, int64_t, std::string, Instant, ParamList>;
using Params = std::vector<Param>;

// A value as sent to the server; uint64_t serves the unsigned fields of records.
using BoundValue = std::variant<std::nullptr_t, int64_t, uint64_t, std::string, Instant>;

// A statement text with one placeholder per value, ready to prepare.
struct BoundStatement {
  std::string sql;
  std::vector<BoundValue> values;
};

// Expands list placeholders. A "?" inside a quoted literal or identifier ('..', "..", `..`)
// is text, not a placeholder. Fails when placeholders and values differ in number.
Result<BoundStatement> bindParams(std::string_view sql, const Params& params);

// The statement with its values filled in, for reading in the statement log only: texts
// single-quoted with quotes and backslashes escaped and control bytes shown escaped, times
// as 'YYYY-MM-DD hh:mm:ss' local. Line breaks of the text itself become blanks.
std::string renderStatement(const BoundStatement& statement);

// A text as a quoted SQL literal (see RenderStatement).
std::string quoteLiteral(std::string_view text);

// A table or column name as a quoted identifier; "db.table" quotes each part.
std::string quoteIdentifier(std::string_view name);

}  // namespace ao
