#pragma once
// What a single-row lookup answers: an error, no matching row (nullopt), or the row. Callers
// log errors but go on silently with an empty record when no row matches.

#include <optional>

#include "base/result.h"

namespace ao {

template <class Record>
using Lookup = Result<std::optional<Record>>;

}  // namespace ao
