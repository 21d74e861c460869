#pragma once
// Lookups of an order's return-money records (return_money_record on AnalysisDB).

#include <string_view>
#include <vector>

#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// The order's earliest collection in force (state 1): by return_time, then lowest id.
Lookup<ReturnMoneyRecord> firstPaidReturn(const MysqlDB& analysis, std::string_view orderCode,
                                          bool logged = false);

// Every return-money record of the order, of every state, in no particular order.
Result<std::vector<ReturnMoneyRecord>> returnsOfOrder(const MysqlDB& analysis,
                                                      std::string_view orderCode,
                                                      bool logged = false);

// The order's return-money record with the lowest id, whatever its state.
Lookup<ReturnMoneyRecord> returnOfOrder(const MysqlDB& analysis, std::string_view orderCode,
                                        bool logged = false);

// The same for many order numbers in one statement each, every key's rows in the order of the
// lookup.
Result<KeyedRows<ReturnMoneyRecord>> firstPaidReturnsOfOrders(
    const MysqlDB& analysis, const std::vector<std::string>& orderCodes, bool logged = false);
Result<KeyedRows<ReturnMoneyRecord>> returnsOfOrders(const MysqlDB& analysis,
                                                     const std::vector<std::string>& orderCodes,
                                                     bool logged = false);
Result<KeyedRows<ReturnMoneyRecord>> firstReturnsOfOrders(
    const MysqlDB& analysis, const std::vector<std::string>& orderCodes, bool logged = false);

}  // namespace ao
