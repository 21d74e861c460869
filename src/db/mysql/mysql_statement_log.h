#pragma once
// The statement log of the MySQL handles, on standard output beside (not through) the
// program's log. It shows every failed statement (a lookup that finds no row included) and
// every statement its caller asks to see. One line per statement, written with one write:
//
//   [mysql] 2.31ms rows:100 SELECT ... ORDER BY id desc LIMIT 100
//
//   [mysql] error: <error text> 0.52ms rows:0 <statement>
//
// The statement has its values filled in (RenderStatement); the duration is in
// milliseconds with two decimals; rows counts the rows read, or those changed by a statement
// without a result. Line breaks in an error text become blanks. No credentials appear.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ao {

struct StatementReport {
  std::string_view statement{};  // rendered, values filled in
  std::chrono::nanoseconds duration{0};
  int64_t rows = 0;
  bool failed = false;
  std::string_view error{};  // when failed
};

// The line for a report, with its line feed.
std::string formatStatementLine(const StatementReport& report);

// Writes the report's line to standard output (or the test sink).
void writeStatementLine(const StatementReport& report);

// Tests: sends every line (with its line feed) to `sink` instead of standard output; an
// empty function restores standard output.
void setStatementLogSinkForTest(std::function<void(std::string_view line)> sink);

}  // namespace ao
