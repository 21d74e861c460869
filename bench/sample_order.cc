#include "bench/sample_order.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/sample_random.h"
#include "bench/sample_time.h"

namespace ao {
namespace {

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

const char* const kMemberProducts[] = {"Mirelon", "Mirelon-子账号", "Mirelon-补充包"};
// List prices of the membership levels 1..7, in fen.
const int64_t kLevelPrices[] = {0, 99'900, 199'900, 399'900, 699'900, 1'299'900, 499'900, 159'900};

const char* const kBanks[] = {"中国农业银行北京健德支行",
                              "广发银行北京顺义支行",
                              "招商银行北三环支行",
                              "中国光大银行北京分行",
                              "",
                              "中国工商银行北京海淀支行"};
const char* const kFinanceStaff[] = {"孙丽", "周婷", "吴刚"};
const char* const kRefundReasons[] = {"客户申请退款", "重复购买", "数据不符合预期", "合同变更"};
const char* const kRefundReasonTypes[] = {"客户原因", "产品原因", "重复支付", "其他"};

constexpr int64_t kSampleSpan = 821 * kDay;  // 2023-01-01 to 2025-03-31: order creation times

std::string Format(const char* format, long long a, long long b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

bool IsWeixin(const std::string& payWay) { return payWay.rfind("wx", 0) == 0; }
bool IsAli(const std::string& payWay) { return payWay.rfind("ali", 0) == 0; }

int64_t RoundFen(int64_t fen) { return fen / 100 * 100; }

// A share of an amount in whole yuan, or to the fen when the amount is too small for that.
int64_t Share(int64_t amount, int64_t percent) {
  const int64_t share = amount * percent / 100;
  return share >= 100 ? RoundFen(share) : share;
}

enum class Kind { kOnline, kBackstage, kOther };

class OrderMaker {
 public:
  OrderMaker(uint64_t seed, int64_t index, const SampleUser& user, SampleIds& ids, SampleRows& rows)
      : rng_(seed, static_cast<uint64_t>(index)),
        index_(index),
        user_(user),
        ids_(ids),
        rows_(rows) {}

  void Make() {
    Header();
    Product();
    switch (kind_) {
      case Kind::kOnline:
        Online();
        break;
      case Kind::kBackstage:
        Backstage();
        break;
      case Kind::kOther:
        Other();
        break;
    }
    Payment();
    Collections();
    Refunds();
    ServicePeriod();
    Filter();
    SaleRecords();
    ContractRow();
    order_.AutoUpdate = PlusSeconds(latest_, rng_.Between(kMinute, 2 * kDay));
    order_.LastUpdateTime = latest_;
    rows_.orders.push_back(std::move(order_));
  }

 private:
  void Touch(const OptInstant& at) {
    if (at && *at > latest_) latest_ = *at;
  }

  bool Paid() const { return order_.OrderStatus == 1; }

  void Header() {
    const Instant created = PlusSeconds(SampleDate(2023, 1, 1), rng_.Between(0, kSampleSpan - 1));
    latest_ = created;
    order_.ID = index_ + 1;
    order_.OrderCode = "AO" + SampleTimeText(created, true).substr(0, 8) +
                       Format("%08lld", static_cast<long long>(index_ + 1));
    order_.CreateTime = created;
    order_.UserID = user_.orderUserID;
    order_.UserPhone = user_.phone;
    order_.UserNickname = user_.nickname;
    if (rng_.Percent(50)) order_.UserMail = user_.email;
    order_.CompanyName = user_.companyName;
    if (!user_.companyName.empty() && rng_.Percent(60)) {
      order_.ApplybillStatus = 1;
      order_.ApplybillType = 2;
      order_.ApplybillCompany = user_.companyName;
      order_.ApplybillTaxnum =
          Format("91110108%010lld", static_cast<long long>(rng_.Between(0, 9'999'999'999)));
    }
    order_.SigningSubject = rng_.Weighted({65, 35}) == 0 ? "h01" : "h02";
    const size_t kind = rng_.Weighted({70, 25, 5});
    kind_ = kind == 0 ? Kind::kOnline : kind == 1 ? Kind::kBackstage : Kind::kOther;
    order_.IsBackstageOrder = kind_ == Kind::kOnline ? 0 : kind_ == Kind::kBackstage ? 1 : 2;
  }

  // Product type, data spec and price; a backstage order may buy several at once.
  void Product() {
    const size_t product = rng_.Weighted({28, 8, 7, 22, 14, 12, 9});
    int64_t price = 0;
    int64_t count = kind_ == Kind::kOnline ? 1 : rng_.Between(1, 3);
    if (product < 3) {
      member_ = true;
      order_.ProductType = kMemberProducts[product];
      level_ = rng_.Between(1, 7);
      // Only the membership itself can be tried out.
      payType_ = static_cast<int64_t>(rng_.Weighted({55, 25, 12, product == 0 ? 8 : 0})) + 1;
      order_.VipType = payType_ - 1;
      if (product == 0) {
        price = payType_ == 4 ? 990 : kLevelPrices[level_];
      } else if (product == 1) {
        count = rng_.Between(1, 5);
        price = 49'900;
      } else {
        price = 29'900;
      }
      order_.DataSpec = product == 0 ? "会员" : product == 1 ? "子账号" : "补充包";
    } else {
      order_.VipType = rng_.Percent(90) ? 0 : 1;
      if (product == 3) {
        order_.ProductType = "数据导出";
        order_.DataCount = rng_.Between(1, 50) * 1000;
        price = order_.DataCount * 5;
        order_.DataSpec = Format("%lld条", static_cast<long long>(order_.DataCount));
      } else if (product == 4) {
        order_.ProductType = "数据报告";
        const size_t which = rng_.Weighted({1, 1, 1});
        const int64_t prices[] = {199'900, 499'900, 999'900};
        const char* const specs[] = {"行业报告", "专题报告", "竞品分析报告"};
        price = prices[which];
        order_.DataSpec = specs[which];
      } else if (product == 5) {
        order_.ProductType = "Fenwold";
        const size_t which = rng_.Weighted({1, 1, 1, 1});
        const int64_t prices[] = {300'000, 800'000, 1'500'000, 3'600'000};
        const char* const specs[] = {"月度版", "季度版", "半年版", "年度版"};
        price = prices[which];
        order_.DataSpec = specs[which];
      } else {
        order_.ProductType = "定制数据";
        price = rng_.Between(50, 1000) * 10'000;
        order_.DataSpec = "定制";
      }
    }
    order_.BuyCount = count;
    order_.OriginalPrice = price * count;
    const int64_t discount =
        rng_.Percent(25) ? Share(order_.OriginalPrice, rng_.Between(5, 20)) : 0;
    order_.DiscountPrice = discount;
    if (discount > 0) order_.DisWord = rng_.Percent(50) ? "NEWYEAR" : "VIP-RENEW";
    order_.PayMoney = order_.OriginalPrice - discount;
    order_.OrderMoney = order_.PayMoney;
  }

  void Online() {
    const int64_t statuses[] = {1, 0, -2, -1};
    order_.OrderStatus = statuses[rng_.Weighted({80, 12, 5, 3})];
    const char* const payWays[] = {"wx", "wx_pc", "ali", "ali_app", "transferAccounts"};
    order_.PayWay =
        payWays[Paid() ? rng_.Weighted({30, 18, 24, 16, 12}) : rng_.Weighted({30, 18, 24, 16, 0})];
    const char* const channels[] = {"官网", "小程序", "App"};
    order_.OrderChannel = channels[rng_.Weighted({50, 25, 25})];
    order_.DistributionChannel = rng_.Percent(85) ? "直销" : "渠道";
    const Instant created = *order_.CreateTime;
    const bool transfer = order_.PayWay == "transferAccounts";
    if (!transfer) {
      order_.OutTradeNo = "P" + SampleTimeText(created, true) +
                          Format("%08lld", static_cast<long long>(index_ + 1));
      order_.PrepayTime = PlusSeconds(created, rng_.Between(20, 2 * kMinute));
      if (IsWeixin(order_.PayWay)) {
        order_.UserOpenid = user_.openid;
        order_.PrepayId = Format("wx%016llx%014llx", static_cast<long long>(rng_.Next() >> 1),
                                 static_cast<long long>(rng_.Next() >> 8));
        if (order_.PayWay == "wx_pc") {
          order_.CodeUrl = Format("weixin://wxpay/bizpayurl?pr=%07llx",
                                  static_cast<long long>(rng_.Next() & 0xFFFFFFF));
        }
      }
      Touch(order_.PrepayTime);
    }
    if (Paid()) {
      // A bank transfer is confirmed days later; the online channels within minutes.
      order_.PayTime = transfer ? PlusSeconds(created, rng_.Between(kDay, 3 * kDay))
                                : PlusSeconds(created, rng_.Between(30, 40 * kMinute));
      returnAt_ = order_.PayTime;
      if (rng_.Percent(60)) order_.SaleTime = order_.PayTime;
      if (!transfer) order_.ProceduresMoney = order_.PayMoney * 6 / 1000;
      if (!member_) {
        order_.ServiceStatus = 1;
        order_.ServiceTime = PlusSeconds(*order_.PayTime, rng_.Between(kHour, 2 * kDay));
      }
    } else if (order_.OrderStatus == -1) {
      order_.DelStatus = 1;
      order_.DelTime = PlusSeconds(created, rng_.Between(kDay, 20 * kDay));
    }
    Touch(order_.PayTime);
    Touch(order_.ServiceTime);
    Touch(order_.DelTime);
  }

  void Backstage() {
    order_.OrderStatus = rng_.Weighted({88, 12}) == 0 ? 1 : 0;
    order_.PayWay = rng_.Percent(75) ? "transferAccounts" : "";
    order_.OrderChannel = "销售录入";
    const char* const channels[] = {"直销", "渠道", "代理"};
    order_.DistributionChannel = channels[rng_.Weighted({70, 20, 10})];
    saler_ = &kSalers[rng_.Between(0, 7)];  // entered by a named salesperson, never "-"
    order_.Salesperson = saler_->name;
    order_.SalespersonID = std::to_string(saler_->id);
    order_.SaleDep = saler_->dept;
    order_.CreatePerson = saler_->name;
    order_.LastUpdatePerson = rng_.Pick(kFinanceStaff);
    order_.SaleMoney = Format("%lld.%02lld", static_cast<long long>(order_.PayMoney / 100),
                              static_cast<long long>(order_.PayMoney % 100));
    order_.ContractNature = rng_.Between(1, 2);
    order_.AuditStatus = Paid() ? 1 : 0;
    order_.BillingMode = 1;
    if (rng_.Percent(85)) {
      order_.SaleTime = PlusSeconds(*order_.CreateTime, rng_.Between(0, 5 * kDay));
    }
    if (rng_.Percent(30)) order_.Commission = order_.PayMoney * rng_.Between(3, 8) / 100;
    if (rng_.Percent(25)) order_.ProceduresMoney = order_.PayMoney * 6 / 1000;
    Touch(order_.SaleTime);
  }

  void Other() {
    order_.OrderStatus = 1;
    order_.OrderChannel = "合作方导入";
    order_.DistributionChannel = "代理";
    order_.SaleTime = PlusSeconds(*order_.CreateTime, rng_.Between(0, 3 * kDay));
    order_.AuditStatus = 1;
    Touch(order_.SaleTime);
  }

  // The payment channel's record of a paid WeChat or Alipay order.
  void Payment() {
    if (!Paid() || order_.OutTradeNo.empty()) return;
    const Instant paid = *order_.PayTime;
    const std::string day = SampleTimeText(paid, true).substr(0, 8);
    const std::string serial = Format("%016lld", static_cast<long long>(index_ + 1));
    if (IsWeixin(order_.PayWay)) {
      WeixinPay pay;
      pay.ID = ++ids_.weixinPay;
      pay.TransactionID = "4200" + day + serial;
      pay.OutTradeNo = order_.OutTradeNo;
      pay.UserOpenid = user_.openid;
      pay.TotalFee = order_.PayMoney;
      pay.CreateTime = paid;
      pay.CashFee = order_.PayMoney;
      pay.TimeEnd = SampleTimeText(paid, true);
      pay.UserID = order_.UserID;
      pay.PayChannel = rng_.Percent(92) ? 0 : 1;
      rows_.weixinPays.push_back(std::move(pay));
    } else if (IsAli(order_.PayWay)) {
      AliPay pay;
      pay.ID = ++ids_.aliPay;
      pay.TransactionID = day + "2200" + serial;
      pay.OutTradeNo = order_.OutTradeNo;
      pay.CreateTime = paid;
      pay.TotalFee = order_.PayMoney;
      pay.CashFee = order_.PayMoney;
      pay.TimeEnd = SampleTimeText(paid, false);
      rows_.aliPays.push_back(std::move(pay));
    }
  }

  // Money collected against a backstage order: up to three records, some not in force
  // (state 2), by various banks; the order's return status follows those in force.
  void Collections() {
    if (kind_ != Kind::kBackstage) return;
    int64_t count =
        Paid() ? static_cast<int64_t>(rng_.Weighted({12, 48, 25, 15})) : (rng_.Percent(15) ? 1 : 0);
    int64_t left = order_.PayMoney;
    if (count == 1 && rng_.Percent(25)) left = Share(left, 50);
    if (count >= 2 && rng_.Percent(25)) left = Share(left, 75);
    Instant at = *order_.CreateTime;
    for (int64_t k = 0; k < count; ++k) {
      const int64_t part = k + 1 == count ? left : Share(left, rng_.Between(30, 70));
      left -= part;
      at = PlusSeconds(at, rng_.Between(kDay, 40 * kDay));
      ReturnMoneyRecord record;
      record.ID = ++ids_.returnMoney;
      record.OrderCode = order_.OrderCode;
      record.ReturnTime = at;
      record.ReturnMoney = part;
      const int64_t types[] = {1, 2, 3};
      record.ReturnType = types[rng_.Weighted({12, 13, 75})];
      record.ReturnRemark = k == 0 ? "首付款" : "尾款";
      record.ReturnCode = Format("HK%010lld", static_cast<long long>(record.ID));
      record.ReturnInvoiceStatus = rng_.Percent(60) ? 1 : 0;
      record.OperateType = rng_.Percent(60) ? 1 : 2;
      record.OperatePerson = record.OperateType == 1 ? rng_.Pick(kFinanceStaff) : "系统";
      record.OperateTime = PlusSeconds(at, rng_.Between(kHour, 2 * kDay));
      record.FlowMoney = part;
      record.BankName = kBanks[rng_.Weighted({20, 15, 20, 25, 12, 8})];
      if (!record.BankName.empty()) {
        record.BankFlow =
            Format("%010lld%010lld", static_cast<long long>(rng_.Between(0, 9'999'999'999)),
                   static_cast<long long>(record.ID));
      }
      record.FlowType = 1;
      record.PayAccountName = user_.companyName.empty() ? user_.name : user_.companyName;
      record.State = Paid() && rng_.Percent(82) ? 1 : 2;
      record.AutoUpdate = PlusSeconds(*record.OperateTime, rng_.Between(kMinute, kHour));
      if (k == 0) returnAt_ = record.ReturnTime;
      if (record.State == 1) {
        collected_ += part;
        lastCollection_ = record.ReturnTime;
      }
      Touch(record.AutoUpdate);
      rows_.returns.push_back(std::move(record));
    }
    order_.ReturnStatus = collected_ == 0 ? 0 : collected_ >= order_.PayMoney ? 1 : 2;
  }

  // A few paid orders are refunded, fully or in part; a full refund of an online order may
  // turn it into a refunded order (-3).
  void Refunds() {
    OptInstant from;
    int64_t refundable = 0;
    if (kind_ == Kind::kOnline && Paid() && rng_.Percent(6)) {
      from = order_.PayTime;
      refundable = order_.PayMoney;
    } else if (kind_ == Kind::kBackstage && collected_ > 0 && rng_.Percent(4)) {
      from = lastCollection_;
      refundable = collected_;
    }
    if (!from || refundable <= 0) return;
    const bool full = kind_ == Kind::kOnline && rng_.Percent(50);
    const int64_t total = full ? refundable : Share(refundable, rng_.Between(10, 60));
    const int pieces = !full && rng_.Percent(20) ? 2 : 1;
    order_.RefundStatus = full ? 1 : 2;
    if (full && rng_.Percent(50)) order_.OrderStatus = -3;
    order_.ApplyRefundName = user_.name;
    order_.ApplyRefundReason = rng_.Pick(kRefundReasons);
    Instant at = *from;
    int64_t left = total;
    for (int piece = 0; piece < pieces; ++piece) {
      at = PlusSeconds(at, rng_.Between(kDay, 30 * kDay));
      RefundRecord refund;
      refund.ID = ++ids_.refund;
      refund.OrderCode = order_.OrderCode;
      refund.RefundTime = at;
      refund.RefundMoney = piece + 1 == pieces ? left : Share(left, 50);
      left -= refund.RefundMoney;
      refund.RefundReason = order_.ApplyRefundReason;
      refund.RefundReasonType = rng_.Pick(kRefundReasonTypes);
      rows_.refunds.push_back(std::move(refund));
    }
    order_.ApplyRefundTime =
        std::chrono::floor<std::chrono::seconds>(*from).time_since_epoch().count();
    refunded_ = total;
    lastRefund_ = at;
    Touch(at);
  }

  // Membership runs a year from payment (a trial a week); a zero start never occurs here.
  void ServicePeriod() {
    if (!member_) return;
    OptInstant start = order_.PayTime ? order_.PayTime : order_.SaleTime;
    if (!start || order_.OrderStatus == 0) return;
    order_.VipStarttime = start;
    order_.VipEndtime = PlusSeconds(*start, payType_ == 4 ? 7 * kDay : 365 * kDay);
  }

  void Filter() {
    std::string filter = "{";
    const auto add = [&](const std::string& item) {
      filter += filter.size() > 1 ? "," : "";
      filter += item;
    };
    if (kind_ == Kind::kOnline) {
      const std::string amount = std::to_string(order_.PayMoney);
      // Older clients sent the amount as text.
      add(rng_.Percent(5) ? "\"originalAmount\":\"" + amount + "\""
                          : "\"originalAmount\":" + amount);
    }
    if (member_) {
      add("\"level\":" + std::to_string(level_));
      add("\"recordPayType\":" + std::to_string(payType_));
    }
    if (kind_ == Kind::kOnline && rng_.Percent(30)) add("\"source\":\"pc\"");
    order_.Filter = filter + "}";
  }

  size_t AddSale(const Saler& saler, int64_t state, int64_t change, const char* reason,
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
    record.GroupUUID = Format("%016llx%016llx", static_cast<long long>(rng_.Next() >> 1),
                              static_cast<long long>(rng_.Next() >> 1));
    if (lastGroup_) record.LastGroupUUID = *lastGroup_;
    lastGroup_ = record.GroupUUID;
    record.ChangeReason = reason;
    record.Operator = state == 1 || state == 2 ? rng_.Pick(kFinanceStaff) : "系统";
    record.StatisticsTime = statistics;
    record.CreateTime = created;
    record.AutoUpdate = PlusSeconds(created, rng_.Between(0, 10 * kMinute));
    rows_.saleRecords.push_back(std::move(record));
    return rows_.saleRecords.size() - 1;
  }

  const Saler& OtherSaler(const Saler& than) {
    const Saler* other = &rng_.Pick(kSalers);
    while (other->id == than.id) other = &rng_.Pick(kSalers);
    return *other;
  }

  // When a correction of the sales credit was booked: mostly after the money came in (those
  // are the return changes), sometimes before.
  Instant CorrectionTime(Instant after) {
    if (returnAt_ && rng_.Percent(80)) {
      return PlusSeconds(std::max(*returnAt_, after), rng_.Between(kHour, 60 * kDay));
    }
    if (returnAt_ && *returnAt_ > PlusSeconds(after, 2)) {
      const int64_t room = std::chrono::floor<std::chrono::seconds>(*returnAt_ - after).count();
      return PlusSeconds(after, rng_.Between(1, room - 1));
    }
    return PlusSeconds(after, rng_.Between(kHour, 60 * kDay));
  }

  // The order's sales credit: a first record, then perhaps a correction (a clash of two
  // salespeople, a red reversal, a late entry, a pending or void share) and, after a refund,
  // the reversal of the refunded amount.
  void SaleRecords() {
    std::optional<int64_t> state;
    if (kind_ == Kind::kOnline) {
      if (order_.PayTime && rng_.Percent(90)) state = 1;  // paid, refunded (-3) too
      if (order_.OrderStatus == 0 && rng_.Percent(25)) state = 2;
      if (order_.OrderStatus == -2 && rng_.Percent(30)) state = -2;
    } else if (kind_ == Kind::kBackstage) {
      if (rng_.Percent(Paid() ? 95 : 80)) state = Paid() ? 1 : 2;
    } else if (rng_.Percent(80)) {
      state = 1;
    }
    const Instant created = *order_.CreateTime;
    if (!state) {
      // Paid without a salesperson at first; some get one entered later.
      if ((order_.PayTime || kind_ != Kind::kOnline) && rng_.Percent(50)) {
        const Instant at = CorrectionTime(created);
        AddSale(rng_.Pick(kSalers), 1, order_.PayMoney, "补录销售信息", at, at);
      }
      return;
    }
    const Saler& first = saler_ ? *saler_ : rng_.Pick(kSalers);
    const Instant firstAt = order_.PayTime
                                ? PlusSeconds(*order_.PayTime, rng_.Between(kMinute, 10 * kMinute))
                                : PlusSeconds(created, rng_.Between(10 * kMinute, kDay));
    const OptInstant statistics = order_.SaleTime  ? order_.SaleTime
                                  : order_.PayTime ? order_.PayTime
                                                   : OptInstant(firstAt);
    const char* reason = *state == -2 ? "订单取消" : rng_.Percent(50) ? "" : "新签业绩";
    const size_t firstRow = AddSale(first, *state, order_.PayMoney, reason, firstAt, statistics);
    if (*state != 1) return;

    const Saler* current = &first;
    if (rng_.Percent(35)) {
      const Instant at = CorrectionTime(firstAt);
      const Saler& other = OtherSaler(first);
      switch (rng_.Weighted({40, 25, 25, 10})) {
        case 0: {  // two salespeople claimed the order: the credit moves to the other one
          OrderSaleRecord& original = rows_.saleRecords[firstRow];
          original.State = -1;
          original.AutoUpdate = at;
          AddSale(first, -1, -order_.PayMoney, "销售撞单", at, at);
          AddSale(other, 1, order_.PayMoney, "销售撞单", PlusSeconds(at, 1), at);
          current = &other;
          break;
        }
        case 1:
          AddSale(first, 1, -Share(order_.PayMoney, rng_.Between(10, 50)), "业绩红冲", at, at);
          break;
        case 2:
          AddSale(other, 1, Share(order_.PayMoney, rng_.Between(10, 50)), "补录销售信息", at, at);
          break;
        default:
          AddSale(other, rng_.Percent(50) ? 2 : -2, Share(order_.PayMoney, rng_.Between(10, 50)),
                  "分单待审核", at, at);
          break;
      }
    }
    if (refunded_ > 0 && rng_.Percent(70)) {
      const Instant at = PlusSeconds(*lastRefund_, rng_.Between(kHour, 3 * kDay));
      AddSale(*current, 1, -refunded_, "业绩红冲", at, at);
    }
  }

  void ContractRow() {
    const int chance = kind_ == Kind::kBackstage ? 75 : kind_ == Kind::kOther ? 50 : 3;
    if (!rng_.Percent(chance)) return;
    Contract contract;
    contract.ID = ++ids_.contract;
    contract.OrderCode = order_.OrderCode;
    contract.CustomerName = user_.companyName.empty() ? user_.name : user_.companyName;
    const Instant created = *order_.CreateTime;
    contract.ContractCode = "HT" + SampleTimeText(created, true).substr(0, 6) +
                            Format("%06lld", static_cast<long long>(contract.ID));
    contract.ContractStatus = rng_.Percent(75) ? 1 : 0;
    if (contract.ContractStatus == 1 || rng_.Percent(50)) {
      contract.ContractTime = PlusSeconds(created, rng_.Between(0, 10 * kDay));
    }
    contract.ContractMoney = order_.PayMoney;
    contract.SealType = rng_.Between(1, 2);
    contract.PartyAType = user_.companyName.empty() ? 2 : 1;
    contract.PartyAName = contract.CustomerName;
    contract.PartyAPerson = user_.name;
    contract.PartyATel = user_.phone;
    contract.PartyAAddress = user_.province + "省" + user_.city + "市";
    contract.PartyBPerson = saler_ ? saler_->name : "";
    contract.ContractFileURL =
        "https://files.example.com/contract/" + contract.ContractCode + ".pdf";
    if (contract.ContractStatus == 1 && rng_.Percent(60)) {
      contract.ContractArchiveStatus = 1;
      contract.ContractArchiveTime =
          PlusSeconds(*contract.ContractTime, rng_.Between(kDay, 20 * kDay));
      contract.ContractArchiveNum = contract.ID;
    }
    contract.AutoUpdate = contract.ContractArchiveTime ? contract.ContractArchiveTime
                                                       : OptInstant(PlusSeconds(created, kDay));
    Touch(contract.AutoUpdate);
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
  int64_t level_ = 0;
  int64_t payType_ = 0;
  const Saler* saler_ = nullptr;  // the salesperson who entered a backstage order
  Instant latest_{};              // the order's last change so far
  OptInstant returnAt_;           // paid online, or the order's first collection
  int64_t collected_ = 0;         // sum of the collections in force
  OptInstant lastCollection_;
  int64_t refunded_ = 0;
  OptInstant lastRefund_;
  std::optional<std::string> lastGroup_;
};

}  // namespace

void MakeSampleOrder(uint64_t seed, int64_t index, const SampleUser& user, SampleIds& ids,
                     SampleRows& rows) {
  OrderMaker(seed, index, user, ids, rows).Make();
}

}  // namespace ao
