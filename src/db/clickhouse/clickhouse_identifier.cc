#include "db/clickhouse/clickhouse_identifier.h"

namespace ao {

std::string quoteClickhouseIdentifier(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    if (c == '`' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '`';
  return quoted;
}

}  // namespace ao
