#pragma once
// The guard every scan ends with, so that no failure of a scan goes further than its pipeline and
// the operator always sees how the scan ended:
//   - `body` runs the scan; a failure it returns, or anything it throws, is logged with its
//     reason (the scan's panic line, with "reason") and ends the scan there;
//   - the scan counts as failed in the run's tally, once, when anything failed: what the body
//     returned or threw, or what it logged and went on from, for which it sets `failed` (a failed
//     count, a page whose work failed, an interruption);
//   - the scan's closing line is always written, and last.
// Never throws. A scan never closes a queue: that is its caller's step once the guard returns.

#include <atomic>
#include <functional>

#include "base/result.h"
#include "flow/run_tally.h"
#include "pipelines/scan_texts.h"

namespace ao {

using ScanBody = std::function<Status(std::atomic<bool>& failed)>;

void guardScan(const ScanTexts& texts, RunTally& tally, const ScanBody& body) noexcept;

}  // namespace ao
