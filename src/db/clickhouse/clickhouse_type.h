#pragma once
// A column type as ClickHouse describes it (system.columns): "Nullable(String)",
// "LowCardinality(Nullable(String))", "Decimal(18, 2)", "DateTime('Asia/Shanghai')",
// "FixedString(16)", ...

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace ao {

struct ClickhouseType {
  std::string text;  // as described, for messages
  bool nullable = false;
  bool lowCardinality = false;
  // The type inside Nullable and LowCardinality: its name and its arguments, each trimmed and
  // without the quotes of a text argument ("Decimal", {"18", "2"}; "DateTime", {"UTC"}).
  std::string name;
  std::vector<std::string> arguments;
};

// The parts of a type text; an error when its parentheses or quotes do not close.
Result<ClickhouseType> parseClickhouseType(std::string_view text);

}  // namespace ao
