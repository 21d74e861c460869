/*
 * Makes one sample order and the rows that belong to it, and appends them to the caller's
 * SampleRows. An OrderMaker is created per order with a random stream of its own and runs a fixed
 * sequence of steps, each filling part of the order or adding rows to other tables. The steps hand
 * results on through members, such as the amount collected, the amount refunded and the latest
 * change, so their sequence matters. Each draw also advances the stream, so adding, removing or
 * moving one changes the values drawn after it for that order. Row ids come from counters that the
 * caller keeps across orders.
 */
#include "bench/sample_order.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/sample_random.h"
#include "bench/sample_time.h"

namespace ao {
namespace {

// A backstage order takes over the id, name and department; the department's id goes into sale
// records only.
struct Saler {
  int64_t id;
  const char* name;
  const char* dept;
  int64_t deptID;
};
// "-" is how the sales system books an order that operations closed without a salesperson.
const Saler kSalers[] = {
    {101, "张伟", "销售一部", 11}, {102, "王芳", "销售一部", 11}, {103, "李娜", "销售二部", 12},
    {104, "刘洋", "销售二部", 12}, {105, "陈静", "大客户部", 13}, {106, "杨磊", "大客户部", 13},
    {107, "赵敏", "渠道部", 14},   {108, "黄涛", "渠道部", 14},   {109, "-", "运营部", 15},
};

// Indexed by the first three outcomes of the product draw, so the position matters: 0 is the
// membership itself, the only one with levels in its price and a trial.
const char* const kMemberProducts[] = {"Mirelon", "Mirelon-子账号", "Mirelon-补充包"};
// List prices of the membership levels 1..7, in fen.
const int64_t kLevelPrices[] = {0, 99'900, 199'900, 399'900, 699'900, 1'299'900, 499'900, 159'900};

// Matches the six weights in collections() by position. The empty entry yields a collection
// without a bank, which then gets no flow number either.
const char* const kBanks[] = {"中国农业银行北京健德支行",
                              "广发银行北京顺义支行",
                              "招商银行北三环支行",
                              "中国光大银行北京分行",
                              "",
                              "中国工商银行北京海淀支行"};
const char* const kFinanceStaff[] = {"孙丽", "周婷", "吴刚"};
const char* const kRefundReasons[] = {"客户申请退款", "重复购买", "数据不符合预期", "合同变更"};
const char* const kRefundReasonTypes[] = {"客户原因", "产品原因", "重复支付", "其他"};

// 365 + 366 + 90 days.
constexpr int64_t kSampleSpan = 821 * kDay;  // 2023-01-01 to 2025-03-31: order creation times

// Formats up to two numbers; a format with a single conversion ignores the second. The arguments
// are long long, so the formats need the ll length. Text beyond 95 characters would be cut.
std::string Format(const char* format, long long a, long long b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// rfind from position 0 tests the prefix only, so both "wx" and "wx_pc" count, and below both
// "ali" and "ali_app".
bool isWeixin(const std::string& payWay) { return payWay.rfind("wx", 0) == 0; }
bool isAli(const std::string& payWay) { return payWay.rfind("ali", 0) == 0; }

// Cuts down to whole yuan: 12345 becomes 12300.
int64_t roundFen(int64_t fen) { return fen / 100 * 100; }

// A share of an amount in whole yuan, or to the fen when the amount is too small for that.
int64_t share(int64_t amount, int64_t percent) {
  // 15 percent of 99900 is 14985 and becomes 14900; 10 percent of 990 is 99 and stays, where
  // cutting it to yuan would leave nothing.
  const int64_t share = amount * percent / 100;
  return share >= 100 ? roundFen(share) : share;
}

// Where the order came from. It decides which steps apply: only online orders get payment records,
// and only backstage orders get collections.
enum class Kind { kOnline, kBackstage, kOther };

// Good for a single order: make() moves the finished order out. It keeps references to the user,
// the id counters and the rows, so these must outlive it.
class OrderMaker {
 public:
  OrderMaker(uint64_t seed, int64_t index, const SampleUser& user, SampleIds& ids, SampleRows& rows)
      : rng_(seed, static_cast<uint64_t>(index)),
        index_(index),
        user_(user),
        ids_(ids),
        rows_(rows) {}

  // Each step relies on earlier ones: the kind from header() steers the price, the price feeds the
  // payment, the collections limit a refund, and the refund is reversed in the sale records.
  // Payment() must run before refunds(), which can change the status that paid() tests.
  void make() {
    header();
    product();
    switch (kind_) {
      case Kind::kOnline:
        online();
        break;
      case Kind::kBackstage:
        Backstage();
        break;
      case Kind::kOther:
        other();
        break;
    }
    Payment();
    collections();
    refunds();
    servicePeriod();
    filter();
    saleRecords();
    contractRow();
    // By now every step that calls touch() has run, so latest_ is final. Sale records do not move
    // it.
    order_.AutoUpdate = plusSeconds(latest_, rng_.between(kMinute, 2 * kDay));
    order_.LastUpdateTime = latest_;
    // Leaves order_ moved from, so a step that reads or fills it has to come before.
    rows_.orders.push_back(std::move(order_));
  }

 private:
  // Moves the latest change forward only and ignores a time that is not set, so callers need not
  // check either.
  void touch(const OptInstant& at) {
    if (at && *at > latest_) latest_ = *at;
  }

  // True for status 1 only. Once refunds() has set -3 this is false although the money came in, so
  // later steps test PayTime where a refunded order should count as well.
  bool paid() const { return order_.OrderStatus == 1; }

  void header() {
    const Instant created = plusSeconds(sampleDate(2023, 1, 1), rng_.between(0, kSampleSpan - 1));
    latest_ = created;
    order_.ID = index_ + 1;
    // The number at the end makes the code unique, whatever the creation day: index 41 ends in
    // 00000042.
    order_.OrderCode = "AO" + sampleTimeText(created, true).substr(0, 8) +
                       Format("%08lld", static_cast<long long>(index_ + 1));
    order_.CreateTime = created;
    order_.UserID = user_.orderUserID;
    order_.UserPhone = user_.phone;
    order_.UserNickname = user_.nickname;
    if (rng_.percent(50)) order_.UserMail = user_.email;
    order_.CompanyName = user_.companyName;
    // A user without a company makes no draw here, because the second condition is then not
    // evaluated.
    if (!user_.companyName.empty() && rng_.percent(60)) {
      order_.ApplybillStatus = 1;
      order_.ApplybillType = 2;
      order_.ApplybillCompany = user_.companyName;
      order_.ApplybillTaxnum =
          Format("91110108%010lld", static_cast<long long>(rng_.between(0, 9'999'999'999)));
    }
    order_.SigningSubject = rng_.weighted({65, 35}) == 0 ? "h01" : "h02";
    // weighted() returns the position of the chosen weight: 55 percent online, 40 backstage, 5
    // other.
    const size_t kind = rng_.weighted({55, 40, 5});
    kind_ = kind == 0 ? Kind::kOnline : kind == 1 ? Kind::kBackstage : Kind::kOther;
    order_.IsBackstageOrder = kind_ == Kind::kOnline ? 0 : kind_ == Kind::kBackstage ? 1 : 2;
    // A partner's import does not always say who bought.
    if (kind_ == Kind::kOther && rng_.percent(20)) order_.UserID.clear();
  }

  // Product type, data spec and price; a backstage order may buy several at once.
  void product() {
    // The first three outcomes are the membership products, together 43 of 100; the other four are
    // sold without a membership.
    const size_t product = rng_.weighted({28, 8, 7, 22, 14, 12, 9});
    int64_t price = 0;
    int64_t count = kind_ == Kind::kOnline ? 1 : rng_.between(1, 3);
    if (product < 3) {
      member_ = true;
      order_.ProductType = kMemberProducts[product];
      // Starts at 1 to skip the zero at the front of kLevelPrices.
      level_ = rng_.between(1, 7);
      // Only the membership itself can be tried out.
      payType_ = static_cast<int64_t>(rng_.weighted({55, 25, 12, product == 0 ? 8 : 0})) + 1;
      // One less than the pay type, thus 0 to 3, with 3 for the trial.
      order_.VipType = payType_ - 1;
      if (product == 0) {
        // A trial costs the same 990 fen at every level.
        price = payType_ == 4 ? 990 : kLevelPrices[level_];
      } else if (product == 1) {
        // Replaces the count drawn above, so an online order can hold several of this product too.
        count = rng_.between(1, 5);
        price = 49'900;
      } else {
        price = 29'900;
      }
      order_.DataSpec = product == 0 ? "会员" : product == 1 ? "子账号" : "补充包";
    } else {
      order_.VipType = rng_.percent(90) ? 0 : 1;
      if (product == 3) {
        order_.ProductType = "数据导出";
        order_.DataCount = rng_.between(1, 50) * 1000;
        // Five fen per record: 12000 records cost 60000 fen.
        price = order_.DataCount * 5;
        order_.DataSpec = Format("%lld条", static_cast<long long>(order_.DataCount));
      } else if (product == 4) {
        order_.ProductType = "数据报告";
        // One draw picks both price and spec, so the two arrays must stay in step.
        const size_t which = rng_.weighted({1, 1, 1});
        const int64_t prices[] = {199'900, 499'900, 999'900};
        const char* const specs[] = {"行业报告", "专题报告", "竞品分析报告"};
        price = prices[which];
        order_.DataSpec = specs[which];
      } else if (product == 5) {
        order_.ProductType = "Fenwold";
        const size_t which = rng_.weighted({1, 1, 1, 1});
        const int64_t prices[] = {300'000, 800'000, 1'500'000, 3'600'000};
        const char* const specs[] = {"月度版", "季度版", "半年版", "年度版"};
        price = prices[which];
        order_.DataSpec = specs[which];
      } else {
        order_.ProductType = "定制数据";
        // 500000 to 10000000 fen, that is 5000 to 100000 yuan.
        price = rng_.between(50, 1000) * 10'000;
        order_.DataSpec = "定制";
      }
    }
    order_.BuyCount = count;
    order_.OriginalPrice = price * count;
    // One order in four gets 5 to 20 percent off. At 199900 fen and 15 percent the share is 29985,
    // cut to 29900, which leaves 170000 to pay.
    const int64_t discount =
        rng_.percent(25) ? share(order_.OriginalPrice, rng_.between(5, 20)) : 0;
    order_.DiscountPrice = discount;
    if (discount > 0) order_.DisWord = rng_.percent(50) ? "NEWYEAR" : "VIP-RENEW";
    order_.PayMoney = order_.OriginalPrice - discount;
    order_.OrderMoney = order_.PayMoney;
  }

  // Fills the status, payment and delivery fields of an online order. The status has to be drawn
  // first, since the choice of payment way and all times depend on it.
  void online() {
    const int64_t statuses[] = {1, 0, -2, -1};
    order_.OrderStatus = statuses[rng_.weighted({80, 12, 5, 3})];
    const char* const payWays[] = {"wx", "wx_pc", "ali", "ali_app", "transferAccounts"};
    // The last weight is 0 for an unpaid order, so a bank transfer appears only on paid ones.
    order_.PayWay =
        payWays[paid() ? rng_.weighted({30, 18, 24, 16, 12}) : rng_.weighted({30, 18, 24, 16, 0})];
    const char* const channels[] = {"官网", "小程序", "App"};
    order_.OrderChannel = channels[rng_.weighted({50, 25, 25})];
    order_.DistributionChannel = rng_.percent(85) ? "直销" : "渠道";
    const Instant created = *order_.CreateTime;
    const bool transfer = order_.PayWay == "transferAccounts";
    // A bank transfer gets no trade number, and this is what makes Payment() pass it by.
    if (!transfer) {
      order_.OutTradeNo = "P" + sampleTimeText(created, true) +
                          Format("%08lld", static_cast<long long>(index_ + 1));
      order_.PrepayTime = plusSeconds(created, rng_.between(20, 2 * kMinute));
      if (isWeixin(order_.PayWay)) {
        order_.UserOpenid = user_.openid;
        // The shift by 1 clears the top bit, so the value stays positive as a signed number. The
        // shift by 8 leaves 56 bits, which fill exactly 14 hex digits.
        order_.PrepayId = Format("wx%016llx%014llx", static_cast<long long>(rng_.next() >> 1),
                                 static_cast<long long>(rng_.next() >> 8));
        if (order_.PayWay == "wx_pc") {
          // The mask keeps 28 bits, exactly seven hex digits.
          order_.CodeUrl = Format("weixin://wxpay/bizpayurl?pr=%07llx",
                                  static_cast<long long>(rng_.next() & 0xFFFFFFF));
        }
      }
      touch(order_.PrepayTime);
    }
    if (paid()) {
      // A bank transfer is confirmed days later; the online channels within minutes.
      order_.PayTime = transfer ? plusSeconds(created, rng_.between(kDay, 3 * kDay))
                                : plusSeconds(created, rng_.between(30, 40 * kMinute));
      // For an online order the payment is the moment the money came in; correctionTime() places
      // corrections around it.
      returnAt_ = order_.PayTime;
      if (rng_.percent(60)) order_.SaleTime = order_.PayTime;
      // A fee of 0.6 percent, rounded down: 99900 fen give 599.
      if (!transfer) order_.ProceduresMoney = order_.PayMoney * 6 / 1000;
      // Other products are marked as served. Memberships get their period in servicePeriod()
      // instead.
      if (!member_) {
        order_.ServiceStatus = 1;
        order_.ServiceTime = plusSeconds(*order_.PayTime, rng_.between(kHour, 2 * kDay));
      }
    } else if (order_.OrderStatus == -1) {
      order_.DelStatus = 1;
      order_.DelTime = plusSeconds(created, rng_.between(kDay, 20 * kDay));
    }
    touch(order_.PayTime);
    touch(order_.ServiceTime);
    touch(order_.DelTime);
  }

  // Fills an order entered by a salesperson. It never sets PayTime, so later steps fall back on
  // SaleTime or on the collections.
  void Backstage() {
    order_.OrderStatus = rng_.weighted({88, 12}) == 0 ? 1 : 0;
    order_.PayWay = rng_.percent(75) ? "transferAccounts" : "";
    order_.OrderChannel = "销售录入";
    const char* const channels[] = {"直销", "渠道", "代理"};
    order_.DistributionChannel = channels[rng_.weighted({70, 20, 10})];
    saler_ = &kSalers[rng_.between(0, 7)];  // entered by a named salesperson, never "-"
    order_.Salesperson = saler_->name;
    order_.SalespersonID = std::to_string(saler_->id);
    order_.SaleDep = saler_->dept;
    order_.CreatePerson = saler_->name;
    order_.LastUpdatePerson = rng_.pick(kFinanceStaff);
    // Fen as yuan text with two decimals, padded so that 49905 becomes 499.05 and not 499.5.
    order_.SaleMoney = Format("%lld.%02lld", static_cast<long long>(order_.PayMoney / 100),
                              static_cast<long long>(order_.PayMoney % 100));
    order_.ContractNature = rng_.between(1, 2);
    order_.AuditStatus = paid() ? 1 : 0;
    order_.BillingMode = 1;
    // The remaining 15 percent have no sale time, and then a membership among them gets no service
    // period.
    if (rng_.percent(85)) {
      order_.SaleTime = plusSeconds(*order_.CreateTime, rng_.between(0, 5 * kDay));
    }
    if (rng_.percent(30)) order_.Commission = order_.PayMoney * rng_.between(3, 8) / 100;
    if (rng_.percent(25)) order_.ProceduresMoney = order_.PayMoney * 6 / 1000;
    touch(order_.SaleTime);
  }

  // A partner's order always has status 1 but gets no PayTime, so it has a sale time and no
  // payment, collection or refund rows.
  void other() {
    order_.OrderStatus = 1;
    order_.OrderChannel = "合作方导入";
    order_.DistributionChannel = "代理";
    order_.SaleTime = plusSeconds(*order_.CreateTime, rng_.between(0, 3 * kDay));
    order_.AuditStatus = 1;
    touch(order_.SaleTime);
  }

  // The payment channel's record of a paid WeChat or Alipay order.
  void Payment() {
    // The trade number is set only for online orders that were not paid by bank transfer. A paid
    // one of those always has a PayTime, so it can be read without a check.
    if (!paid() || order_.OutTradeNo.empty()) return;
    const Instant paid = *order_.PayTime;
    const std::string day = sampleTimeText(paid, true).substr(0, 8);
    // The order number in sixteen digits keeps the transaction number unique within its channel.
    const std::string serial = Format("%016lld", static_cast<long long>(index_ + 1));
    if (isWeixin(order_.PayWay)) {
      WeixinPay pay;
      pay.ID = ++ids_.weixinPay;
      pay.TransactionID = "4200" + day + serial;
      pay.OutTradeNo = order_.OutTradeNo;
      pay.UserOpenid = user_.openid;
      pay.TotalFee = order_.PayMoney;
      pay.CreateTime = paid;
      pay.CashFee = order_.PayMoney;
      pay.TimeEnd = sampleTimeText(paid, true);
      pay.UserID = order_.UserID;
      pay.PayChannel = rng_.percent(92) ? 0 : 1;
      rows_.weixinPays.push_back(std::move(pay));
    } else if (isAli(order_.PayWay)) {
      AliPay pay;
      pay.ID = ++ids_.aliPay;
      pay.TransactionID = day + "2200" + serial;
      pay.OutTradeNo = order_.OutTradeNo;
      pay.CreateTime = paid;
      pay.TotalFee = order_.PayMoney;
      pay.CashFee = order_.PayMoney;
      pay.TimeEnd = sampleTimeText(paid, false);
      rows_.aliPays.push_back(std::move(pay));
    }
  }

  // Money collected against a backstage order: up to four records, some not in force
  // (state 2), by various banks; the order's return status follows those in force. A few are
  // booked at the same time as the one before, or without a time at all.
  void collections() {
    if (kind_ != Kind::kBackstage) return;
    // The position of the weight is the count itself, so a paid order gets 0 to 4 records and 8
    // percent get none. An unpaid one has a single record in 15 percent of cases.
    int64_t count = paid() ? static_cast<int64_t>(rng_.weighted({8, 30, 30, 20, 12}))
                           : (rng_.percent(15) ? 1 : 0);
    int64_t left = order_.PayMoney;
    // Some orders collect less than was due: half for a single record, three quarters for several.
    if (count == 1 && rng_.percent(25)) left = share(left, 50);
    if (count >= 2 && rng_.percent(25)) left = share(left, 75);
    Instant at = *order_.CreateTime;
    for (int64_t k = 0; k < count; ++k) {
      // The last record takes what is left, so the parts add up exactly. 100000 with a first share
      // of 40 percent splits into 40000 and 60000.
      const int64_t part = k + 1 == count ? left : share(left, rng_.between(30, 70));
      left -= part;
      // The first record always moves on from the creation time. A later one keeps the time of the
      // one before in 5 percent of cases.
      if (k == 0 || !rng_.percent(5)) at = plusSeconds(at, rng_.between(kDay, 40 * kDay));
      ReturnMoneyRecord record;
      record.ID = ++ids_.returnMoney;
      record.OrderCode = order_.OrderCode;
      // Only the record's own time is left out. The step goes on with at for the operation time
      // and the next record.
      if (!rng_.percent(2)) record.ReturnTime = at;
      record.ReturnMoney = part;
      const int64_t types[] = {1, 2, 3};
      record.ReturnType = types[rng_.weighted({12, 13, 75})];
      record.ReturnRemark = k == 0 ? "首付款" : "尾款";
      record.ReturnCode = Format("HK%010lld", static_cast<long long>(record.ID));
      record.ReturnInvoiceStatus = rng_.percent(60) ? 1 : 0;
      record.OperateType = rng_.percent(60) ? 1 : 2;
      record.OperatePerson = record.OperateType == 1 ? rng_.pick(kFinanceStaff) : "系统";
      record.OperateTime = plusSeconds(at, rng_.between(kHour, 2 * kDay));
      record.FlowMoney = part;
      record.BankName = kBanks[rng_.weighted({20, 15, 20, 25, 12, 8})];
      if (!record.BankName.empty()) {
        // Ten random digits followed by the record's id in ten digits, which keeps the flow number
        // unique.
        record.BankFlow =
            Format("%010lld%010lld", static_cast<long long>(rng_.between(0, 9'999'999'999)),
                   static_cast<long long>(record.ID));
      }
      record.FlowType = 1;
      record.PayAccountName = user_.companyName.empty() ? user_.name : user_.companyName;
      // On an unpaid order every collection gets state 2; on a paid one 82 percent are in force.
      record.State = paid() && rng_.percent(82) ? 1 : 2;
      record.AutoUpdate = plusSeconds(*record.OperateTime, rng_.between(kMinute, kHour));
      // Taken from the first record, whether or not it is in force or has a time stored.
      if (k == 0) returnAt_ = at;
      if (record.State == 1) {
        // Only records in force count, so the return status and any refund rest on money that was
        // really credited.
        collected_ += part;
        lastCollection_ = at;
      }
      touch(record.AutoUpdate);
      rows_.returns.push_back(std::move(record));
    }
    // 0 for nothing in force, 1 for the full price, 2 for a part: 50000 collected of 100000 gives
    // 2.
    order_.ReturnStatus = collected_ == 0 ? 0 : collected_ >= order_.PayMoney ? 1 : 2;
  }

  // Some paid orders are refunded, fully or in part; a full refund of an online order may
  // turn it into a refunded order (-3).
  void refunds() {
    OptInstant from;
    int64_t refundable = 0;
    if (kind_ == Kind::kOnline && paid() && rng_.percent(16)) {
      from = order_.PayTime;
      refundable = order_.PayMoney;
    } else if (kind_ == Kind::kBackstage && collected_ > 0 && rng_.percent(12)) {
      // A backstage refund starts from the last collection in force and is limited to what was
      // collected, not to the price.
      from = lastCollection_;
      refundable = collected_;
    }
    // Also covers orders that were not picked for a refund, since from is then still unset.
    if (!from || refundable <= 0) return;
    // Only an online order can be refunded in full. The others get back 10 to 60 percent in one to
    // three pieces.
    const bool full = kind_ == Kind::kOnline && rng_.percent(50);
    const int64_t total = full ? refundable : share(refundable, rng_.between(10, 60));
    const int pieces = full ? 1 : static_cast<int>(rng_.weighted({60, 30, 10})) + 1;
    order_.RefundStatus = full ? 1 : 2;
    // From here on paid() is false for this order, although PayTime stays set.
    if (full && rng_.percent(50)) order_.OrderStatus = -3;
    order_.ApplyRefundName = user_.name;
    order_.ApplyRefundReason = rng_.pick(kRefundReasons);
    Instant at = *from;
    int64_t left = total;
    for (int piece = 0; piece < pieces; ++piece) {
      at = plusSeconds(at, rng_.between(kDay, 30 * kDay));
      RefundRecord refund;
      refund.ID = ++ids_.refund;
      refund.OrderCode = order_.OrderCode;
      refund.RefundTime = at;
      // The last piece takes the rest, so the pieces add up to the total: 30000 in three becomes
      // 15000, 7500 and 7500.
      refund.RefundMoney = piece + 1 == pieces ? left : share(left, 50);
      left -= refund.RefundMoney;
      refund.RefundReason = order_.ApplyRefundReason;
      refund.RefundReasonType = rng_.pick(kRefundReasonTypes);
      rows_.refunds.push_back(std::move(refund));
    }
    // A count of whole seconds, unlike the order's other times. It is the moment of the payment or
    // last collection, before the first piece is paid back.
    order_.ApplyRefundTime =
        std::chrono::floor<std::chrono::seconds>(*from).time_since_epoch().count();
    // Kept for saleRecords(), which takes the refunded amount off the sales credit again.
    refunded_ = total;
    lastRefund_ = at;
    touch(at);
  }

  // Membership runs a year from payment (a trial a week); a zero start never occurs here.
  void servicePeriod() {
    if (!member_) return;
    OptInstant start = order_.PayTime ? order_.PayTime : order_.SaleTime;
    // An unpaid backstage order can have a sale time, so the status is tested as well. A refunded
    // order keeps its period.
    if (!start || order_.OrderStatus == 0) return;
    order_.VipStarttime = start;
    order_.VipEndtime = plusSeconds(*start, payType_ == 4 ? 7 * kDay : 365 * kDay);
  }

  // Builds a small JSON object by hand. A paid first-level membership bought online at list price
  // gives {"originalAmount":99900,"level":1,"recordPayType":1}; an order that fits no case gives
  // {}.
  void filter() {
    std::string filter = "{";
    const auto add = [&](const std::string& item) {
      // More than one character means that an item already follows the opening brace.
      filter += filter.size() > 1 ? "," : "";
      filter += item;
    };
    if (kind_ == Kind::kOnline) {
      const std::string amount = std::to_string(order_.PayMoney);
      // Older clients sent the amount as text.
      add(rng_.percent(5) ? "\"originalAmount\":\"" + amount + "\""
                          : "\"originalAmount\":" + amount);
    }
    if (member_) {
      add("\"level\":" + std::to_string(level_));
      add("\"recordPayType\":" + std::to_string(payType_));
    }
    if (kind_ == Kind::kOnline && rng_.percent(30)) add("\"source\":\"pc\"");
    order_.Filter = filter + "}";
  }

  // Appends one sale record and returns its position instead of a reference, because a later
  // append may move the vector's elements. Money is always the price of the order, while change is
  // the signed amount this record adds to or takes from the credit.
  size_t addSale(const Saler& saler, int64_t state, int64_t change, const char* reason,
                 Instant created, OptInstant statistics) {
    OrderSaleRecord record;
    record.ID = ++ids_.saleRecord;
    record.Ordercode = order_.OrderCode;
    record.State = state;
    record.SalerID = saler.id;
    record.SalerName = saler.name;
    record.SalerDept = saler.dept;
    record.SalerDeptID = saler.deptID;
    record.Money = order_.PayMoney;
    record.ChangeValue = change;
    record.GroupUUID = Format("%016llx%016llx", static_cast<long long>(rng_.next() >> 1),
                              static_cast<long long>(rng_.next() >> 1));
    // Links each record to the one added before it for the same order. The first one has nothing
    // to point to.
    if (lastGroup_) record.LastGroupUUID = *lastGroup_;
    lastGroup_ = record.GroupUUID;
    record.ChangeReason = reason;
    record.Operator = state == 1 || state == 2 ? rng_.pick(kFinanceStaff) : "系统";
    record.StatisticsTime = statistics;
    record.CreateTime = created;
    record.AutoUpdate = plusSeconds(created, rng_.between(0, 10 * kMinute));
    rows_.saleRecords.push_back(std::move(record));
    return rows_.saleRecords.size() - 1;
  }

  // Draws until the id differs. The list has nine different ids, so this ends, and the reference
  // stays valid because the list is static.
  const Saler& otherSaler(const Saler& than) {
    const Saler* other = &rng_.pick(kSalers);
    while (other->id == than.id) other = &rng_.pick(kSalers);
    return *other;
  }

  // When a correction of the sales credit was booked: mostly after the money came in (those
  // are the return changes), sometimes before.
  Instant correctionTime(Instant after) {
    if (returnAt_ && rng_.percent(80)) {
      // The later of the two times is the base, so a correction never comes before the record it
      // follows.
      return plusSeconds(std::max(*returnAt_, after), rng_.between(kHour, 60 * kDay));
    }
    // Asks for a gap of more than two seconds, so that room is at least 2 and the range below is
    // not empty. A gap of 100 seconds gives 1 to 99 seconds after the first record, still before
    // the money came in.
    if (returnAt_ && *returnAt_ > plusSeconds(after, 2)) {
      const int64_t room = std::chrono::floor<std::chrono::seconds>(*returnAt_ - after).count();
      return plusSeconds(after, rng_.between(1, room - 1));
    }
    // Reached when no money came in, or when it came too soon after the record to fit a correction
    // between.
    return plusSeconds(after, rng_.between(kHour, 60 * kDay));
  }

  // The order's sales credit: a first record, then perhaps a correction (a clash of two
  // salespeople, a red reversal, a late entry, a pending or void share) and, after a refund,
  // the reversal of the refunded amount.
  void saleRecords() {
    // Left empty when the order starts without a sales record.
    std::optional<int64_t> state;
    if (kind_ == Kind::kOnline) {
      // Tests PayTime and not paid(), which would miss orders that refunds() has turned to -3.
      if (order_.PayTime && rng_.percent(90)) state = 1;  // paid, refunded (-3) too
      if (order_.OrderStatus == 0 && rng_.percent(25)) state = 2;
      if (order_.OrderStatus == -2 && rng_.percent(30)) state = -2;
    } else if (kind_ == Kind::kBackstage) {
      if (rng_.percent(paid() ? 95 : 80)) state = paid() ? 1 : 2;
    } else if (rng_.percent(80)) {
      state = 1;
    }
    const Instant created = *order_.CreateTime;
    if (!state) {
      // Paid without a salesperson at first; some get one entered later.
      if ((order_.PayTime || kind_ != Kind::kOnline) && rng_.percent(50)) {
        const Instant at = correctionTime(created);
        // A late entry is the order's only sale record, with the same moment for creation and
        // statistics.
        addSale(rng_.pick(kSalers), 1, order_.PayMoney, "补录销售信息", at, at);
      }
      return;
    }
    const Saler& first = saler_ ? *saler_ : rng_.pick(kSalers);
    const Instant firstAt = order_.PayTime
                                ? plusSeconds(*order_.PayTime, rng_.between(kMinute, 10 * kMinute))
                                : plusSeconds(created, rng_.between(10 * kMinute, kDay));
    // Counts the credit at the sale time if there is one, then at the payment, else when the
    // record was made.
    const OptInstant statistics = order_.SaleTime  ? order_.SaleTime
                                  : order_.PayTime ? order_.PayTime
                                                   : OptInstant(firstAt);
    const char* reason = *state == -2 ? "订单取消" : rng_.percent(50) ? "" : "新签业绩";
    const size_t firstRow = addSale(first, *state, order_.PayMoney, reason, firstAt, statistics);
    // A pending or cancelled first record holds no credit in force, so there is nothing to correct
    // or reverse.
    if (*state != 1) return;

    const Saler* current = &first;
    if (rng_.percent(15)) {
      const Instant at = correctionTime(firstAt);
      const Saler& other = otherSaler(first);
      switch (rng_.weighted({40, 25, 25, 10})) {
        case 0: {  // two salespeople claimed the order: the credit moves to the other one
          // The original is changed before the next addSale(), as an append may move the rows and
          // leave this reference dangling.
          OrderSaleRecord& original = rows_.saleRecords[firstRow];
          original.State = -1;
          original.AutoUpdate = at;
          // Cancels the original amount. For a price of 100000 the three records add up to 100000
          // - 100000 + 100000, so the credit is held once.
          addSale(first, -1, -order_.PayMoney, "销售撞单", at, at);
          // One second later, so that the new credit sorts after the reversal.
          addSale(other, 1, order_.PayMoney, "销售撞单", plusSeconds(at, 1), at);
          // A refund below must be taken from the person who now holds the credit.
          current = &other;
          break;
        }
        case 1:
          // Takes back a part only: 30 percent of 100000 is booked as -30000 and the seller keeps
          // the rest.
          addSale(first, 1, -share(order_.PayMoney, rng_.between(10, 50)), "业绩红冲", at, at);
          break;
        case 2:
          addSale(other, 1, share(order_.PayMoney, rng_.between(10, 50)), "补录销售信息", at, at);
          break;
        default:
          // State 2 or -2 instead of 1, so this share is recorded without being in force.
          addSale(other, rng_.percent(50) ? 2 : -2, share(order_.PayMoney, rng_.between(10, 50)),
                  "分单待审核", at, at);
          break;
      }
    }
    // refunds() sets the amount and lastRefund_ together, so an amount above zero means the time
    // can be read.
    if (refunded_ > 0 && rng_.percent(70)) {
      const Instant at = plusSeconds(*lastRefund_, rng_.between(kHour, 3 * kDay));
      addSale(*current, 1, -refunded_, "业绩红冲", at, at);
    }
  }

  // Adds at most one contract, with a chance that depends on the kind of order. It must run before
  // make() reads latest_, because it touches it.
  void contractRow() {
    const int chance = kind_ == Kind::kBackstage ? 90 : kind_ == Kind::kOther ? 60 : 20;
    if (!rng_.percent(chance)) return;
    Contract contract;
    contract.ID = ++ids_.contract;
    contract.OrderCode = order_.OrderCode;
    contract.CustomerName = user_.companyName.empty() ? user_.name : user_.companyName;
    const Instant created = *order_.CreateTime;
    contract.ContractCode = "HT" + sampleTimeText(created, true).substr(0, 6) +
                            Format("%06lld", static_cast<long long>(contract.ID));
    // A contract with status 1 always gets a time below, which the archiving step relies on; one
    // with status 0 gets it in half of the cases.
    contract.ContractStatus = rng_.percent(75) ? 1 : 0;
    if (contract.ContractStatus == 1 || rng_.percent(50)) {
      contract.ContractTime = plusSeconds(created, rng_.between(0, 10 * kDay));
    }
    contract.ContractMoney = order_.PayMoney;
    contract.SealType = rng_.between(1, 2);
    // 1 for a company, 2 for a person buying in their own name.
    contract.PartyAType = user_.companyName.empty() ? 2 : 1;
    contract.PartyAName = contract.CustomerName;
    contract.PartyAPerson = user_.name;
    contract.PartyATel = user_.phone;
    contract.PartyAAddress = user_.province + "省" + user_.city + "市";
    contract.PartyBPerson = saler_ ? saler_->name : "";
    contract.ContractFileURL =
        "https://files.example.com/contract/" + contract.ContractCode + ".pdf";
    if (contract.ContractStatus == 1 && rng_.percent(60)) {
      contract.ContractArchiveStatus = 1;
      contract.ContractArchiveTime =
          plusSeconds(*contract.ContractTime, rng_.between(kDay, 20 * kDay));
      contract.ContractArchiveNum = contract.ID;
    }
    contract.AutoUpdate = contract.ContractArchiveTime ? contract.ContractArchiveTime
                                                       : OptInstant(plusSeconds(created, kDay));
    touch(contract.AutoUpdate);
    rows_.contracts.push_back(std::move(contract));
  }

  SampleRandom rng_;
  int64_t index_;
  const SampleUser& user_;
  SampleIds& ids_;
  SampleRows& rows_;

  DataexportOrder order_;
  Kind kind_ = Kind::kOnline;
  bool member_ = false;
  // 1 to 7 for every membership product, 0 for the others.
  int64_t level_ = 0;
  // 1 to 4 for a membership product, 4 being the trial; 0 for the others.
  int64_t payType_ = 0;
  const Saler* saler_ = nullptr;  // the salesperson who entered a backstage order
  Instant latest_{};              // the order's last change so far
  OptInstant returnAt_;           // paid online, or the order's first collection
  int64_t collected_ = 0;         // sum of the collections in force
  // Time of the latest collection in force, from which a backstage refund is counted.
  OptInstant lastCollection_;
  int64_t refunded_ = 0;
  OptInstant lastRefund_;
  // Group of the sale record added last, empty before the first.
  std::optional<std::string> lastGroup_;
};

}  // namespace

// The maker lives only for this call, so the references it holds need to last no longer than that.
void makeSampleOrder(uint64_t seed, int64_t index, const SampleUser& user, SampleIds& ids,
                     SampleRows& rows) {
  OrderMaker(seed, index, user, ids, rows).make();
}

}  // namespace ao
