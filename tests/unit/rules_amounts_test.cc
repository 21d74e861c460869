// The derived amounts: contract money, receivable amount and the total received.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rules/amounts.h"

namespace ao {
namespace {

// ASSERT macros work only in functions returning void, so a bad filter text is recorded with
// EXPECT and an empty filter is returned instead of dereferencing the failed result.
OrderFilter filterOf(const std::string& text) {
  Result<OrderFilter> decoded = decodeOrderFilter(text);
  EXPECT_TRUE(decoded.ok()) << text;
  return decoded.ok() ? *decoded : OrderFilter{};
}

// Sets just the money and the state, the two values the cases vary.
ReturnMoneyRecord collection(int64_t money, int64_t state) {
  ReturnMoneyRecord record;
  record.ReturnMoney = money;
  record.State = state;
  return record;
}

// Any of the tested non-zero is_backstage_order values takes pay_money and ignores the filter. An
// online order takes the filter's amount only with status 1, as a number or as text, and 0 when it
// is absent; with status 0 or -2 it takes order_money.
TEST(AmountsTest, ContractMoneyAndReceivable) {
  struct Case {
    std::string name;
    int64_t isBackstage;
    int64_t orderStatus;
    std::string filter;
    int64_t wantContract;
  };
  // pay_money 5000, order_money 8000, commission 300, procedures_money 200 throughout.
  const std::vector<Case> cases = {
      {"backstage order: pay_money", 1, 1, R"({"originalAmount":9900})", 5000},
      {"is_backstage_order 2: pay_money", 2, 0, R"({"originalAmount":9900})", 5000},
      {"online, paid: the filter's amount", 0, 1, R"({"originalAmount":9900})", 9900},
      {"online, paid, amount as text", 0, 1, R"({"originalAmount":"9900"})", 9900},
      {"online, paid, no amount", 0, 1, "{}", 0},
      {"online, unpaid: order_money", 0, 0, R"({"originalAmount":9900})", 8000},
      {"online, cancelled: order_money", 0, -2, R"({"originalAmount":9900})", 8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.IsBackstageOrder = c.isBackstage;
    order.OrderStatus = c.orderStatus;
    // The three possible sources hold different amounts, 5000, 8000 and 9900, so the result tells
    // which one was used.
    order.PayMoney = 5000;
    order.OrderMoney = 8000;
    order.Commission = 300;
    order.ProceduresMoney = 200;
    const int64_t contract = contractMoneyAmount(order, filterOf(c.filter));
    EXPECT_EQ(contract, c.wantContract);
    // 500 is commission plus procedures money, 300 + 200. For the case without an amount the
    // receivable is therefore -500.
    EXPECT_EQ(receivableAmount(contract, order), c.wantContract - 500);
  }
}

TEST(AmountsTest, ReceivableMayBeNegativeAndStopsAtTheBounds) {
  DataexportOrder order;
  order.Commission = 700;
  order.ProceduresMoney = 400;
  // 1000 - 700 - 400 = -100: the result is not raised to zero.
  EXPECT_EQ(receivableAmount(1000, order), -100);

  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  order.Commission = 1;
  order.ProceduresMoney = 0;
  // kMin - 1 does not fit an int64_t, and signed overflow is undefined in C++, so the subtraction
  // has to stop at the bound.
  EXPECT_EQ(receivableAmount(kMin, order), kMin);
  // A negative commission turns the subtraction into an addition, which reaches the upper bound
  // instead.
  order.Commission = -1;
  EXPECT_EQ(receivableAmount(kMax, order), kMax);
}

// With is_backstage_order 0 the total is the filter's amount, whatever the status. With 1 it is
// the sum of the collections in every state, so 300 + 700 = 1000. With 2 it is 0 even if there are
// collections, although contract money treats 2 like 1.
TEST(AmountsTest, TotalReceivedByKindOfOrder) {
  struct Case {
    std::string name;
    int64_t isBackstage;
    int64_t orderStatus;
    std::vector<ReturnMoneyRecord> returns;
    int64_t want;
    bool looksUp;
  };
  const std::vector<Case> cases = {
      {"online, paid", 0, 1, {}, 9900, false},
      {"online, unpaid: still the filter's amount", 0, 0, {}, 9900, false},
      {"backstage, collections of every state",
       1,
       1,
       {collection(300, 1), collection(700, 2)},
       1000,
       true},
      {"backstage, 5000 in force and 3000 not",
       1,
       1,
       {collection(5000, 1), collection(3000, 2)},
       8000,
       true},
      {"backstage, no collection", 1, 1, {}, 0, true},
      {"is_backstage_order 2", 2, 1, {collection(300, 1)}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.OrderCode = "DD1";
    order.IsBackstageOrder = c.isBackstage;
    order.OrderStatus = c.orderStatus;
    // The answer depends on the order alone, so it is true even with no collections and can be
    // asked before any are at hand.
    EXPECT_EQ(totalCountsCollections(order), c.looksUp);
    EXPECT_EQ(totalReceivedAmount(order, filterOf(R"({"originalAmount":9900})"), c.returns),
              c.want);
  }
}

// Amounts that stop at a bound keep the bound and are reported; amounts that only come near it,
// or get there exactly, are not.
TEST(AmountsTest, SaturationIsReported) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    std::string name;
    int64_t isBackstage;
    int64_t payMoney, commission, procedures;
    std::vector<ReturnMoneyRecord> returns;
    int64_t wantReceivable, wantTotal;
    bool saturates;
  };
  // Both amounts are built step by step, and each step stops at the bound. With kMin + 1 and a
  // commission of 1 the first step lands exactly on kMin, which is not reported; procedures money
  // of 1 then overflows, which is. Collections of kMax, 1 and -5 give kMax, kMax, kMax - 5: the
  // result is back in range and one less than the true sum, so it is still reported.
  const std::vector<Case> cases = {
      {"ordinary backstage order", 1, 5000, 300, 200, {collection(700, 1)}, 4500, 700, false},
      {"receivable exactly at the minimum", 1, kMin + 1, 1, 0, {}, kMin, 0, false},
      {"receivable below the minimum", 1, kMin, 1, 0, {}, kMin, 0, true},
      {"receivable above the maximum", 1, kMax, 0, -1, {}, kMax, 0, true},
      {"second subtraction overflows", 1, kMin + 1, 1, 1, {}, kMin, 0, true},
      {"collections sum past the maximum",
       1,
       0,
       0,
       0,
       {collection(kMax, 1), collection(1, 2)},
       0,
       kMax,
       true},
      {"collections past the bound and back",
       1,
       0,
       0,
       0,
       {collection(kMax, 1), collection(1, 1), collection(-5, 1)},
       0,
       kMax - 5,
       true},
      {"collections below the minimum",
       1,
       0,
       0,
       0,
       {collection(kMin, 1), collection(-1, 1)},
       0,
       kMin,
       true},
      // Only a backstage order's collections count: overflowing ones elsewhere are not read.
      {"is_backstage_order 2 ignores its collections",
       2,
       0,
       0,
       0,
       {collection(kMax, 1), collection(1, 1)},
       0,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataexportOrder order;
    order.IsBackstageOrder = c.isBackstage;
    order.PayMoney = c.payMoney;
    order.Commission = c.commission;
    order.ProceduresMoney = c.procedures;
    // An empty filter is enough: these orders all have a non-zero is_backstage_order, so no amount
    // is taken from it.
    const OrderFilter filter;
    EXPECT_EQ(receivableAmount(contractMoneyAmount(order, filter), order), c.wantReceivable);
    EXPECT_EQ(totalReceivedAmount(order, filter, c.returns), c.wantTotal);
    // One flag covers both amounts: it is set when either the receivable or the total had to stop
    // at a bound.
    EXPECT_EQ(orderAmountsSaturate(order, filter, c.returns), c.saturates);
  }

  // The change is the refund with its sign turned. -kMax and kMax swap without loss, but kMin has
  // no positive counterpart: kMax + 1 would be needed, so the result stays at kMax and is
  // reported.
  const struct {
    int64_t refundMoney, wantChange;
    bool saturates;
  } refunds[] = {
      {500, -500, false}, {-kMax, kMax, false}, {kMax, -kMax, false}, {kMin, kMax, true}};
  for (const auto& r : refunds) {
    EXPECT_EQ(refundChange(r.refundMoney), r.wantChange) << r.refundMoney;
    EXPECT_EQ(refundChangeSaturates(r.refundMoney), r.saturates) << r.refundMoney;
  }
}

}  // namespace
}  // namespace ao
