/*
 * Turns a statement's report into one text line and sends it to standard output, or to a sink when
 * one is set. The line is complete before the lock is taken; the sink then runs under that lock,
 * so a sink must not log a statement or replace itself.
 */
#include "db/mysql_statement_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace ao {
namespace {

std::mutex g_sinkMutex;
std::function<void(std::string_view)> g_sink;

void AppendOneLine(std::string& out, std::string_view text) {
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
}

void WriteAll(std::string_view bytes) {
  // write may take only part of the bytes, so each pass drops what was taken and goes on with the
  // rest.
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to report a broken standard output
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

std::string FormatStatementLine(const StatementReport& report) {
  char numbers[64];
  // 1.5 ms and 3 rows give "1.50ms rows:3 ".
  std::snprintf(numbers, sizeof numbers, "%.2fms rows:%lld ",
                std::chrono::duration<double, std::milli>(report.duration).count(),
                static_cast<long long>(report.rows));
  std::string line = "[mysql] ";
  if (report.failed) {
    line += "error: ";
    AppendOneLine(line, report.error);
    line += ' ';
  }
  line += numbers;
  AppendOneLine(line, report.statement);
  line += '\n';
  return line;
}

void WriteStatementLine(const StatementReport& report) {
  const std::string line = FormatStatementLine(report);
  {
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
      g_sink(line);
      return;
    }
  }
  WriteAll(line);
}

void SetStatementLogSinkForTest(std::function<void(std::string_view line)> sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

}  // namespace ao
