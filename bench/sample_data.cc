#include "bench/sample_data.h"

#include "bench/sample_random.h"

namespace ao {
namespace {

// Customer choices draw from a stream apart from the orders' own, and so do the NULL texts.
constexpr uint64_t kCustomerStream = 1ull << 61;
constexpr uint64_t kNullTextStream = 1ull << 60;

}  // namespace

void SampleRows::clear() {
  orders.clear();
  saleRecords.clear();
  returns.clear();
  refunds.clear();
  contracts.clear();
  weixinPays.clear();
  aliPays.clear();
  users.clear();
  idMappings.clear();
}

SampleUser SampleGenerator::chooseCustomer(uint64_t roll, SampleRows& rows) {
  // About one order in four comes from a customer of the last few orders.
  if (recentCount_ > 0 && roll % 100 < 25) {
    return makeSampleUser(seed_, recent_[(roll / 100) % recentCount_]);
  }
  const int64_t key = customersMade_++;
  SampleUser user = makeSampleUser(seed_, key);
  if (user.hasBaseinfo) rows.users.push_back(baseinfoOf(user, ++ids_.baseinfo));
  if (user.enterprise && user.hasMapping) {
    rows.idMappings.push_back(
        DwdFUserbaseIdMapping{++ids_.idMapping, user.userid, user.positionID});
  }
  if (recentCount_ < kRecentCustomers) {
    recent_[recentCount_++] = key;
  } else {
    recent_[static_cast<size_t>(key) % kRecentCustomers] = key;
  }
  return user;
}

void SampleGenerator::generate(int64_t count, SampleRows& rows) {
  for (int64_t k = 0; k < count; ++k) {
    const int64_t index = ordersMade_++;
    SampleRandom choice(seed_, kCustomerStream + static_cast<uint64_t>(index));
    const SampleUser user = chooseCustomer(choice.next(), rows);
    makeSampleOrder(seed_, index, user, ids_, rows);
  }
}

bool sampleTextsAreNull(uint64_t seed, std::string_view table, int64_t id) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a of the table's name
  for (char c : table) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  SampleRandom rng(seed ^ hash, kNullTextStream + static_cast<uint64_t>(id));
  return rng.percent(25);
}

}  // namespace ao
