#include "lookups/page_lookups.h"

#include <utility>

#include "lookups/order_lookups.h"
#include "lookups/payment_lookups.h"
#include "lookups/return_lookups.h"
#include "lookups/user_lookups.h"

namespace ao {
namespace {

bool latestForm(SaleRecordForm form) {
  return form == SaleRecordForm::kLatest || form == SaleRecordForm::kLatestCompact;
}

// The first of the rows, as a lookup of one row answers.
template <class Record>
Lookup<Record> firstOf(const std::vector<Record>& rows) {
  if (rows.empty()) return std::optional<Record>();
  return std::optional<Record>(rows.front());
}

}  // namespace

template <class Record, class Batch>
void PageLookups::fetch(Fetched<Record>& into, const Keys& keys, Batch&& batch) {
  if (!batched_) return;
  Keys missing;
  std::unordered_set<std::string> seen;
  for (const std::string& key : keys) {
    if (!into.keys.contains(key) && seen.insert(key).second) missing.push_back(key);
  }
  if (missing.empty()) return;
  Result<KeyedRows<Record>> rows = batch(missing);
  if (!rows.ok()) return;  // each key is asked by its own statement, which logs its failure
  for (auto& [key, found] : *rows) into.rows[key] = std::move(found);
  for (std::string& key : missing) into.keys.insert(std::move(key));
}

template <class Record>
const std::vector<Record>* PageLookups::fetched(const Fetched<Record>& from,
                                                const std::string& key) {
  static const std::vector<Record> none;
  if (!from.keys.contains(key)) return nullptr;
  const auto found = from.rows.find(key);
  return found == from.rows.end() ? &none : &found->second;
}

void PageLookups::fetchOrders(const Keys& orderCodes, bool logged) {
  fetch(orders_, orderCodes,
        [&](const Keys& keys) { return ordersOfCodes(*db_.analysis, keys, logged); });
}

void PageLookups::fetchOrderDetails(const Keys& orderCodes) {
  fetch(orderDetails_, orderCodes, [&](const Keys& keys) {
    return orderDetailsOfCodes(*db_.analysis, orderDetailTable_, keys);
  });
}

void PageLookups::fetchContracts(const Keys& orderCodes) {
  fetch(contracts_, orderCodes,
        [&](const Keys& keys) { return contractsOfOrders(*db_.analysis, keys); });
}

void PageLookups::fetchSaleRecords(const Keys& orderCodes, SaleRecordForm form, bool logged) {
  fetch(latestForm(form) ? latestSales_ : earliestSales_, orderCodes,
        [&](const Keys& keys) { return saleRecordsOfOrders(*db_.velmor, keys, form, logged); });
}

void PageLookups::fetchEffectiveSaleRecords(const Keys& orderCodes) {
  fetch(effectiveSales_, orderCodes,
        [&](const Keys& keys) { return effectiveSaleRecordsOfOrders(*db_.velmor, keys); });
}

void PageLookups::fetchUsers(const Keys& userids) {
  fetch(users_, userids,
        [&](const Keys& keys) { return usersOfUserids(*db_.velmorSubject, keys); });
}

void PageLookups::fetchRegistrationTimes(const Keys& positionIds) {
  fetch(registrations_, positionIds,
        [&](const Keys& keys) { return enterpriseRegisterTimes(*db_.velmorSubject, keys); });
}

void PageLookups::fetchFirstPaidReturns(const Keys& orderCodes) {
  fetch(firstPaidReturns_, orderCodes,
        [&](const Keys& keys) { return firstPaidReturnsOfOrders(*db_.analysis, keys); });
}

void PageLookups::fetchReturns(const Keys& orderCodes) {
  fetch(returns_, orderCodes,
        [&](const Keys& keys) { return returnsOfOrders(*db_.analysis, keys); });
}

void PageLookups::fetchFirstReturns(const Keys& orderCodes, bool logged) {
  fetch(firstReturns_, orderCodes,
        [&](const Keys& keys) { return firstReturnsOfOrders(*db_.analysis, keys, logged); });
}

void PageLookups::fetchWeixinPays(const Keys& outTradeNos) {
  fetch(weixinPays_, outTradeNos,
        [&](const Keys& keys) { return weixinPaysOfTradeNos(*db_.analysis, keys); });
}

void PageLookups::fetchAliPays(const Keys& outTradeNos) {
  fetch(aliPays_, outTradeNos,
        [&](const Keys& keys) { return aliPaysOfTradeNos(*db_.analysis, keys); });
}

const DataexportOrder* PageLookups::fetchedOrder(const std::string& orderCode) const {
  static const DataexportOrder none;
  const auto* rows = fetched(orders_, orderCode);
  if (!rows) return nullptr;
  return rows->empty() ? &none : &rows->front();
}

Lookup<DataexportOrder> PageLookups::orderOfCode(const std::string& orderCode, bool logged) const {
  if (const auto* rows = fetched(orders_, orderCode)) return firstOf(*rows);
  return counted(ao::orderOfCode(*db_.analysis, orderCode, logged));
}

Lookup<DwdFAccountOrder> PageLookups::orderDetailOfCode(const std::string& orderCode) const {
  if (const auto* rows = fetched(orderDetails_, orderCode)) return firstOf(*rows);
  return counted(ao::orderDetailOfCode(*db_.analysis, orderDetailTable_, orderCode));
}

Lookup<Contract> PageLookups::contractOfOrder(const std::string& orderCode) const {
  if (const auto* rows = fetched(contracts_, orderCode)) return firstOf(*rows);
  return counted(ao::contractOfOrder(*db_.analysis, orderCode));
}

Lookup<OrderSaleRecord> PageLookups::saleRecordOfOrder(const std::string& orderCode,
                                                       SaleRecordForm form, bool logged) const {
  if (const auto* rows = fetched(latestForm(form) ? latestSales_ : earliestSales_, orderCode)) {
    return firstOf(*rows);
  }
  return counted(ao::saleRecordOfOrder(*db_.velmor, orderCode, form, logged));
}

Lookup<OrderSaleRecord> PageLookups::firstEffectiveSaleRecord(const std::string& orderCode) const {
  if (const auto* rows = fetched(effectiveSales_, orderCode)) return firstOf(*rows);
  return counted(ao::firstEffectiveSaleRecord(*db_.velmor, orderCode));
}

Lookup<DwdFUserbaseBaseinfo> PageLookups::userOfUserid(const std::string& userid) const {
  if (const auto* rows = fetched(users_, userid)) return firstOf(*rows);
  return counted(ao::userOfUserid(*db_.velmorSubject, userid));
}

Lookup<RegistrationTimeRow> PageLookups::enterpriseRegisterTime(
    const std::string& positionId) const {
  if (const auto* rows = fetched(registrations_, positionId)) return firstOf(*rows);
  return counted(ao::enterpriseRegisterTime(*db_.velmorSubject, positionId));
}

Lookup<ReturnMoneyRecord> PageLookups::firstPaidReturn(const std::string& orderCode) const {
  if (const auto* rows = fetched(firstPaidReturns_, orderCode)) return firstOf(*rows);
  return counted(ao::firstPaidReturn(*db_.analysis, orderCode));
}

Result<std::vector<ReturnMoneyRecord>> PageLookups::returnsOfOrder(
    const std::string& orderCode) const {
  if (const auto* rows = fetched(returns_, orderCode)) return *rows;
  return counted(ao::returnsOfOrder(*db_.analysis, orderCode));
}

Lookup<ReturnMoneyRecord> PageLookups::returnOfOrder(const std::string& orderCode,
                                                     bool logged) const {
  if (const auto* rows = fetched(firstReturns_, orderCode)) return firstOf(*rows);
  return counted(ao::returnOfOrder(*db_.analysis, orderCode, logged));
}

Lookup<WeixinPay> PageLookups::weixinPayOfTradeNo(const std::string& outTradeNo) const {
  if (const auto* rows = fetched(weixinPays_, outTradeNo)) return firstOf(*rows);
  return counted(ao::weixinPayOfTradeNo(*db_.analysis, outTradeNo));
}

Lookup<AliPay> PageLookups::aliPayOfTradeNo(const std::string& outTradeNo) const {
  if (const auto* rows = fetched(aliPays_, outTradeNo)) return firstOf(*rows);
  return counted(ao::aliPayOfTradeNo(*db_.analysis, outTradeNo));
}

}  // namespace ao
