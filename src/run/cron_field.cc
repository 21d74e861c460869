/*
 * Parses one schedule field into a bitset of the values it admits. The text is split at commas,
 * and each item is reduced to a first value, a last value and a step, whose values are added to
 * the same set, so overlapping items simply merge. The first faulty item ends the parse with an
 * error that names the field and quotes its whole text. Ranges and names come from the kind passed
 * in, so one parser serves all six fields.
 */
#include "run/cron_field.h"

#include <array>
#include <cctype>
#include <string>

namespace ao {
namespace {

// The position gives the value: an index is added to the kind's min, so the order must not change.
constexpr std::array<std::string_view, 12> kMonthNames = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
constexpr std::array<std::string_view, 7> kDayNames = {"SUN", "MON", "TUE", "WED",
                                                       "THU", "FRI", "SAT"};

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is needed because toupper is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

class FieldParser {
 public:
  FieldParser(std::string_view text, const CronFieldKind& kind) : text_(text), kind_(kind) {}

  Error fail(const std::string& what) const {
    return Error{ErrorKind::kBadData,
                 std::string(kind_.name) + " field " + quoted(text_) + ": " + what};
  }

  // A number or a name, checked against the field's range.
  Result<int> value(std::string_view token) const {
    if (token.empty()) return fail("missing value");
    int v = 0;
    bool numeric = true;
    for (char c : token) {
      if (c < '0' || c > '9') {
        numeric = false;
        break;
      }
      // Digits stop being added once v exceeds 1000, so a long number cannot overflow, yet it
      // stays above every field's maximum and is rejected below.
      if (v <= 1000) v = v * 10 + (c - '0');
    }
    if (!numeric) {
      for (size_t i = 0; i < kind_.names.size(); ++i) {
        // For months, "MAR" has index 2 and min is 1, which gives 3.
        if (equalsIgnoreCase(token, kind_.names[i])) return kind_.min + static_cast<int>(i);
      }
      return fail(kind_.names.empty() ? quoted(token) + " is not a number"
                                      : "unknown name " + quoted(token));
    }
    if (v < kind_.min || v > kind_.max) {
      return fail(std::string(token) + " is out of range " + std::to_string(kind_.min) + "-" +
                  std::to_string(kind_.max));
    }
    return v;
  }

  Result<int> step(std::string_view token) const {
    if (token.empty()) return fail("missing step after \"/\"");
    int v = 0;
    for (char c : token) {
      if (c < '0' || c > '9') return fail("step " + quoted(token) + " is not a number");
      // The same cap as in value(): a huge step ends up at 10009 at most, still far past any
      // range, so only the first value is set.
      if (v <= 1000) v = v * 10 + (c - '0');
    }
    if (v == 0) return fail("step must be at least 1");
    return v;
  }

  // One list item into `field`.
  Status item(std::string_view item, CronField& field) const {
    if (item.empty()) return fail("empty list item");
    std::string_view range = item;
    std::string_view step_text;
    const size_t slash = item.find('/');
    const bool stepped = slash != std::string_view::npos;
    if (stepped) {
      range = item.substr(0, slash);
      step_text = item.substr(slash + 1);
    }
    int first = kind_.min;
    int last = kind_.max;
    bool any = false;
    if (range == "*" || range == "?") {
      any = true;
    } else {
      const size_t dash = range.find('-');
      // Without a dash, substr takes the whole range. With "-5" the low part is empty and fails as
      // a missing value.
      auto low = value(range.substr(0, dash));
      if (!low) return low.failure();
      first = last = *low;
      if (dash != std::string_view::npos) {
        auto high = value(range.substr(dash + 1));
        if (!high) return high.failure();
        last = *high;
        if (last < first) return fail("range " + quoted(range) + " runs backwards");
      } else if (stepped) {
        // In the minute field, "5/20" runs from 5 to 59 and sets 5, 25 and 45.
        last = kind_.max;
      }
    }
    int every = 1;
    if (stepped) {
      auto s = step(step_text);
      if (!s) return s.failure();
      every = *s;
    }
    // Both ends were checked against the kind's range, at most 59 here, so each v fits the 64
    // bits.
    for (int v = first; v <= last; v += every) field.values.set(static_cast<size_t>(v));
    // "*/1" still admits everything; "*/2" does not count as unrestricted.
    if (any && every == 1) field.any = true;
    return Status();
  }

  Result<CronField> parse() const {
    CronField field;
    std::string_view rest = text_;
    while (true) {
      const size_t comma = rest.find(',');
      Status s = item(rest.substr(0, comma), field);
      // A trailing comma leaves an empty rest, which item() rejects on the next turn.
      if (!s) return s.failure();
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    return field;
  }

 private:
  // Both members only refer to the caller's data, so a parser must not outlive the parseCronField
  // call that creates it.
  std::string_view text_;
  const CronFieldKind& kind_;
};

}  // namespace

const CronFieldKind kSecondField{"second", 0, 59, {}};
const CronFieldKind kMinuteField{"minute", 0, 59, {}};
const CronFieldKind kHourField{"hour", 0, 23, {}};
const CronFieldKind kDayOfMonthField{"day of month", 1, 31, {}};
const CronFieldKind kMonthField{"month", 1, 12, kMonthNames};
const CronFieldKind kDayOfWeekField{"day of week", 0, 6, kDayNames};

Result<CronField> parseCronField(std::string_view text, const CronFieldKind& kind) {
  return FieldParser(text, kind).parse();
}

}  // namespace ao
