#pragma once
// Lookups of an order, its stored order detail and its contract (on AnalysisDB).

#include <string>
#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "records/detail_records.h"
#include "records/source_records.h"

namespace ao {

// The dataexport_order row with the order number (lowest id).
Lookup<DataexportOrder> orderOfCode(const MysqlDB& analysis, std::string_view orderCode,
                                    bool logged = false);

// The order detail row already stored for the order number (lowest id), from `table`: the run's
// order-detail table (dwd_f_account_order, its "_test" namesake or their staging table).
Lookup<DwdFAccountOrder> orderDetailOfCode(const MysqlDB& analysis, const std::string& table,
                                           std::string_view orderCode, bool logged = false);

// The order's contract with the lowest id.
Lookup<Contract> contractOfOrder(const MysqlDB& analysis, std::string_view orderCode,
                                 bool logged = false);

// The same for many order numbers in one statement each, every key's rows in the order of the
// lookup (its first row is what the lookup gives).
Result<KeyedRows<DataexportOrder>> ordersOfCodes(const MysqlDB& analysis,
                                                 const std::vector<std::string>& orderCodes,
                                                 bool logged = false);
Result<KeyedRows<DwdFAccountOrder>> orderDetailsOfCodes(const MysqlDB& analysis,
                                                        const std::string& table,
                                                        const std::vector<std::string>& orderCodes,
                                                        bool logged = false);
Result<KeyedRows<Contract>> contractsOfOrders(const MysqlDB& analysis,
                                              const std::vector<std::string>& orderCodes,
                                              bool logged = false);

}  // namespace ao
