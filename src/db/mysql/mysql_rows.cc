/*
 * Converts the cells of a result into the field types of records and finds the column that belongs
 * to a field. The cells lie in one flat array, row after row, so the row count follows from the
 * number of columns. The templates of RowSet look up each field's column once through columnIndex,
 * then call the assignCell overload that fits the field's type. firstNumber takes the same
 * conversion for a single value but keeps NULL apart from zero.
 */
#include "db/mysql/mysql_rows.h"

#include <charconv>
#include <limits>

#include "db/mysql/mysql_time.h"

namespace ao {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

template <class Integer>
Status parseInteger(std::string_view text, Integer& field) {
  // Parsed into a local first, so a failed conversion leaves the field untouched.
  Integer value{};
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12a" stops early, while an empty text, a leading blank and
  // a value out of range fail. "-1" fails for an unsigned field.
  if (error != std::errc() || stop != end) {
    const std::string shown =
        text.size() > 40 ? std::string(text.substr(0, 40)) + "..." : std::string(text);
    return Error{ErrorKind::kBadData, "cannot convert text \"" + shown + "\" to an integer"};
  }
  field = value;
  return Status();
}

}  // namespace

Status assignCell(const Cell& cell, int64_t& field) {
  if (std::holds_alternative<std::monostate>(cell)) {
    field = 0;
  } else if (const auto* i = std::get_if<int64_t>(&cell)) {
    field = *i;
  } else if (const auto* u = std::get_if<uint64_t>(&cell)) {
    // Compared as unsigned, before the cast: 9223372036854775808 is one too many and is refused,
    // where the cast would make it negative.
    if (*u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return Error{ErrorKind::kBadData,
                   "value " + std::to_string(*u) + " overflows a signed 64-bit integer"};
    }
    field = static_cast<int64_t>(*u);
  } else if (const auto* text = std::get_if<std::string_view>(&cell)) {
    return parseInteger(*text, field);
  } else {
    return Error{ErrorKind::kBadData, "cannot convert a time to an integer"};
  }
  return Status();
}

Status assignCell(const Cell& cell, uint64_t& field) {
  if (std::holds_alternative<std::monostate>(cell)) {
    field = 0;
  } else if (const auto* u = std::get_if<uint64_t>(&cell)) {
    field = *u;
  } else if (const auto* i = std::get_if<int64_t>(&cell)) {
    // Without this check -1 would be stored as 18446744073709551615.
    if (*i < 0) return Error{ErrorKind::kBadData, "value " + std::to_string(*i) + " is negative"};
    field = static_cast<uint64_t>(*i);
  } else if (const auto* text = std::get_if<std::string_view>(&cell)) {
    return parseInteger(*text, field);
  } else {
    return Error{ErrorKind::kBadData, "cannot convert a time to an integer"};
  }
  return Status();
}

Status assignCell(const Cell& cell, std::string& field) {
  if (std::holds_alternative<std::monostate>(cell)) {
    field.clear();
  } else if (const auto* text = std::get_if<std::string_view>(&cell)) {
    field = *text;
  } else if (const auto* i = std::get_if<int64_t>(&cell)) {
    field = std::to_string(*i);
  } else if (const auto* u = std::get_if<uint64_t>(&cell)) {
    field = std::to_string(*u);
  } else {
    // The branches above took every other alternative, so the cell holds a time and std::get
    // cannot throw. This overload never returns an error.
    field = formatWallClock(localWallClockOf(std::get<Instant>(cell)));
  }
  return Status();
}

Status assignCell(const Cell& cell, OptInstant& field) {
  if (std::holds_alternative<std::monostate>(cell)) {
    field.reset();
  } else if (const auto* time = std::get_if<Instant>(&cell)) {
    field = *time;
  } else {
    // Texts are not parsed as times; only a cell already read as a time is accepted.
    return Error{ErrorKind::kBadData, "cannot convert a non-time value to a time"};
  }
  return Status();
}

Result<std::optional<int64_t>> firstNumber(const RowSet& rows) {
  // Must come first, because at() does not check its bounds.
  if (rows.empty() || rows.columns().empty()) return Error{ErrorKind::kBadData, "no row answered"};
  // Tested before assignCell, which would turn NULL into 0 and lose the difference.
  if (std::holds_alternative<std::monostate>(rows.at(0, 0))) return std::optional<int64_t>();
  int64_t value = 0;
  if (Status read = assignCell(rows.at(0, 0), value); !read.ok()) return read.failure();
  return std::optional<int64_t>(value);
}

// rows_ is declared last and so set last, from the members, since the parameters have been moved
// from by then. Twelve cells over three columns make four rows; no columns means no rows and
// avoids dividing by zero.
RowSet::RowSet(std::vector<std::string> columns, std::vector<StoredCell> cells, std::string texts)
    : columns_(std::move(columns)),
      cells_(std::move(cells)),
      texts_(std::move(texts)),
      rows_(columns_.empty() ? 0 : cells_.size() / columns_.size()) {}

// The hint saves the search when columns follow the record's order. With columns n, a, b, c and
// fields a, b, c, the first lookup misses at 0 and finds 1, then the hints 2 and 3 hit at once. A
// hint past the end is allowed. Among columns of the same name the hinted one wins, else the
// first.
int RowSet::columnIndex(std::string_view name, size_t hint) const {
  if (hint < columns_.size() && equalsIgnoringCase(columns_[hint], name)) {
    return static_cast<int>(hint);
  }
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (equalsIgnoringCase(columns_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace ao
