#pragma once
// What a field of a detail record holds, as the targets see it: each target decides from the
// declared type of a column whether that column can take the field's values.

#include <cstdint>
#include <string>
#include <type_traits>

#include "base/instant.h"

namespace ao {

enum class FieldKind { kText, kInteger, kTime };

template <class Field>
constexpr FieldKind fieldKindOf() {
  if constexpr (std::is_same_v<Field, std::string>) {
    return FieldKind::kText;
  } else if constexpr (std::is_same_v<Field, int64_t>) {
    return FieldKind::kInteger;
  } else {
    static_assert(std::is_same_v<Field, OptInstant>, "a detail field is a text, amount or time");
    return FieldKind::kTime;
  }
}

// "a text", "an amount", "a time": for the reasons a column is refused.
constexpr const char* kindName(FieldKind field) {
  switch (field) {
    case FieldKind::kText:
      return "a text";
    case FieldKind::kInteger:
      return "an amount";
    case FieldKind::kTime:
      return "a time";
  }
  return "a value";
}

}  // namespace ao
