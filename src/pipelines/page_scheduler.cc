#include "pipelines/page_scheduler.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common_utils/log/log.h"
#include "run/bounded_queue.h"

namespace ao {
namespace {

namespace log = common_utils::log;

void logPage(const ScanTexts& texts, int64_t number) {
  log::Info(texts.pageMessage, log::Int(texts.pageKey, number));
}

// One page task of the concurrent schedule: handles the pages handed to it until the hand-off
// closes, and frees a page's slot when done with it. A failure ends only the page it happened in.
void pageTask(const PageWork& work, const ScanTexts& texts, BoundedQueue<Page>& handoff,
              std::counting_semaphore<>& slots, std::atomic<bool>& failed) {
  while (std::optional<Page> page = handoff.take()) {
    struct FreeSlot {
      std::counting_semaphore<>& slots;
      ~FreeSlot() { slots.release(); }
    } freeSlot{slots};
    std::string reason;
    try {
      logPage(texts, page->number);
      work(std::move(page->rows))();
      continue;
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "unknown exception";
    }
    failed = true;
    log::Info(texts.panicMessage, log::String("reason", reason),
              log::Int(texts.pageKey, page->number));
  }
}

}  // namespace

Status handPagesOnInOrder(PageReader& reader, const PageWork& work, const ScanTexts& texts) {
  struct Ahead {
    int64_t number;
    std::future<PageStep> prepared;
  };
  BoundedQueue<std::packaged_task<PageStep()>> preparations(kScanPagesAhead);
  std::deque<Ahead> ahead;
  std::vector<std::jthread> preparers;
  // Declared last, so it closes the queue first on the way out: the preparers finish what was
  // handed to them, then end and are joined.
  CloseOnExit<std::packaged_task<PageStep()>> closeOnExit(preparations);
  preparers.reserve(static_cast<size_t>(kScanPagesAhead));
  for (int i = 0; i < kScanPagesAhead; ++i) {
    preparers.emplace_back([&preparations] {
      while (std::optional<std::packaged_task<PageStep()>> preparation = preparations.take()) {
        (*preparation)();
      }
    });
  }
  const auto handOnFirst = [&texts, &ahead] {
    Ahead first = std::move(ahead.front());
    ahead.pop_front();
    logPage(texts, first.number);
    first.prepared.get()();
  };
  Status read;
  for (;;) {
    Result<std::optional<Page>> page = reader.next();
    if (!page.ok()) {
      read = page.failure();
      break;
    }
    if (!page->has_value()) break;
    std::packaged_task<PageStep()> preparation(
        [&work, rows = std::move((*page)->rows)]() mutable { return work(std::move(rows)); });
    ahead.push_back({(*page)->number, preparation.get_future()});
    preparations.push(std::move(preparation));
    if (ahead.size() == static_cast<size_t>(kScanPagesAhead)) handOnFirst();
  }
  while (!ahead.empty()) handOnFirst();
  return read;
}

Status handPagesOnConcurrently(PageReader& reader, const PageWork& work, const ScanTexts& texts,
                               int tasks, std::atomic<bool>& failed) {
  const int count = std::max(tasks, 1);
  std::counting_semaphore<> slots(count);
  BoundedQueue<Page> handoff(1);
  std::vector<std::jthread> workers;
  // Declared after the workers, so it closes the hand-off before they are joined: the tasks
  // finish the pages already handed to them, then end.
  CloseOnExit<Page> closeOnExit(handoff);

  workers.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    workers.emplace_back([&work, &texts, &handoff, &slots, &failed] {
      pageTask(work, texts, handoff, slots, failed);
    });
  }
  for (;;) {
    slots.acquire();
    Result<std::optional<Page>> page = reader.next();
    if (!page.ok()) return page.failure();
    if (!page->has_value()) return Status();
    handoff.push(std::move(**page));
  }
}

}  // namespace ao
