/*
 * Decides once per run and lookup name whether rows are served from memory or by page statements,
 * and remembers the outcome. A request finds its slot by name, locks it, and loads on the first
 * call; later callers get the stored rows, or null for the page form. The slot map and the list of
 * learnt forms have their own mutexes, so a long load holds up callers of its own slot but not
 * loads under other names.
 */
#include "lookups/run_lookups.h"

namespace ao {

namespace log = common_utils::log;

const MysqlDB& sourceDb(const DatabaseHandles& db, SourceDb which) {
  switch (which) {
    case SourceDb::kAnalysis:
      return *db.analysis;
    case SourceDb::kVelmor:
      return *db.velmor;
    case SourceDb::kVelmorSubject:
      return *db.velmorSubject;
  }
  // Reached only by a value that no case names.
  return *db.analysis;
}

// The map's lock is dropped on return, yet the reference stays good: slots are held by pointer and
// none is ever erased. The slot's own fields need its loading mutex.
RunLookups::Slot& RunLookups::slotOf(std::string_view name) {
  std::lock_guard lock(slotsMutex_);
  auto found = slots_.find(name);
  if (found == slots_.end()) found = slots_.emplace(name, std::make_unique<Slot>()).first;
  return *found->second;
}

int64_t RunLookups::estimatedRows(const MysqlDB& db, std::string_view table) {
  Result<RowSet> rows = db.query(
      "SELECT TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
      "TABLE_NAME = ?",
      {std::string(table)});
  // The estimate is only a hint, so a failed query, a missing row or a null count all become 0,
  // meaning unknown, and do not stop the load.
  if (!rows.ok()) return 0;
  const Result<std::optional<int64_t>> estimate = firstNumber(*rows);
  return estimate.ok() ? estimate->value_or(0) : 0;
}

const RegistrationTimes* RunLookups::registrationTimes() {
  if (form_ != LookupForm::kRunWide) return nullptr;
  Slot& slot = slotOf(kRegistrationLookupName);
  // Held through the whole load: pages asking meanwhile wait here and then share the result
  // instead of loading again.
  std::lock_guard lock(slot.loading);
  if (slot.tried) return static_cast<const RegistrationTimes*>(slot.rows.get());
  // Set before the load, so a failed one is not repeated by every later page; rows stay null and
  // mean the page form.
  slot.tried = true;
  auto loaded = std::make_shared<RegistrationTimes>();
  const Result<LoadOutcome> outcome = loadRegistrationTimes(*db_.velmorSubject, *loaded, budget_);
  if (!settle(slot, kRegistrationLookupName, outcome, loaded->rows(), loaded->bytes())) {
    return nullptr;
  }
  slot.rows = loaded;
  return loaded.get();
}

bool RunLookups::settle(Slot& slot, std::string_view name, const Result<LoadOutcome>& outcome,
                        int64_t rows, int64_t bytes) {
  const bool kept = outcome.ok() && outcome->notKept.empty();
  if (kept) {
    // Adding half a MiB before the shift rounds to the nearest: 1,572,864 bytes (1.5 MiB) show as
    // 2, and 1,500,000 as 1.
    slot.outcome = "run-wide rows=" + std::to_string(rows) +
                   " MiB=" + std::to_string((bytes + (1 << 19)) >> 20);
  } else {
    slot.outcome = "page (" + (outcome.ok() ? outcome->notKept : outcome.error()) + ")";
  }
  logOutcome(name, slot.outcome);
  return kept;
}

void RunLookups::logOutcome(std::string_view name, const std::string& outcome) {
  log::Info("lookup form", log::String("lookup", std::string(name)), log::String("form", outcome));
}

void RunLookups::noteWithin(std::string_view name, std::string_view within, bool loaded) {
  Slot& slot = slotOf(name);
  std::lock_guard lock(slot.loading);
  if (slot.tried) return;
  slot.tried = true;
  slot.outcome = loaded ? "run-wide (in the load of " + std::string(within) + ")"
                        : "page (as " + std::string(within) + ")";
  logOutcome(name, slot.outcome);
}

void RunLookups::learnt(const MysqlDB& db, const SpelledForms& forms) {
  std::lock_guard lock(learntMutex_);
  // Only the address is stored; the caller has already put the rows in their slot, which keeps
  // them alive.
  learnt_.push_back(Learnt{db.serverView(), &forms});
}

std::vector<const SpelledForms*> RunLookups::formsLearnt(const MysqlDB& db,
                                                         const KeyCollation& collation) const {
  // Handles of one server share its view; a server reached by another spelling of its address
  // is taken for another (its forms are then asked again, never taken wrongly).
  const ServerView* server = db.serverView();
  std::vector<const SpelledForms*> found;
  if (server == nullptr) return found;
  std::lock_guard lock(learntMutex_);
  for (const Learnt& load : learnt_) {
    if (load.server == server && load.forms->collation().name() == collation.name()) {
      found.push_back(load.forms);
    }
  }
  return found;
}

std::string RunLookups::summary() const {
  std::lock_guard lock(slotsMutex_);
  std::string text;
  // The map's lock is taken before a slot's. Loaders release the map's lock before locking a slot,
  // so the two orders cannot deadlock, but a summary waits for a load in progress.
  for (const auto& [name, slot] : slots_) {
    std::lock_guard slotLock(slot->loading);
    text += text.empty() ? "" : ", ";
    text += name + "=" + slot->outcome;
  }
  return text;
}

}  // namespace ao
