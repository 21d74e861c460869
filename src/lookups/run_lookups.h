#pragma once
// The lookups of one run: the handles they read, the form they take, and the rows loaded for the
// run-wide form, shared by every page of every pipeline.
//
// A lookup takes the run-wide form (loaded_rows.h) when its key column is utf8mb4 text and its
// rows fit what is left of the run's memory for lookups (Run.LookupMemory); otherwise the page
// form (keyed_select.h). Lookups of one name (LookupSpec::name) read the same table, key,
// condition and columns, and share one load. A table is loaded when a page first asks it, so the
// performance changes of account_order_mysql load the order details after they are stored.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common_utils/log/log.h"
#include "db/database_handles.h"
#include "lookups/loaded_rows.h"
#include "lookups/lookup_spec.h"
#include "lookups/registration_times.h"

namespace ao {

enum class LookupForm {
  kSingle,   // every lookup by each row's own statement (--single-lookups)
  kPage,     // one statement per lookup and page
  kRunWide,  // the page form, and the run-wide form for every table that fits
};

inline constexpr int64_t kDefaultLookupMemory = int64_t{1} << 30;

class RunLookups {
 public:
  // `orderDetailTable`: the MySQL order-detail table the run reads. `memory`: what the run-wide
  // rows may take (0: none, the page form only).
  RunLookups(const DatabaseHandles& db, std::string orderDetailTable, LookupForm form,
             int64_t memory = kDefaultLookupMemory)
      : db_(db),
        orderDetailTable_(std::move(orderDetailTable)),
        form_(memory > 0 || form != LookupForm::kRunWide ? form : LookupForm::kPage),
        budget_(memory) {}
  RunLookups(const RunLookups&) = delete;
  RunLookups& operator=(const RunLookups&) = delete;

  const DatabaseHandles& handles() const { return db_; }
  LookupForm form() const { return form_; }
  const MysqlDB& dbOf(SourceDb which) const { return sourceDb(db_, which); }
  template <class Record>
  std::string_view tableOf(const LookupSpec<Record>& spec) const {
    return spec.table.empty() ? std::string_view(orderDetailTable_) : spec.table;
  }

  // The run-wide rows of the lookup, loaded at the first call; null when the lookup keeps the
  // page form (or the rows could not be loaded: a line says why). For a lookup `within`
  // another, the other's rows, its own marked as its subset.
  template <class Record>
  const LoadedRows<Record>* loaded(const LookupSpec<Record>& spec);

  // The enterprise registration times loaded for the run (registration_times.h), at the first
  // call; null when that lookup keeps the page form.
  const RegistrationTimes* registrationTimes();

  // The loads kept so far whose keys are compared under `collation` on the server of `db`: the
  // comparison forms they learnt, for keys not stored in a lookup's own table.
  std::vector<const SpelledForms*> formsLearnt(const MysqlDB& db,
                                               const KeyCollation& collation) const;

  // "<name>=run-wide rows=N MiB=M, <name>=page (<why>), ...": what each lookup that loaded, or
  // tried to, took.
  std::string summary() const;

 private:
  struct Slot {
    std::mutex loading;
    bool tried = false;
    std::shared_ptr<const void> rows;  // a LoadedRows<Record>; null: the page form
    std::string outcome;               // for the summary
  };

  Slot& slotOf(std::string_view name);
  // The server's estimate of the table's rows (0: unknown).
  static int64_t estimatedRows(const MysqlDB& db, std::string_view table);
  static void logOutcome(std::string_view name, const std::string& outcome);
  // Notes the outcome of a load in its slot and the log: true when its rows are kept.
  static bool settle(Slot& slot, std::string_view name, const Result<LoadOutcome>& outcome,
                     int64_t rows, int64_t bytes);

  struct Learnt {
    const ServerView* server;
    const SpelledForms* forms;
  };
  void learnt(const MysqlDB& db, const SpelledForms& forms);
  // The outcome of a lookup read from another's load, noted once.
  void noteWithin(std::string_view name, std::string_view within, bool loaded);

  const DatabaseHandles& db_;
  const std::string orderDetailTable_;
  const LookupForm form_;
  MemoryBudget budget_;
  mutable std::mutex slotsMutex_;
  std::map<std::string, std::unique_ptr<Slot>, std::less<>> slots_;
  mutable std::mutex learntMutex_;
  std::vector<Learnt> learnt_;  // guarded by learntMutex_; the loads are kept by their slots
};

template <class Record>
const LoadedRows<Record>* RunLookups::loaded(const LookupSpec<Record>& spec) {
  if (form_ != LookupForm::kRunWide) return nullptr;
  if (spec.within != nullptr) {
    // A subset of another lookup's rows: that lookup's load, which marks them.
    const LoadedRows<Record>* rows = loaded(*spec.within);
    noteWithin(spec.name, spec.within->name, rows != nullptr);
    return rows;
  }
  Slot& slot = slotOf(spec.name);
  std::lock_guard lock(slot.loading);
  if (slot.tried) return static_cast<const LoadedRows<Record>*>(slot.rows.get());
  slot.tried = true;
  const MysqlDB& db = dbOf(spec.db);
  const std::string_view table = tableOf(spec);
  Result<std::optional<KeyCollation>> collation = KeyCollation::of(db, table, spec.keyColumn);
  if (!collation.ok() || !collation->has_value()) {
    slot.outcome =
        collation.ok() ? "page (key not utf8mb4 text)" : "page (" + collation.error() + ")";
    logOutcome(spec.name, slot.outcome);
    return nullptr;
  }
  auto rows = std::make_shared<LoadedRows<Record>>(std::move(**collation));
  const Result<LoadOutcome> outcome =
      loadRows(db, spec, table, *rows, budget_, estimatedRows(db, table));
  if (!settle(slot, spec.name, outcome, rows->rows(), rows->bytes())) return nullptr;
  slot.rows = rows;
  learnt(db, *rows);
  return rows.get();
}

}  // namespace ao
