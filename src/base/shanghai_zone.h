#pragma once
// Asia/Shanghai, the zone of the schedule and of the times shown to the business.

#include <date/tz.h>

#include <exception>

#include "base/result.h"

namespace ao {

inline Result<const date::time_zone*> locateShanghai() {
  try {
    return date::locate_zone("Asia/Shanghai");
  } catch (const std::exception& e) {
    return Error{ErrorKind::kNotFound, e.what()};
  }
}

}  // namespace ao
