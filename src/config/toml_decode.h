#pragma once
// Lenient conversion of one TOML value to a field of the configuration record, on top of
// toml++: operators write numbers and booleans quoted, booleans as 0/1, and so on.
//
//   integer field: a TOML integer; a float without fraction (20.0); a string holding a
//                  decimal integer with optional sign ("20", " -3 "); an empty string is 0.
//   boolean field: a TOML boolean; a number (non-zero is true); a string "true"/"false"
//                  in any case or a decimal integer ("1", "0"); an empty string is false.
//   text field:    a TOML string; an unquoted integer, float, boolean, date or time is
//                  taken as its text (Password = 123456 gives "123456").
// Anything else is an error: "abc" or 1.5 for an integer, a table or array for any field,
// an integer that does not fit in 64 bits. Blanks around a quoted number are ignored.

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace ao {

// Where a value was written, so that an error names the file, section and key.
struct ValuePlace {
  std::string_view file;
  std::string_view section;  // as written in the file
  std::string_view key;      // as written in the file
};

Result<std::string> decodeText(const toml::node& value, const ValuePlace& place);
Result<int64_t> decodeInt(const toml::node& value, const ValuePlace& place);
Result<bool> decodeBool(const toml::node& value, const ValuePlace& place);

// ASCII comparison without regard to case; section and key names are matched this way.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// "conf/config.toml:12: [Log] MaxSize: " + what, the line being that of the value.
std::string placeError(const toml::node& value, const ValuePlace& place, std::string_view what);

}  // namespace ao
