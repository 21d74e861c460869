#pragma once
// The lookups as a page of source rows asks them. The pipeline first fetches, for the whole page,
// the keys its rows will ask for: from the lookup's run-wide rows where it has them, else with one
// statement per lookup instead of one per row. A row then gets from what was fetched exactly what
// its own lookup would give; a key that was not fetched (or whose fetch failed) is asked by the
// lookup's own statement, so a failure still meets the row that needs it, with its line.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lookups/lookup.h"
#include "lookups/lookup_spec.h"
#include "lookups/run_lookups.h"
#include "records/source_records.h"

namespace ao {

class PageLookups {
 public:
  using Keys = std::vector<std::string>;

  explicit PageLookups(RunLookups& run) : run_(&run) {}

  // Fetches the keys of a lookup for the page (its statement shown in the statement log when
  // `logged`). Nothing with --single-lookups.
  template <class Record>
  void fetch(const LookupSpec<Record>& spec, const Keys& keys, bool logged = false);
  void fetchRegistrationTimes(const Keys& positionIds);

  // A lookup's first row for the key, and all its rows.
  template <class Record>
  Lookup<Record> first(const LookupSpec<Record>& spec, const std::string& key,
                       bool logged = false) const;
  template <class Record>
  Result<std::vector<Record>> all(const LookupSpec<Record>& spec, const std::string& key,
                                  bool logged = false) const;
  // The enterprise user's registration time (registration_lookup.h).
  Lookup<RegistrationTimeRow> enterpriseRegisterTime(const std::string& positionId) const;

  // The first row fetched for the key (the empty record when there is none), valid as long as
  // the lookups; null when the key was not fetched. For fetches that depend on it.
  template <class Record>
  const Record* fetchedFirst(const LookupSpec<Record>& spec, const std::string& key) const;

  // Lookups answered by their own statement that failed (an error, not a row not found).
  int64_t failures() const { return failures_; }
  // Lookups answered by their own statement although the page was fetched (a key its fetch did
  // not ask for, or a fetch that failed): none on a clean run, or a fetch and its lookup drifted.
  int64_t singleLookups() const { return singleLookups_; }
  // Source data the rules handle by design but an operator should hear of (a filter that does
  // not parse, a payment row not found), met by the page's rows.
  void noteDataWarning() const { ++dataWarnings_; }
  int64_t dataWarnings() const { return dataWarnings_; }

  const DatabaseHandles& db() const { return run_->handles(); }

 private:
  struct FetchedBase {
    virtual ~FetchedBase() = default;
  };
  // What one lookup fetched: each key asked, with its rows (maybe none), and its run-wide rows,
  // if it has them.
  template <class Record>
  struct Fetched : FetchedBase {
    const LoadedRows<Record>* loaded = nullptr;
    KeyedRows<Record> rows;
  };

  template <class Record>
  Fetched<Record>* fetchedOf(const LookupSpec<Record>& spec) const;
  template <class Record>
  Fetched<Record>& fetchedFor(const LookupSpec<Record>& spec);
  // The rows fetched for `key` (none found: empty); null when `key` was not fetched.
  template <class Record>
  const std::vector<Record>* fetched(const LookupSpec<Record>& spec, const std::string& key) const;
  // The keys not fetched yet, each once.
  template <class Record>
  static Keys notFetched(const Fetched<Record>& from, const Keys& keys);
  // Keeps the rows a page statement found for `keys` (a key without rows: none).
  template <class Record>
  static void keep(Fetched<Record>& into, Keys keys, KeyedRows<Record> rows);
  template <class Record>
  static void keep(Fetched<Record>& into, std::string key, std::vector<Record> rows);
  // Answers keys from the run-wide rows, by their spelling or else their comparison form; the
  // keys left over.
  template <class Record>
  Keys fromLoaded(const LookupSpec<Record>& spec, const LoadedRows<Record>& loaded,
                  Fetched<Record>& into, Keys keys);
  // The comparison forms of keys under a collation: known to the run's loads, or else asked of
  // the server once per page and key.
  std::vector<std::optional<std::string>> formsOf(const KeyCollation& collation, const MysqlDB& db,
                                                  const Keys& keys);
  // The answer of a lookup's own statement, counted in failures() when it is an error, and in
  // singleLookups() when the page was fetched.
  template <class Answer>
  Answer counted(Answer answer) const {
    if (!answer.ok()) ++failures_;
    if (run_->form() != LookupForm::kSingle) ++singleLookups_;
    return answer;
  }

  RunLookups* run_;
  // A page's rows are worked through by one task at a time.
  mutable int64_t failures_ = 0;
  mutable int64_t dataWarnings_ = 0;
  mutable int64_t singleLookups_ = 0;
  // By the declaration's address; a page asks a handful of lookups. Shared by copies, which
  // only hand the page on.
  std::vector<std::pair<const void*, std::shared_ptr<FetchedBase>>> fetched_;
  // The comparison forms asked on this page, by collation and key.
  std::unordered_map<std::string, std::optional<std::string>> forms_;
  Fetched<RegistrationTimeRow> registrations_;
};

template <class Record>
PageLookups::Fetched<Record>* PageLookups::fetchedOf(const LookupSpec<Record>& spec) const {
  for (const auto& [declared, fetched] : fetched_) {
    if (declared == &spec) return static_cast<Fetched<Record>*>(fetched.get());
  }
  return nullptr;
}

template <class Record>
PageLookups::Fetched<Record>& PageLookups::fetchedFor(const LookupSpec<Record>& spec) {
  if (Fetched<Record>* found = fetchedOf(spec)) return *found;
  fetched_.emplace_back(&spec, std::make_shared<Fetched<Record>>());
  return static_cast<Fetched<Record>&>(*fetched_.back().second);
}

template <class Record>
const std::vector<Record>* PageLookups::fetched(const LookupSpec<Record>& spec,
                                                const std::string& key) const {
  const Fetched<Record>* from = fetchedOf(spec);
  if (from == nullptr) return nullptr;
  const auto found = from->rows.find(key);
  return found == from->rows.end() ? nullptr : &found->second;
}

template <class Record>
PageLookups::Keys PageLookups::notFetched(const Fetched<Record>& from, const Keys& keys) {
  Keys missing;
  std::unordered_set<std::string_view> seen;
  for (const std::string& key : keys) {
    if (!from.rows.contains(key) && seen.insert(key).second) missing.push_back(key);
  }
  return missing;
}

template <class Record>
void PageLookups::keep(Fetched<Record>& into, std::string key, std::vector<Record> rows) {
  into.rows.insert_or_assign(std::move(key), std::move(rows));
}

template <class Record>
void PageLookups::keep(Fetched<Record>& into, Keys keys, KeyedRows<Record> rows) {
  for (std::string& key : keys) {
    const auto found = rows.find(key);
    keep(into, std::move(key),
         found == rows.end() ? std::vector<Record>() : std::move(found->second));
  }
}

template <class Record>
PageLookups::Keys PageLookups::fromLoaded(const LookupSpec<Record>& spec,
                                          const LoadedRows<Record>& loaded, Fetched<Record>& into,
                                          Keys keys) {
  const MysqlDB& db = run_->dbOf(spec.db);
  const int subset = spec.within != nullptr ? static_cast<int>(spec.subset) : kAllRows;
  const auto groups = loaded.groupsSpelled(std::vector<std::string_view>(keys.begin(), keys.end()));
  Keys unspelled;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (groups[i]) {
      keep(into, std::move(keys[i]), loaded.records(groups[i], subset));
    } else {
      unspelled.push_back(std::move(keys[i]));
    }
  }
  const std::vector<std::optional<std::string>> forms = formsOf(loaded.collation(), db, unspelled);
  Keys left;
  for (std::size_t i = 0; i < unspelled.size(); ++i) {
    if (i < forms.size() && forms[i]) {
      keep(into, std::move(unspelled[i]), loaded.records(loaded.groupOfForm(*forms[i]), subset));
    } else {
      left.push_back(std::move(unspelled[i]));
    }
  }
  return left;
}

template <class Record>
void PageLookups::fetch(const LookupSpec<Record>& spec, const Keys& keys, bool logged) {
  if (run_->form() == LookupForm::kSingle) return;
  Fetched<Record>& into = fetchedFor(spec);
  if (into.loaded == nullptr) into.loaded = run_->loaded(spec);
  Keys missing = notFetched(into, keys);
  if (missing.empty()) return;
  if (into.loaded != nullptr) {
    missing = fromLoaded(spec, *into.loaded, into, std::move(missing));
    if (missing.empty()) return;
  }
  Result<KeyedRows<Record>> rows =
      pageRows(run_->dbOf(spec.db), spec, run_->tableOf(spec), missing, logged);
  // On failure each key is asked by its own statement, which logs its failure.
  if (rows.ok()) keep(into, std::move(missing), std::move(*rows));
}

template <class Record>
Lookup<Record> PageLookups::first(const LookupSpec<Record>& spec, const std::string& key,
                                  bool logged) const {
  if (const std::vector<Record>* rows = fetched(spec, key)) return firstOf(spec, *rows);
  return counted(singleFirst(run_->dbOf(spec.db), spec, run_->tableOf(spec), key, logged));
}

template <class Record>
Result<std::vector<Record>> PageLookups::all(const LookupSpec<Record>& spec, const std::string& key,
                                             bool logged) const {
  if (const std::vector<Record>* rows = fetched(spec, key)) {
    std::vector<Record> ordered = *rows;
    std::stable_sort(ordered.begin(), ordered.end(), spec.order);
    return ordered;
  }
  return counted(singleAll(run_->dbOf(spec.db), spec, run_->tableOf(spec), key, logged));
}

template <class Record>
const Record* PageLookups::fetchedFirst(const LookupSpec<Record>& spec,
                                        const std::string& key) const {
  static const Record none{};
  const std::vector<Record>* rows = fetched(spec, key);
  if (rows == nullptr) return nullptr;
  const auto first = std::min_element(rows->begin(), rows->end(), spec.order);
  return first == rows->end() ? &none : &*first;
}

}  // namespace ao
