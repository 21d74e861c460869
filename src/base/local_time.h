#pragma once
// The process's local zone (TZ), exactly as localtime_r reads it, without its cost per value:
// localtime_r takes a process-wide lock on every call, and the job converts every time it reads
// or writes. Where the zone is one of the time zone database by name (TZ, or with TZ unset the
// link /etc/localtime), the span of instants around now in which it keeps one offset (for
// Asia/Shanghai everything since September 1991) is converted here, once checked against
// localtime_r; every other instant, and any other zone (a path, a POSIX rule), goes to
// localtime_r as before.

#include <cstdint>
#include <optional>

namespace ao {

// A UTC second as the local wall clock shows it.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int64_t offset = 0;  // seconds east of UTC

  bool operator==(const LocalTime&) const = default;
};

// The local zone as TZ gives it when taken. Taken once for a batch of values (a result set, a
// statement's parameters), it spares each of them the look at TZ; a change of TZ shows in the
// next one taken.
class LocalZone {
 public:
  static LocalZone current();

  // What localtime_r gives for `utcSeconds`; nothing where it fails.
  std::optional<LocalTime> timeAt(int64_t utcSeconds) const;
  // Its offset alone.
  std::optional<int64_t> offsetAt(int64_t utcSeconds) const;

 private:
  static LocalZone ofTz(const char* tz);

  // UTC seconds [begin_, end_) in which the zone keeps offset_; none when begin_ == end_.
  int64_t begin_ = 0;
  int64_t end_ = 0;
  int64_t offset_ = 0;
};

}  // namespace ao
