/*
 * Turns a schedule text into value sets or a fixed interval, and computes the next run strictly
 * after a given instant. Parsing peels off an optional time zone prefix, then handles "@every" on
 * its own, while other descriptors are rewritten as six fields and share the ordinary path. A zero
 * interval marks a field schedule, and next() chooses its method by that. Field schedules are
 * searched in the zone's wall-clock time and converted back to instants, so changes of the zone's
 * offset matter only at that last step.
 */
#include "run/cron_schedule.h"

#include <array>
#include <exception>
#include <utility>

#include "run/cron_field.h"
#include "run/go_duration.h"

namespace ao {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// Far enough for any calendar rule (February 29 can be eight years apart, 2096 to 2104);
// near enough that a schedule that never matches ("0 0 0 30 2 *") costs little.
constexpr int kSearchYears = 8;

// Keeps the wall-clock arithmetic well inside the calendar's range.
constexpr date::sys_days kLastSearchStart{date::year{9000} / 1 / 1};

constexpr std::string_view kBlanks = " \t";

// Returns a view into the argument, empty when it holds nothing but blanks.
std::string_view trim(std::string_view s) {
  const size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(kBlanks) - begin + 1);
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Result<const date::time_zone*> locateZone(std::string_view name) {
  try {
    // locate_zone reports an unknown name by throwing; the exception is turned into an error
    // result here.
    return date::locate_zone(name);
  } catch (const std::exception&) {
    return Error{ErrorKind::kNotFound, "unknown time zone " + quoted(name)};
  }
}

// The six-field equivalents of the fixed descriptors.
std::string_view descriptorFields(std::string_view descriptor) {
  if (descriptor == "@yearly" || descriptor == "@annually") return "0 0 0 1 1 *";
  if (descriptor == "@monthly") return "0 0 0 1 * *";
  if (descriptor == "@weekly") return "0 0 0 * * 0";
  if (descriptor == "@daily" || descriptor == "@midnight") return "0 0 0 * * *";
  if (descriptor == "@hourly") return "0 0 * * * *";
  // The empty view is how parse recognises an unknown descriptor.
  return {};
}

}  // namespace

Result<CronSchedule> CronSchedule::parse(std::string_view spec, const date::time_zone* default_zone,
                                         sys_seconds every_start) {
  std::string_view text = trim(spec);
  if (text.empty()) return Error{ErrorKind::kBadData, "empty schedule"};

  CronSchedule schedule;
  schedule.zone_ = default_zone;
  // In "TZ=Asia/Shanghai 0 30 9 * * *" the "=" is at 2 and the blank at 16, so the name is the 13
  // characters between them. What remains may be six fields, a descriptor or "@every".
  if (text.starts_with("TZ=") || text.starts_with("CRON_TZ=")) {
    const size_t eq = text.find('=');
    const size_t blank = text.find_first_of(kBlanks);
    if (blank == std::string_view::npos) {
      return Error{ErrorKind::kBadData,
                   "time zone prefix " + quoted(text) + " is not followed by a schedule"};
    }
    const std::string_view name = text.substr(eq + 1, blank - eq - 1);
    if (name.empty()) return Error{ErrorKind::kBadData, "empty time zone name in " + quoted(spec)};
    auto zone = locateZone(name);
    if (!zone) return zone.failure();
    schedule.zone_ = *zone;
    text = trim(text.substr(blank));
  }
  // Checked only after the prefix, which may supply a zone when the default is null. Later calls
  // dereference zone_ without testing it.
  if (schedule.zone_ == nullptr)
    return Error{ErrorKind::kBadData, "no time zone to evaluate " + quoted(spec)};

  const std::string_view first_word = text.substr(0, text.find_first_of(kBlanks));
  if (first_word == "@every") {
    const std::string_view duration_text = trim(text.substr(first_word.size()));
    if (duration_text.empty())
      return Error{ErrorKind::kBadData, "@every needs a duration, as in \"@every 1h30m\""};
    auto duration = parseGoDuration(duration_text);
    if (!duration) return Error{ErrorKind::kBadData, "@every: " + duration.error()};
    if (duration->count() <= 0) {
      return Error{ErrorKind::kBadData,
                   "@every: duration " + quoted(duration_text) + " is not positive"};
    }
    // Whole seconds only: 1.5 s becomes 1 s. Raising 500 ms to 1 s also keeps every_ from being
    // zero, which next() would take for a field schedule.
    schedule.every_ = std::max(seconds{1}, std::chrono::floor<seconds>(*duration));
    schedule.every_start_ = every_start;
    return schedule;
  }
  if (text.starts_with("@")) {
    // The whole remaining text must match, so a descriptor followed by anything else is unknown.
    const std::string_view descriptor = text;
    text = descriptorFields(descriptor);
    if (text.empty()) return Error{ErrorKind::kBadData, "unknown descriptor " + quoted(descriptor)};
  }

  std::array<std::string_view, 6> fields;
  size_t count = 0;
  for (std::string_view rest = text; !rest.empty(); rest = trim(rest)) {
    const size_t end = std::min(rest.find_first_of(kBlanks), rest.size());
    // Words past the sixth are counted but not stored, so the error below can give the true
    // number.
    if (count < fields.size()) fields[count] = rest.substr(0, end);
    ++count;
    rest.remove_prefix(end);
  }
  if (count != fields.size()) {
    return Error{ErrorKind::kBadData,
                 "expected 6 fields (second minute hour day-of-month month day-of-week), found " +
                     std::to_string(count) + " in " + quoted(text)};
  }

  // The order must match the order of the fields in the text; indexes 3 and 5 below rely on it to
  // pick out the two day fields.
  const std::array<std::pair<const CronFieldKind*, std::bitset<64>*>, 6> targets = {{
      {&kSecondField, &schedule.seconds_},
      {&kMinuteField, &schedule.minutes_},
      {&kHourField, &schedule.hours_},
      {&kDayOfMonthField, &schedule.days_of_month_},
      {&kMonthField, &schedule.months_},
      {&kDayOfWeekField, &schedule.days_of_week_},
  }};
  for (size_t i = 0; i < fields.size(); ++i) {
    auto field = parseCronField(fields[i], *targets[i].first);
    if (!field) return field.failure();
    *targets[i].second = field->values;
    if (i == 3) schedule.any_day_of_month_ = field->any;
    if (i == 5) schedule.any_day_of_week_ = field->any;
  }
  return schedule;
}

// Changes only the copy. The start affects "@every" schedules alone, since the field search does
// not read it.
CronSchedule CronSchedule::withEveryStart(sys_seconds start) const {
  CronSchedule copy = *this;
  copy.every_start_ = start;
  return copy;
}

std::string CronSchedule::localText(sys_seconds at) const {
  return date::format("%Y-%m-%d %H:%M:%S", zone_->to_local(at));
}

sys_seconds CronSchedule::next(sys_seconds after) const {
  if (after >= kLastSearchStart) return kNever;
  if (every_.count() == 0) return nextByFields(after);
  // First multiple of the interval past `after`, counting from the start.
  int64_t k = 1;
  // With a start of 12:00:00, an interval of 90 s and `after` at 12:03:00, k is 180 / 90 + 1 = 3,
  // giving 12:04:30. An `after` before the start keeps k at 1, so the start itself is not a run.
  if (after >= every_start_) k = (after - every_start_) / every_ + 1;
  return every_start_ + k * every_;
}

// When either day field is unrestricted the other decides; when both are restricted a day
// that matches either one runs.
bool CronSchedule::dayMatches(date::year_month_day ymd, date::weekday wd) const {
  const bool by_month = days_of_month_.test(static_cast<unsigned>(ymd.day()));
  const bool by_week = days_of_week_.test(wd.c_encoding());
  // An unrestricted field has all its bits set, so "and" leaves the decision to the other one.
  // With both restricted, "0 0 0 13 * 5" runs on every 13th and on every Friday.
  if (any_day_of_month_ || any_day_of_week_) return by_month && by_week;
  return by_month || by_week;
}

// Walks the zone's wall clock forward, jumping whole months, days, hours and minutes that
// cannot match, and maps each matching wall-clock time back to an instant.
sys_seconds CronSchedule::nextByFields(sys_seconds after) const {
  using std::chrono::hours;
  using std::chrono::minutes;
  // One second on, because the result must be later than `after`.
  date::local_seconds t = zone_->to_local(after) + seconds{1};
  const date::year last_year =
      date::year_month_day{date::floor<date::days>(t)}.year() + date::years{kSearchYears};
  while (true) {
    const date::local_days day = date::floor<date::days>(t);
    const date::year_month_day ymd{day};
    // The only way out when no date can match, such as February 30.
    if (ymd.year() > last_year) return kNever;
    if (!months_.test(static_cast<unsigned>(ymd.month()))) {
      date::year_month next_month = ymd.year() / ymd.month();
      next_month += date::months{1};
      // Midnight on the first of the next month; December rolls into January of the next year.
      // Each jump clears the smaller units so that no earlier match is passed over.
      t = date::local_days{next_month / 1};
      continue;
    }
    if (!dayMatches(ymd, date::weekday{day})) {
      t = day + date::days{1};
      continue;
    }
    const date::hh_mm_ss<seconds> clock{t - day};
    const auto h = clock.hours().count();
    const auto m = clock.minutes().count();
    if (!hours_.test(h)) {
      // At hour 23 this is midnight of the next day, and the loop then checks month and day again.
      t = day + hours{h + 1};
      continue;
    }
    if (!minutes_.test(m)) {
      t = day + hours{h} + minutes{m + 1};
      continue;
    }
    if (!seconds_.test(clock.seconds().count())) {
      t += seconds{1};
      continue;
    }
    const date::local_info info = zone_->get_info(t);
    // A wall-clock time skipped when clocks go forward has no instant, so a run set for it is
    // passed over that day.
    if (info.result != date::local_info::nonexistent) {
      // For a repeated wall-clock time `first` holds the earlier of the two offsets.
      const sys_seconds at{t.time_since_epoch() - info.first.offset};
      // When clocks go back from 02:00 to 01:00 and `after` is the second 01:30, 01:45 maps to its
      // first pass, 45 minutes earlier. Such times are skipped, so the result never lies at or
      // before `after`.
      if (at > after) return at;
    }
    t += seconds{1};
  }
}

}  // namespace ao
