#pragma once
// What a target's check of its tables found, table by table (for --check): whether each can
// take the writer's rows as defined, without changing anything.

#include <array>
#include <string>

#include "base/result.h"
#include "records/detail_kind.h"

namespace ao {

struct TableCheck {
  std::string table;  // as the truncation names it
  Status status;      // why the table would be neither emptied nor written
};

using TableChecks = std::array<TableCheck, kDetailKindCount>;

}  // namespace ao
