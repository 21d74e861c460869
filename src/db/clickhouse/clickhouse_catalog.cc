/*
 * Asks a ClickHouse server, through its system tables, about the current database, the engine of a
 * table and the servers of a cluster. Each query names its columns in a fixed order, and the code
 * picks them out by index; a result without rows is reported as kNotFound. parseDistributedEngine
 * sends nothing: it takes the engine text that tableEngine returns as its second column apart,
 * with argumentsOf splitting the list and nameOf reading each name. The cluster name found there
 * is what clusterReplicas takes.
 */
#include "db/clickhouse/clickhouse_catalog.h"

#include <charconv>
#include <optional>

#include "db/clickhouse/clickhouse_identifier.h"
#include "db/clickhouse/tab_separated.h"

namespace ao {
namespace {

// The arguments of "name(a, b, f(c, d))" split at the commas outside quotes and parentheses,
// each trimmed; none when the text does not open with `name(` or its parenthesis never closes.
std::optional<std::vector<std::string_view>> argumentsOf(std::string_view clause,
                                                         std::string_view name) {
  // After starts_with, substr cannot throw: for a text that is just the name it gives an empty
  // view, which is not a parenthesis. A longer engine name with the same beginning is turned away
  // here too.
  if (!clause.starts_with(name) || clause.substr(name.size(), 1) != "(") return std::nullopt;
  std::vector<std::string_view> arguments;
  int depth = 0;
  char quote = 0;
  std::size_t start = name.size() + 1;
  for (std::size_t i = start; i < clause.size(); ++i) {
    const char c = clause[i];
    if (quote != 0) {
      if (c == '\\') {
        // Skips the escaped character, so that an escaped quote does not end the quoted text.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if ((c == ',' && depth == 0) || (c == ')' && depth-- == 0)) {
      // Reached at a comma of the outer list or at its closing parenthesis. The test above lowers
      // depth in passing: for "f(a, b)" the comma is seen at depth 1 and skipped, and the
      // parenthesis brings depth back to 0 without ending the list.
      std::string_view argument = clause.substr(start, i - start);
      while (!argument.empty() && argument.front() == ' ') argument.remove_prefix(1);
      while (!argument.empty() && argument.back() == ' ') argument.remove_suffix(1);
      arguments.push_back(argument);
      // Whatever follows the closing parenthesis is not looked at.
      if (c == ')') return arguments;
      start = i + 1;
    }
  }
  return std::nullopt;
}

// A name as an argument: bare (letters, digits, "_"), or in quotes with backslash escapes.
std::optional<std::string> nameOf(std::string_view argument) {
  if (argument.empty()) return std::nullopt;
  const char open = argument.front();
  if (open == '\'' || open == '"' || open == '`') {
    // A lone quote is both the first and the last character, hence the check of the size.
    if (argument.size() < 2 || argument.back() != open) return std::nullopt;
    std::string name;
    for (std::size_t i = 1; i + 1 < argument.size(); ++i) {
      // Drops the backslash and keeps the character after it, so an escaped quote becomes a plain
      // one. The bound keeps the step from landing on the closing quote.
      if (argument[i] == '\\' && i + 2 < argument.size()) ++i;
      name += argument[i];
    }
    return name;
  }
  // An expression such as currentDatabase() fails here on its parenthesis, so it is not mistaken
  // for a name.
  for (char c : argument) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return std::nullopt;
  }
  return std::string(argument);
}

// Reads the leading digits; a text without any, or with a number too large for int, gives 0 and no
// error.
int numberOf(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

Result<std::string> databaseEngine(const ClickhouseClient& db) {
  auto rows = queryRows(db,
                        "SELECT engine FROM system.databases WHERE name = currentDatabase() "
                        "FORMAT TabSeparated",
                        1, "the engine of the database");
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) return Error{ErrorKind::kNotFound, "the server lists no such database"};
  return std::move(rows->front()[0]);
}

// The table name goes in as a quoted literal. The selected columns, the count 2 and the indexes 0
// and 1 belong together and must change together.
Result<TableEngine> tableEngine(const ClickhouseClient& db, std::string_view table) {
  auto rows = queryRows(db,
                        "SELECT engine, engine_full FROM system.tables WHERE database = "
                        "currentDatabase() AND name = " +
                            quoteClickhouseLiteral(table) + " FORMAT TabSeparated",
                        2, "the engine of " + std::string(table));
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) {
    return Error{ErrorKind::kNotFound, "table " + std::string(table) + " does not exist"};
  }
  return TableEngine{std::move(rows->front()[0]), std::move(rows->front()[1])};
}

Result<DistributedEngine> parseDistributedEngine(std::string_view engineFull) {
  const std::optional<std::vector<std::string_view>> arguments =
      argumentsOf(engineFull, "Distributed");
  // Three is the minimum: a sharding key or further arguments may follow, and they are ignored.
  if (!arguments || arguments->size() < 3) {
    return Error{ErrorKind::kBadData,
                 "not a Distributed engine with a cluster, a database and a table: " +
                     std::string(engineFull)};
  }
  std::optional<std::string> names[3];
  for (int k = 0; k < 3; ++k) {
    names[k] = nameOf((*arguments)[k]);
    if (!names[k]) {
      return Error{ErrorKind::kBadData, "the Distributed engine's argument " +
                                            std::string((*arguments)[k]) +
                                            " is not a name: " + std::string(engineFull)};
    }
  }
  // The names are copies, while the arguments are views of engineFull; the result therefore does
  // not depend on the caller's text.
  return DistributedEngine{std::move(*names[0]), std::move(*names[1]), std::move(*names[2])};
}

// The result keeps the order of the query, by shard and then by replica within it, so the replicas
// of one shard stand next to each other.
Result<std::vector<ClusterReplica>> clusterReplicas(const ClickhouseClient& db,
                                                    std::string_view cluster) {
  auto rows = queryRows(db,
                        "SELECT shard_num, replica_num, concat(host_name, ':', toString(port)) "
                        "FROM system.clusters WHERE cluster = " +
                            quoteClickhouseLiteral(cluster) +
                            " ORDER BY shard_num, replica_num FORMAT TabSeparated",
                        3, "the servers of cluster " + std::string(cluster));
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) {
    return Error{ErrorKind::kNotFound,
                 "the server knows no cluster " + std::string(cluster) + " (system.clusters)"};
  }
  std::vector<ClusterReplica> replicas;
  for (std::vector<std::string>& row : *rows) {
    // The third column already has host and port joined, as in "host:9000".
    replicas.push_back({numberOf(row[0]), numberOf(row[1]), std::move(row[2])});
  }
  return replicas;
}

}  // namespace ao
