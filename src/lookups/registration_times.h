#pragma once
// The run-wide form of the enterprise registration lookup (registration_lookup.h): every mapping
// of Velmor_subjectdb.dwd_f_userbase_id_mapping with its user's registration time, streamed once
// by pages in id order, the first row of each position id kept (the lowest mapping id, then user
// id, as the lookup orders them).
//
// position_id is an integer column and the key is text: the server compares the two as numbers.
// A key spelled as a plain decimal integer (an optional minus, no leading zero, no blank) below
// 2^53 in magnitude equals exactly one integer under any such comparison, so it is answered from
// memory; every other key ("0123", "12 ", "1e3", a larger number) keeps the page form, where the
// server decides.

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "lookups/loaded_rows.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// Its name in the run summary's lookups.
inline constexpr std::string_view kRegistrationLookupName =
    "Velmor_subjectdb.dwd_f_userbase_id_mapping.position_id";

class RegistrationTimes {
 public:
  // The integer a key names exactly (see above); nullopt for any other key.
  static std::optional<int64_t> exactKey(std::string_view key);

  // The lookup's answer for the key (a row, or none found); nullopt when the key is not one
  // this form answers.
  std::optional<std::optional<RegistrationTimeRow>> find(std::string_view key) const;

  int64_t rows() const { return static_cast<int64_t>(first_.size()); }
  int64_t bytes() const { return bytes_; }

 private:
  friend Result<LoadOutcome> loadRegistrationTimes(const MysqlDB&, RegistrationTimes&,
                                                   MemoryBudget&);
  struct First {
    int64_t mappingId = 0;
    std::optional<int64_t> userRowId;  // none: the mapped user has no row
    OptInstant registered;
  };
  std::unordered_map<int64_t, First> first_;
  int64_t bytes_ = 0;
};

// Loads the registration times into `into`, taking their memory from `budget`; the outcome says
// why they are not kept (position_id is not an integer column, or the rows do not fit), and the
// lookup then keeps the page form. An error when a statement fails.
Result<LoadOutcome> loadRegistrationTimes(const MysqlDB& velmorSubject, RegistrationTimes& into,
                                          MemoryBudget& budget);

}  // namespace ao
