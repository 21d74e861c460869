/*
 * Loads one registration time per position id into memory and answers text keys from it. The load
 * pages through the mapping table by id, joins each page with its users, and charges the memory
 * budget page by page. Because find() takes an id missing from the map as having no mapping, its
 * answers hold only after a load that reached the end of the table.
 */
#include "lookups/registration_times.h"

#include <algorithm>
#include <string>
#include <variant>

namespace ao {
namespace {

constexpr int64_t kPageRows = 10000;
// MySQL compares a text with an integer column as doubles. Whole numbers below 2^53 each have a
// double of their own, so matching them as integers gives the same result.
constexpr int64_t kExact = int64_t{1} << 53;
// A kept position id as the map holds it: key, value and the node around them.
constexpr int64_t kEntryBytes = 96;

// A failed query and a missing column both count as not an integer, which makes the load decline
// instead of reporting an error.
bool integerColumn(const MysqlDB& db) {
  Result<RowSet> rows = db.query(
      "SELECT LOWER(DATA_TYPE) IN ('tinyint', 'smallint', 'mediumint', 'int', 'bigint') FROM "
      "information_schema.COLUMNS WHERE TABLE_SCHEMA = 'Velmor_subjectdb' AND "
      "TABLE_NAME = 'dwd_f_userbase_id_mapping' AND COLUMN_NAME = 'position_id'");
  if (!rows.ok()) return false;
  const Result<std::optional<int64_t>> integer = firstNumber(*rows);  // no row: no such column
  return integer.ok() && integer->value_or(0) != 0;
}

}  // namespace

// Takes only the plain decimal spelling: "42" and "-7" pass, while "", "007", "+5" and
// "9007199254740992" (2^53) give nullopt and are left to a statement.
std::optional<int64_t> RegistrationTimes::exactKey(std::string_view key) {
  const bool negative = !key.empty() && key.front() == '-';
  std::string_view digits = negative ? key.substr(1) : key;
  // At most 16 digits: 2^53 has 16.
  if (digits.empty() || digits.size() > 16 || (digits.size() > 1 && digits.front() == '0')) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value >= kExact) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::optional<RegistrationTimeRow>> RegistrationTimes::find(
    std::string_view key) const {
  const std::optional<int64_t> id = exactKey(key);
  if (!id) return std::nullopt;
  const auto found = first_.find(*id);
  if (found == first_.end()) return std::optional<RegistrationTimeRow>();
  return std::optional<RegistrationTimeRow>(
      RegistrationTimeRow{.PositionId = *id, .LRegistedate = found->second.registered});
}

Result<LoadOutcome> loadRegistrationTimes(const MysqlDB& velmorSubject, RegistrationTimes& into,
                                          MemoryBudget& budget) {
  if (!integerColumn(velmorSubject)) return LoadOutcome{"position_id is not an integer column"};
  // The LIMIT sits inside the subquery, so it counts mappings before the join and a mapping with
  // several user rows is never split between two pages.
  const std::string sql =
      "SELECT m.id, m.position_id, b.id, b.l_registedate FROM (SELECT id, position_id, userid "
      "FROM Velmor_subjectdb.dwd_f_userbase_id_mapping WHERE position_id IS NOT NULL AND id > ? "
      "ORDER BY id LIMIT " +
      std::to_string(kPageRows) +
      ") AS m LEFT JOIN Velmor_subjectdb.dwd_f_userbase_baseinfo AS b ON m.userid = b.userid "
      "ORDER BY m.id";
  // Returns what the finished pages took; the page in hand has not been charged yet.
  const auto failed = [&](const Error& error) -> Result<LoadOutcome> {
    budget.give(into.bytes_);
    return error;
  };
  int64_t after = INT64_MIN;
  for (;;) {
    Result<RowSet> page = velmorSubject.query(sql, {after});
    if (!page.ok()) return failed(page.failure());
    const int64_t before = into.rows();
    int64_t mappings = 0;  // the page's mapping ids (its rows come in their order)
    int64_t last = after;
    for (std::size_t row = 0; row < page->size(); ++row) {
      RegistrationTimes::First candidate;
      int64_t position = 0;
      for (Status read : {assignCell(page->at(row, 0), candidate.mappingId),
                          assignCell(page->at(row, 1), position),
                          assignCell(page->at(row, 3), candidate.registered)}) {
        if (!read.ok()) return failed(read.failure());
      }
      if (!std::holds_alternative<std::monostate>(page->at(row, 2))) {
        int64_t userRowId = 0;
        if (Status read = assignCell(page->at(row, 2), userRowId); !read.ok()) {
          return failed(read.failure());
        }
        candidate.userRowId = userRowId;
      }
      // Counts mappings, not rows: one mapping joined with three user rows adds 1, which keeps the
      // count comparable with the LIMIT.
      if (candidate.mappingId != last) ++mappings;
      last = std::max(last, candidate.mappingId);
      auto [kept, added] = into.first_.try_emplace(position, candidate);
      if (added) continue;
      // The lowest mapping id, then the lowest user row id, NULL (no user) first.
      const RegistrationTimes::First& held = kept->second;
      // Rows of one mapping arrive in no fixed user order, so they are compared here: with (5, 9)
      // held, (5, 3) replaces it and (6, 1) does not.
      if (candidate.mappingId < held.mappingId ||
          (candidate.mappingId == held.mappingId &&
           (!candidate.userRowId || (held.userRowId && *candidate.userRowId < *held.userRowId)))) {
        kept->second = candidate;
      }
    }
    // Only position ids new to the map are charged, and after they were inserted.
    const int64_t pageBytes = (into.rows() - before) * kEntryBytes;
    if (!budget.take(pageBytes)) {
      budget.give(into.bytes_);
      return LoadOutcome{"beyond the memory for lookups"};
    }
    into.bytes_ += pageBytes;
    // A short page is the last one: 25000 mappings end on a page of 5000, while exactly 20000 need
    // a third, empty page.
    if (mappings < kPageRows) return LoadOutcome{};
    after = last;
  }
}

}  // namespace ao
