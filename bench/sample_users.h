#pragma once
// The customers of the sample. A customer is made from the seed and its number alone, so an
// order of a returning customer gets the same user id, phone and company as its first one
// without the generator keeping customers in memory.

#include <cstdint>
#include <string>

#include "base/instant.h"
#include "records/source_records.h"

namespace ao {

struct SampleUser {
  bool enterprise = false;  // orders carry a position id in place of a user id
  std::string orderUserID;  // what dataexport_order.user_id holds
  std::string userid;       // dwd_f_userbase_baseinfo.userid (an enterprise's mapped user)
  int64_t positionID = 0;   // enterprise only
  bool hasBaseinfo = true;  // a few users have no base information row
  bool hasMapping = true;   // a few position ids are mapped to nobody
  std::string name;
  std::string nickname;
  std::string phone;
  std::string email;
  std::string openid;
  std::string companyName;
  std::string province;
  std::string city;
  Instant registered{};
};

SampleUser makeSampleUser(uint64_t seed, int64_t key);

// The user's dwd_f_userbase_baseinfo row under the given id.
DwdFUserbaseBaseinfo baseinfoOf(const SampleUser& user, int64_t id);

}  // namespace ao
