/*
 * Gathers, ahead of a page's rows, the comparison forms of keys and the registration times of
 * position ids. Both go from near to far: what the page already holds, then what the run has
 * loaded, then one statement for the keys left over. A failed statement stores nothing, so the
 * const lookup at the end finds no entry and sends its own query.
 */
#include "lookups/page_lookups.h"

#include <cstdint>

#include "lookups/registration_lookup.h"

namespace ao {

std::vector<std::optional<std::string>> PageLookups::formsOf(const KeyCollation& collation,
                                                             const MysqlDB& db, const Keys& keys) {
  // One spelling can have different forms under different collations, so the server's address and
  // the collation's name go in front of the key.
  const std::string scope = std::to_string(reinterpret_cast<std::uintptr_t>(db.serverView())) +
                            ' ' + collation.name() + '\n';
  const auto cacheKey = [&](const std::string& key) { return scope + key; };
  // Other tables loaded for the run know the forms of the keys they store: the server is asked
  // only for the others.
  const std::vector<const SpelledForms*> learnt = run_->formsLearnt(db, collation);
  Keys asked;
  for (const std::string& key : keys) {
    std::string cached = cacheKey(key);
    if (forms_.contains(cached)) continue;
    std::optional<std::string_view> form;
    for (const SpelledForms* load : learnt) {
      if ((form = load->formSpelled(key))) break;
    }
    if (form) {
      forms_.emplace(std::move(cached), std::string(*form));
    } else {
      asked.push_back(key);
    }
  }
  if (!asked.empty()) {
    // A failure leaves the keys to the page statement.
    Result<std::vector<std::optional<std::string>>> forms = collation.formsOf(db, asked);
    // An empty vector makes fromLoaded count every key as left over; forms already taken from the
    // run's loads stay cached.
    if (!forms.ok()) return {};
    for (std::size_t i = 0; i < asked.size(); ++i) {
      // A key without a form is stored too, as nullopt, so the page does not ask for it again.
      forms_.emplace(cacheKey(asked[i]), std::move((*forms)[i]));
    }
  }
  std::vector<std::optional<std::string>> found;
  found.reserve(keys.size());
  for (const std::string& key : keys) found.push_back(forms_.at(cacheKey(key)));
  return found;
}

void PageLookups::fetchRegistrationTimes(const Keys& positionIds) {
  if (run_->form() == LookupForm::kSingle) return;
  Keys missing = notFetched(registrations_, positionIds);
  if (const RegistrationTimes* loaded = run_->registrationTimes()) {
    Keys left;
    for (std::string& key : missing) {
      std::optional<std::optional<RegistrationTimeRow>> found = loaded->find(key);
      if (!found) {
        // An empty outer optional means the loaded rows cannot decide this key; an empty inner one
        // means it has no mapping, which is kept as an empty row list.
        left.push_back(std::move(key));
      } else {
        std::vector<RegistrationTimeRow> rows;
        if (*found) rows.push_back(**found);
        keep(registrations_, std::move(key), std::move(rows));
      }
    }
    missing = std::move(left);
  }
  if (missing.empty()) return;
  Result<KeyedRows<RegistrationTimeRow>> rows =
      enterpriseRegisterTimes(*db().velmorSubject, missing);
  if (rows.ok()) keep(registrations_, std::move(missing), std::move(*rows));
}

Lookup<RegistrationTimeRow> PageLookups::enterpriseRegisterTime(
    const std::string& positionId) const {
  const auto found = registrations_.rows.find(positionId);
  if (found != registrations_.rows.end()) {
    if (found->second.empty()) return std::optional<RegistrationTimeRow>();
    return std::optional<RegistrationTimeRow>(found->second.front());
  }
  return counted(ao::enterpriseRegisterTime(*db().velmorSubject, positionId));
}

}  // namespace ao
