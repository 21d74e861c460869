#pragma once
// The lookups some rules need, passed in as plain functions so that the rules stay free of any
// database: the pipelines hand in the real lookups, the tests hand in lambdas.
//
// A lookup of one row answers the row, std::nullopt when there is none, or the error text of a
// failed query; a lookup of many rows answers them all (none is an empty list) or the error.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace ao {

template <class Record>
using LookupOne = std::function<Result<std::optional<Record>>(const std::string& key)>;

template <class Record>
using LookupAll = std::function<Result<std::vector<Record>>(const std::string& key)>;

// Calls `lookup`; a lookup that was never set is a failure, not a crash.
template <class T>
Result<T> runLookup(const std::function<Result<T>(const std::string&)>& lookup,
                    const std::string& key) {
  if (!lookup) return Error{"lookup not set"};
  return lookup(key);
}

}  // namespace ao
