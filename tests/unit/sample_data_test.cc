// The sample generator of the demo and the benchmark: the same rows for a seed however they are
// chunked, related rows that really belong to their orders, and the cases the pipelines need.

#include "bench/sample_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench/sample_time.h"

namespace ao {
namespace {

// Every column of every row, as text.
template <class Record>
void dumpTable(std::ostringstream& out, const std::vector<Record>& records) {
  for (const Record& record : records) {
    // Visiting the columns through forEachColumn brings a newly listed column into the comparison
    // without a change here. Writing the name next to the value keeps two columns with swapped
    // values from looking alike.
    forEachColumn(record, [&](std::string_view name, const auto& field) {
      using T = std::decay_t<decltype(field)>;
      out << name << '=';
      if constexpr (std::is_same_v<T, OptInstant>) {
        // An absent time is written as -1, so it still leaves a mark in the text; a present one is
        // written as its raw tick count, which loses no precision.
        out << (field ? field->time_since_epoch().count() : -1);
      } else {
        out << field;
      }
      out << ';';
    });
    out << '\n';
  }
}

// The tables go out in a fixed order, so equal texts mean equal rows in equal order. A table added
// to SampleRows has to be added here and in make(), or the comparisons pass over it.
std::string dump(const SampleRows& rows) {
  std::ostringstream out;
  dumpTable(out, rows.orders);
  dumpTable(out, rows.saleRecords);
  dumpTable(out, rows.returns);
  dumpTable(out, rows.refunds);
  dumpTable(out, rows.contracts);
  dumpTable(out, rows.weixinPays);
  dumpTable(out, rows.aliPays);
  dumpTable(out, rows.users);
  dumpTable(out, rows.idMappings);
  return out.str();
}

// Runs one generator over all chunks and joins the results. The generator must live across the
// loop, since its position in the sequence is what the next chunk continues from.
SampleRows make(uint64_t seed, const std::vector<int64_t>& chunks) {
  SampleGenerator generator(seed);
  SampleRows all;
  for (int64_t chunk : chunks) {
    // A fresh set per chunk keeps the join right whether generate() appends to the rows or
    // replaces them.
    SampleRows rows;
    generator.generate(chunk, rows);
    const auto append = [](auto& to, const auto& from) {
      to.insert(to.end(), from.begin(), from.end());
    };
    append(all.orders, rows.orders);
    append(all.saleRecords, rows.saleRecords);
    append(all.returns, rows.returns);
    append(all.refunds, rows.refunds);
    append(all.contracts, rows.contracts);
    append(all.weixinPays, rows.weixinPays);
    append(all.aliPays, rows.aliPays);
    append(all.users, rows.users);
    append(all.idMappings, rows.idMappings);
  }
  return all;
}

// The chunks 1, 98, 1 and 200 add up to the same 300 orders. Ids, times and random draws therefore
// may not depend on where a chunk starts or ends. The last comparison guards against a generator
// that ignores its seed.
TEST(SampleData, SameSeedGivesTheSameRowsWhateverTheChunks) {
  const std::string whole = dump(make(42, {300}));
  EXPECT_EQ(dump(make(42, {1, 98, 1, 200})), whole);
  EXPECT_EQ(dump(make(42, {300})), whole);
  EXPECT_NE(dump(make(43, {300})), whole);
}

// An id of 0 is refused as well as a repeated one, since a zero id is how a record that was not
// found reads elsewhere in these tests.
template <class Record>
void expectUniqueIds(const std::vector<Record>& records, const char* table) {
  std::set<int64_t> ids;
  for (const Record& record : records) {
    EXPECT_GT(record.ID, 0) << table;
    EXPECT_TRUE(ids.insert(record.ID).second) << table << " id " << record.ID << " twice";
  }
}

TEST(SampleData, RelatedRowsBelongToTheirOrders) {
  // Two chunks, so that unique ids and links between rows are also checked across a chunk
  // boundary.
  const SampleRows rows = make(7, {1500, 500});
  ASSERT_EQ(rows.orders.size(), 2000u);
  expectUniqueIds(rows.orders, "dataexport_order");
  expectUniqueIds(rows.saleRecords, "order_sale_record");
  expectUniqueIds(rows.returns, "return_money_record");
  expectUniqueIds(rows.refunds, "refund_record");
  expectUniqueIds(rows.contracts, "contract");
  expectUniqueIds(rows.weixinPays, "weixin_pay");
  expectUniqueIds(rows.aliPays, "ali_pay");
  expectUniqueIds(rows.users, "dwd_f_userbase_baseinfo");
  expectUniqueIds(rows.idMappings, "dwd_f_userbase_id_mapping");

  const Instant from = sampleDate(2023, 1, 1);
  const Instant until = sampleDate(2026, 1, 1);
  // An absent time passes, because many of the columns may be empty. The upper end is excluded:
  // the first moment of 2026 is already outside.
  const auto inSample = [&](const OptInstant& at) { return !at || (*at >= from && *at < until); };

  // Both maps point into rows.orders, which is const and never resized, so the pointers stay good
  // to the end of the test.
  std::map<std::string, const DataexportOrder*> byCode;
  std::map<std::string, const DataexportOrder*> byTradeNo;
  for (const DataexportOrder& order : rows.orders) {
    EXPECT_TRUE(byCode.emplace(order.OrderCode, &order).second) << order.OrderCode;
    // Orders without a trade number are left out; otherwise the second one would be reported as a
    // duplicate of the empty text.
    if (!order.OutTradeNo.empty()) {
      EXPECT_TRUE(byTradeNo.emplace(order.OutTradeNo, &order).second) << order.OutTradeNo;
    }
    // Both times must be there before AutoUpdate is dereferenced in the loop below.
    ASSERT_TRUE(order.CreateTime && order.AutoUpdate) << order.OrderCode;
    for (const OptInstant& at : {order.CreateTime, order.PayTime, order.SaleTime, order.ServiceTime,
                                 order.DelTime, order.AutoUpdate}) {
      EXPECT_TRUE(inSample(at)) << order.OrderCode;
      if (at) {
        // The last update may not be earlier than anything that happened to the order. AutoUpdate
        // is in the list too and passes against itself; it is there for the range check.
        EXPECT_LE(*at, *order.AutoUpdate) << order.OrderCode;
      }
    }
    EXPECT_EQ(order.Filter.front(), '{') << order.OrderCode;
    if (order.IsBackstageOrder == 0) {
      EXPECT_NE(order.Filter.find("\"originalAmount\":"), std::string::npos) << order.OrderCode;
    }
  }
  const auto orderOf = [&](const std::string& code) -> const DataexportOrder& {
    // Stands in for an order that was not found, so the lambda can return a reference and the test
    // goes on after reporting the missing code.
    static const DataexportOrder none;
    auto found = byCode.find(code);
    EXPECT_NE(found, byCode.end()) << "no order " << code;
    return found == byCode.end() ? none : *found->second;
  };

  for (const OrderSaleRecord& sale : rows.saleRecords) {
    // Called only for its check that the order exists; the result is not needed.
    orderOf(sale.Ordercode);
    EXPECT_TRUE(inSample(sale.CreateTime) && inSample(sale.AutoUpdate)) << sale.ID;
  }
  std::map<std::string, int64_t> collected;
  for (const ReturnMoneyRecord& record : rows.returns) {
    const DataexportOrder& order = orderOf(record.OrderCode);
    // Collections may belong only to orders with backstage flag 1, which is why the status check
    // below skips the others.
    EXPECT_EQ(order.IsBackstageOrder, 1) << record.OrderCode;
    EXPECT_TRUE(inSample(record.ReturnTime)) << record.ID;
    ASSERT_TRUE(record.AutoUpdate && order.AutoUpdate);
    EXPECT_LE(*record.AutoUpdate, *order.AutoUpdate) << record.OrderCode;
    // Only collections with state 1 count toward the sum; the rest are present in the sample but
    // must not change the order's status.
    if (record.State == 1) collected[record.OrderCode] += record.ReturnMoney;
  }
  for (const DataexportOrder& order : rows.orders) {
    if (order.IsBackstageOrder != 1) continue;
    const int64_t sum = collected[order.OrderCode];
    // With 9900 to pay, nothing collected gives 0, 5000 gives 2, and 9900 or more gives 1. An
    // order without collections gets its 0 from the map's default value.
    EXPECT_EQ(order.ReturnStatus, sum == 0 ? 0 : sum >= order.PayMoney ? 1 : 2) << order.OrderCode;
  }
  std::map<std::string, int64_t> refunded;
  for (const RefundRecord& refund : rows.refunds) {
    const DataexportOrder& order = orderOf(refund.OrderCode);
    ASSERT_TRUE(refund.RefundTime && order.AutoUpdate);
    EXPECT_LE(*refund.RefundTime, *order.AutoUpdate) << refund.OrderCode;
    refunded[refund.OrderCode] += refund.RefundMoney;
  }
  for (const DataexportOrder& order : rows.orders) {
    const int64_t sum = refunded[order.OrderCode];
    // Unlike a collection, a full refund must equal the payment exactly. All orders are checked
    // here, not only the backstage ones, and a status without any refund rows fails.
    EXPECT_EQ(order.RefundStatus, sum == 0 ? 0 : sum == order.PayMoney ? 1 : 2) << order.OrderCode;
  }
  for (const Contract& contract : rows.contracts) orderOf(contract.OrderCode);

  // A paid WeChat or Alipay order has exactly one payment of its amount, in its channel.
  std::map<std::string, int> payments;
  // An ASSERT in this lambda leaves only the lambda, so one payment with an unknown trade number
  // is reported and the others are still checked.
  const auto checkPayment = [&](const std::string& tradeNo, int64_t fee, const char* prefix) {
    auto found = byTradeNo.find(tradeNo);
    ASSERT_NE(found, byTradeNo.end()) << tradeNo;
    const DataexportOrder& order = *found->second;
    // Searching backwards from position 0 can match only at the start, so this tests whether the
    // pay way begins with the prefix.
    EXPECT_EQ(order.PayWay.rfind(prefix, 0), 0u) << tradeNo;
    EXPECT_EQ(fee, order.PayMoney) << tradeNo;
    EXPECT_NE(order.Filter.find(std::to_string(fee)), std::string::npos) << order.Filter;
    ++payments[tradeNo];
  };
  for (const WeixinPay& pay : rows.weixinPays) checkPayment(pay.OutTradeNo, pay.TotalFee, "wx");
  for (const AliPay& pay : rows.aliPays) checkPayment(pay.OutTradeNo, pay.TotalFee, "ali");
  for (const DataexportOrder& order : rows.orders) {
    const bool online = order.PayWay.rfind("wx", 0) == 0 || order.PayWay.rfind("ali", 0) == 0;
    // An online order that was not paid must have no payment. For an order without a trade number
    // the count is looked up under the empty text, which no accepted payment can have raised.
    const int expected = order.PayTime && online ? 1 : 0;
    EXPECT_EQ(payments[order.OutTradeNo], expected) << order.OrderCode;
  }

  // A user id of 21 bytes or more is looked up as it is; a shorter one is a position id.
  std::set<std::string> userids;
  for (const DwdFUserbaseBaseinfo& user : rows.users) {
    EXPECT_TRUE(userids.insert(user.Userid).second) << user.Userid;
    EXPECT_GE(user.Userid.size(), 21u);
  }
  std::map<std::string, std::string> positions;
  for (const DwdFUserbaseIdMapping& mapping : rows.idMappings) {
    // The position id is kept as text because orders store it that way in UserID. One position may
    // lead to only one user.
    EXPECT_TRUE(positions.emplace(std::to_string(mapping.PositionID), mapping.Userid).second);
  }
  int withUser = 0;
  for (const DataexportOrder& order : rows.orders) {
    if (order.UserID.size() <= 20) {
      auto mapped = positions.find(order.UserID);
      // Adds 1 when both steps succeed: position id to user id, then user id to a user row. The
      // end() test comes first, since mapped->second is read only when the mapping exists.
      withUser += mapped != positions.end() && userids.count(mapped->second) > 0;
    } else {
      withUser += userids.count(order.UserID) > 0;
    }
  }
  // Most users can be found; a few are missing on purpose.
  EXPECT_GT(withUser, 1800);
}

// Seed 1 with 300 orders must already show the branches the rules tell apart. A set compared as a
// whole also fails on an unexpected extra code, while the checks by count() only ask that certain
// values occur and allow others.
TEST(SampleData, TheDemoSampleHasTheCasesThePipelinesRead) {
  const SampleRows rows = make(1, {300});
  std::set<int64_t> backstage, orderStatus, refundStatus, saleStates, returnStates, contractStates;
  std::set<std::string> products, reasons, payWays, salers, userIdKinds;
  for (const DataexportOrder& order : rows.orders) {
    backstage.insert(order.IsBackstageOrder);
    orderStatus.insert(order.OrderStatus);
    refundStatus.insert(order.RefundStatus);
    products.insert(order.ProductType);
    payWays.insert(order.PayWay);
    // The same limit of 20 bytes that chooses the user lookup; two entries in the set mean that
    // both lookups are exercised.
    userIdKinds.insert(order.UserID.size() <= 20 ? "position id" : "user id");
  }
  for (const OrderSaleRecord& sale : rows.saleRecords) {
    saleStates.insert(sale.State);
    reasons.insert(sale.ChangeReason);
    salers.insert(sale.SalerName);
  }
  for (const ReturnMoneyRecord& record : rows.returns) returnStates.insert(record.State);
  for (const Contract& contract : rows.contracts) contractStates.insert(contract.ContractStatus);

  EXPECT_EQ(backstage, (std::set<int64_t>{0, 1, 2}));
  // Only these two states are required; the sample may hold further ones.
  for (int64_t status : {0, 1}) EXPECT_TRUE(orderStatus.count(status)) << status;
  EXPECT_EQ(saleStates, (std::set<int64_t>{-2, -1, 1, 2}));
  for (const char* reason : {"业绩红冲", "销售撞单", "补录销售信息"}) {
    EXPECT_TRUE(reasons.count(reason)) << reason;
  }
  // The placeholder name must occur, as the salesperson's text treats it differently from form to
  // form.
  EXPECT_TRUE(salers.count("-"));
  for (const char* product : {"Mirelon", "Mirelon-子账号", "Mirelon-补充包"}) {
    EXPECT_TRUE(products.count(product)) << product;
  }
  for (const char* way : {"wx", "wx_pc", "ali", "ali_app", "transferAccounts"}) {
    EXPECT_TRUE(payWays.count(way)) << way;
  }
  EXPECT_EQ(returnStates, (std::set<int64_t>{1, 2}));
  EXPECT_EQ(contractStates, (std::set<int64_t>{0, 1}));
  EXPECT_EQ(userIdKinds.size(), 2u);
  EXPECT_EQ(refundStatus, (std::set<int64_t>{0, 1, 2}));
  EXPECT_FALSE(rows.weixinPays.empty());
  EXPECT_FALSE(rows.aliPays.empty());
}

}  // namespace
}  // namespace ao
