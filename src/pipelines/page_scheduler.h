#pragma once
// Hands the pages that a reader reads on to the scan's work, in one of two schedules. A page's
// work comes in two steps (PageWork): the first gets the page as read and prepares it (its
// lookups), beside the preparation of other pages; the second, which the first returns, hands
// the page's rows on.
//   - In order (the sequential mode): the caller's task reads the pages. Each is prepared as soon
//     as it is read, by kScanPagesAhead threads that live as long as the scan (a thread per page
//     of 100 rows cost more than the page's work), up to kScanPagesAhead pages at a time; the
//     pages are logged and handed on in the caller's task, in page order. A failure in the work
//     ends the schedule: it is thrown on to the caller (the scan's guard).
//   - Concurrently (the order details): the caller's task reads the pages and hands each to one
//     of at most `tasks` page tasks, which logs, prepares and hands it on, so pages are handed on
//     in no fixed order and at most `tasks` are read and not yet done with. A failure in one
//     page's work ends that page only: it is logged (the panic line, with "reason" and the page
//     number) and `failed` is set; the other pages go on.
// Each page is logged (the scan's page line, with its number) as it is handed on. Both return
// once every thread they started has ended, on every path. A page that cannot be read ends the
// reading: its error is returned once the pages read before it have been handed on.

#include <atomic>
#include <functional>

#include "base/result.h"
#include "pipelines/page_reader.h"
#include "pipelines/scan_texts.h"

namespace ao {

inline constexpr int kScanPageTasks = 5;   // pages in flight at most, concurrent mode
inline constexpr int kScanPagesAhead = 3;  // pages in flight at most, sequential mode

// The step that hands a prepared page's rows on.
using PageStep = std::function<void()>;
// Prepares a page as read and returns the step that hands it on.
using PageWork = std::function<PageStep(RowSet&& rows)>;

Status handPagesOnInOrder(PageReader& reader, const PageWork& work, const ScanTexts& texts);

Status handPagesOnConcurrently(PageReader& reader, const PageWork& work, const ScanTexts& texts,
                               int tasks, std::atomic<bool>& failed);

}  // namespace ao
