/*
 * Turns a statement report into one line and hands it to standard output, or to a replaceable sink
 * when one is set. Formatting touches no shared state, so it runs before the lock is taken;
 * g_sinkMutex guards g_sink alone, and writes to standard output happen outside it.
 */
#include "db/mysql/mysql_statement_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace ao {
namespace {

std::mutex g_sinkMutex;
std::function<void(std::string_view)> g_sink;

void appendOneLine(std::string& out, std::string_view text) {
  for (char c : text) out += (c == '\n' || c == '\r') ? ' ' : c;
}

void writeAll(std::string_view bytes) {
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

std::string formatStatementLine(const StatementReport& report) {
  // Large enough at the int64 extremes: 17 characters of milliseconds, 8 of label, 20 of rows, a
  // blank and the terminator make 47.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%.2fms rows:%lld ",
                std::chrono::duration<double, std::milli>(report.duration).count(),
                static_cast<long long>(report.rows));
  std::string line = "[mysql] ";
  if (report.failed) {
    line += "error: ";
    appendOneLine(line, report.error);
    line += ' ';
  }
  line += numbers;
  appendOneLine(line, report.statement);
  line += '\n';
  return line;
}

void writeStatementLine(const StatementReport& report) {
  const std::string line = formatStatementLine(report);
  {
    // Held while the sink runs, so a sink must not log a statement or replace itself: the mutex is
    // not recursive.
    std::lock_guard lock(g_sinkMutex);
    if (g_sink) {
      g_sink(line);
      return;
    }
  }
  writeAll(line);
}

void setStatementLogSinkForTest(std::function<void(std::string_view line)> sink) {
  std::lock_guard lock(g_sinkMutex);
  g_sink = std::move(sink);
}

}  // namespace ao
