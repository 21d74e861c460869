/*
 * Makes up the customers of the sample and lays them out as base-information rows. A customer is
 * drawn from the seed and its key alone, so it needs no shared state and can be made in any order.
 * The draws come from one generator in sequence, so adding, removing or moving one changes the
 * fields drawn after it. The row is then a plain copy of the customer with no further draws.
 */
#include "bench/sample_users.h"

#include <cstdio>

#include "bench/sample_random.h"
#include "bench/sample_time.h"

namespace ao {
namespace {

// Users draw from a stream of their own, apart from the orders'.
constexpr uint64_t kUserStream = 1ull << 62;

// Entries are picked by remainder over the array's length, so adding one to any of these tables
// changes what an existing seed yields.
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "磊", "洋", "艳", "勇",
                                   "军", "杰", "涛", "明", "超", "霞", "平", "刚", "桂英"};
struct Place {
  const char* province;
  const char* city;
};
// Guangdong stands here twice, so it comes up in two picks out of ten.
const Place kPlaces[] = {{"北京", "北京"}, {"上海", "上海"}, {"广东", "深圳"}, {"广东", "广州"},
                         {"浙江", "杭州"}, {"四川", "成都"}, {"湖北", "武汉"}, {"江苏", "南京"},
                         {"山东", "济南"}, {"陕西", "西安"}};
const char* const kCompanyWords[] = {"星河", "华通", "启明", "远航", "博瑞", "新禾",
                                     "云帆", "锦程", "正元", "恒信", "智联", "泰和"};
const char* const kIndustries[] = {"科技", "信息技术", "数据服务", "咨询",
                                   "传媒", "建设工程", "医药",     "贸易"};
const char* const kCompanyForms[] = {"有限公司", "股份有限公司", "集团有限公司"};

}  // namespace

SampleUser makeSampleUser(uint64_t seed, int64_t key) {
  SampleRandom rng(seed, kUserStream + static_cast<uint64_t>(key));
  SampleUser user;
  user.enterprise = rng.percent(30);
  char buffer[64];
  // A 24-byte hexadecimal user id; its last eight digits are the key, so ids never repeat.
  std::snprintf(buffer, sizeof buffer, "%016llx%08llx", static_cast<unsigned long long>(rng.next()),
                static_cast<unsigned long long>(key) & 0xFFFFFFFFull);
  user.userid = buffer;
  if (user.enterprise) {
    // Key 7 gives position 10000007, and an enterprise's orders carry that number as text instead
    // of the userid.
    user.positionID = 10'000'000 + key;
    user.orderUserID = std::to_string(user.positionID);
    // About 4 in 100 enterprises go without a mapping from position to user.
    user.hasMapping = !rng.percent(4);
  } else {
    user.orderUserID = user.userid;
  }
  user.hasBaseinfo = !rng.percent(3);

  user.name = std::string(rng.pick(kSurnames)) + rng.pick(kGivenNames);
  user.nickname = user.name + std::to_string(rng.between(1, 999));
  std::snprintf(buffer, sizeof buffer, "1%lld%09lld", static_cast<long long>(rng.between(30, 99)),
                static_cast<long long>(rng.between(0, 999'999'999)));
  user.phone = buffer;
  std::snprintf(buffer, sizeof buffer, "user%lld@example.com", static_cast<long long>(key));
  user.email = buffer;
  std::snprintf(buffer, sizeof buffer, "oAo%025llx", static_cast<unsigned long long>(rng.next()));
  user.openid = buffer;
  // Province and city come from one entry, so they always match; a company name starts with the
  // same city.
  const Place& place = rng.pick(kPlaces);
  user.province = place.province;
  user.city = place.city;
  // An enterprise skips the 40 percent draw, because the left side already decides.
  if (user.enterprise || rng.percent(40)) {
    user.companyName = std::string(place.city) + rng.pick(kCompanyWords) + rng.pick(kIndustries) +
                       rng.pick(kCompanyForms);
  }
  // Registered between 2018 and the end of 2022, before any order of the sample.
  user.registered = plusSeconds(sampleDate(2018, 1, 1), rng.between(0, 5 * 365 * kDay - 1));
  return user;
}

// Does not look at hasBaseinfo; whether the customer gets a row is left to the caller, who also
// supplies the id.
DwdFUserbaseBaseinfo baseinfoOf(const SampleUser& user, int64_t id) {
  DwdFUserbaseBaseinfo row;
  row.ID = id;
  row.Uid = user.userid;
  row.Userid = user.userid;
  row.BaseUserID = id;
  row.Name = user.name;
  row.Nickname = user.nickname;
  row.Province = user.province;
  row.City = user.city;
  row.CompanyName = user.companyName;
  row.Phone = user.phone;
  row.ISpush = 1;
  row.LRegistedate = user.registered;
  row.IAppid = 10000;
  row.Rsource = user.enterprise ? "企业开通" : "自主注册";
  row.SAppponetype = user.enterprise ? "pc" : "app";
  row.Email = user.email;
  row.SMOpenid = user.openid;
  // Swaps the leading "o" of the openid for "u", so the two ids differ but keep the same length.
  row.Unionid = "u" + user.openid.substr(1);
  row.Status = 1;
  row.Updatetime = plusSeconds(user.registered, 30 * kDay);
  row.Source = user.enterprise ? "ent" : "web";
  row.Createtime = user.registered;
  row.SRegsource = user.enterprise ? "enterprise" : "pc";
  row.SPlatform = user.enterprise ? "pc" : "h5";
  row.LoginPositionid = user.positionID;
  return row;
}

}  // namespace ao
