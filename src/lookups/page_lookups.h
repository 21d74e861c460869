#pragma once
// The named lookups as a page of source rows asks them. The pipeline first fetches, for the whole
// page, the keys its rows will ask for: one statement per lookup instead of one per row. A row
// then gets from what was fetched exactly what its own lookup would give; a key that was not
// fetched (or whose batch failed) is asked by the lookup's own statement, so a failure still
// meets the row that needs it, with its line.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "db/database_handles.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "lookups/sale_record_lookups.h"
#include "records/detail_records.h"
#include "records/source_records.h"

namespace ao {

class PageLookups {
 public:
  using Keys = std::vector<std::string>;

  // `orderDetailTable`: the MySQL order-detail table the run reads. `batched` false: every
  // lookup by its own statement (the fetches do nothing).
  PageLookups(const DatabaseHandles& db, std::string orderDetailTable, bool batched = true)
      : db_(db), orderDetailTable_(std::move(orderDetailTable)), batched_(batched) {}

  // Fetching a page's keys, each with one statement (shown in the statement log when `logged`).
  void fetchOrders(const Keys& orderCodes, bool logged = false);
  void fetchOrderDetails(const Keys& orderCodes);
  void fetchContracts(const Keys& orderCodes);
  void fetchSaleRecords(const Keys& orderCodes, SaleRecordForm form, bool logged = false);
  void fetchEffectiveSaleRecords(const Keys& orderCodes);
  void fetchUsers(const Keys& userids);
  void fetchRegistrationTimes(const Keys& positionIds);
  void fetchFirstPaidReturns(const Keys& orderCodes);
  void fetchReturns(const Keys& orderCodes);
  void fetchFirstReturns(const Keys& orderCodes, bool logged = false);
  void fetchWeixinPays(const Keys& outTradeNos);
  void fetchAliPays(const Keys& outTradeNos);

  // The named lookups (see their own headers).
  Lookup<DataexportOrder> orderOfCode(const std::string& orderCode, bool logged = false) const;
  Lookup<DwdFAccountOrder> orderDetailOfCode(const std::string& orderCode) const;
  Lookup<Contract> contractOfOrder(const std::string& orderCode) const;
  Lookup<OrderSaleRecord> saleRecordOfOrder(const std::string& orderCode, SaleRecordForm form,
                                            bool logged = false) const;
  Lookup<OrderSaleRecord> firstEffectiveSaleRecord(const std::string& orderCode) const;
  Lookup<DwdFUserbaseBaseinfo> userOfUserid(const std::string& userid) const;
  Lookup<RegistrationTimeRow> enterpriseRegisterTime(const std::string& positionId) const;
  Lookup<ReturnMoneyRecord> firstPaidReturn(const std::string& orderCode) const;
  Result<std::vector<ReturnMoneyRecord>> returnsOfOrder(const std::string& orderCode) const;
  Lookup<ReturnMoneyRecord> returnOfOrder(const std::string& orderCode, bool logged = false) const;
  Lookup<WeixinPay> weixinPayOfTradeNo(const std::string& outTradeNo) const;
  Lookup<AliPay> aliPayOfTradeNo(const std::string& outTradeNo) const;

  // The order fetched for the code (the empty record when there is none), valid as long as the
  // lookups; null when the code was not fetched. For fetches that depend on the order.
  const DataexportOrder* fetchedOrder(const std::string& orderCode) const;

  // Lookups answered by their own statement that failed (an error, not a row not found).
  int64_t failures() const { return failures_; }
  // Lookups answered by their own statement although the page was fetched (a key its fetch did
  // not ask for, or a fetch that failed): none on a clean run, or a fetch and its lookup drifted.
  int64_t singleLookups() const { return singleLookups_; }
  // Source data the rules handle by design but an operator should hear of (a filter that does
  // not parse, a payment row not found), met by the page's rows.
  void noteDataWarning() const { ++dataWarnings_; }
  int64_t dataWarnings() const { return dataWarnings_; }

  const DatabaseHandles& db() const { return db_; }

 private:
  // What one lookup fetched: the keys asked and their rows.
  template <class Record>
  struct Fetched {
    std::unordered_set<std::string> keys;
    KeyedRows<Record> rows;
  };

  template <class Record, class Batch>
  void fetch(Fetched<Record>& into, const Keys& keys, Batch&& batch);
  // The rows fetched for `key` (none found: empty); null when `key` was not fetched.
  template <class Record>
  static const std::vector<Record>* fetched(const Fetched<Record>& from, const std::string& key);
  // The answer of a lookup's own statement, counted in failures() when it is an error, and in
  // singleLookups() when the page was fetched.
  template <class Answer>
  Answer counted(Answer answer) const {
    if (!answer.ok()) ++failures_;
    if (batched_) ++singleLookups_;
    return answer;
  }

  const DatabaseHandles& db_;
  std::string orderDetailTable_;
  bool batched_;
  // A page's rows are worked through by one task at a time.
  mutable int64_t failures_ = 0;
  mutable int64_t dataWarnings_ = 0;
  mutable int64_t singleLookups_ = 0;
  Fetched<DataexportOrder> orders_;
  Fetched<DwdFAccountOrder> orderDetails_;
  Fetched<Contract> contracts_;
  Fetched<OrderSaleRecord> earliestSales_;
  Fetched<OrderSaleRecord> latestSales_;
  Fetched<OrderSaleRecord> effectiveSales_;
  Fetched<DwdFUserbaseBaseinfo> users_;
  Fetched<RegistrationTimeRow> registrations_;
  Fetched<ReturnMoneyRecord> firstPaidReturns_;
  Fetched<ReturnMoneyRecord> returns_;
  Fetched<ReturnMoneyRecord> firstReturns_;
  Fetched<WeixinPay> weixinPays_;
  Fetched<AliPay> aliPays_;
};

}  // namespace ao
