#pragma once
// How the server compares the keys of a lookup's column, for answering `column = ?` from memory.
// The program never compares texts by a collation of its own: the server hands out each value's
// comparison form, its WEIGHT_STRING under the column's collation. Two values the collation holds
// equal have the same form, with one exception the form undoes here: under a collation that pads
// (PAD SPACE), blanks at the end do not count in a comparison but do show in the weight, so the
// weight units of a blank (and of the characters weighing as one) at the end are dropped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "db/mysql/mysql_db.h"

namespace ao {

class KeyCollation {
 public:
  // The collation of `table`.`column` in the handle's database, as the server reports it;
  // nullopt when the column is not utf8mb4 text (its keys then are not answered from memory: a
  // key converted to another character set, or compared as a number, might match otherwise).
  static Result<std::optional<KeyCollation>> of(const MysqlDB& db, std::string_view table,
                                                std::string_view column);

  const std::string& name() const { return name_; }
  bool pads() const { return !spaceWeight_.empty(); }

  // A weight as the server gave it, made the comparison form of its value; nullopt when it
  // cannot be (a padding collation whose weight is not made of whole units).
  std::optional<std::string> formOf(std::string weight) const;

  // "WEIGHT_STRING(<expression> COLLATE <collation>)".
  std::string weightOf(std::string_view expression) const;

  // The comparison forms of keys, one statement for all; nullopt for a key whose form the
  // collation cannot give.
  Result<std::vector<std::optional<std::string>>> formsOf(
      const MysqlDB& db, const std::vector<std::string>& keys) const;

 private:
  KeyCollation(std::string name, std::string spaceWeight)
      : name_(std::move(name)), spaceWeight_(std::move(spaceWeight)) {}

  std::string name_;
  std::string spaceWeight_;  // a blank's weight when the collation pads; empty when not
};

}  // namespace ao
