#pragma once
// Lookups of an order, its stored order detail and its contract (on AnalysisDB).

#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/lookup.h"
#include "records/detail_records.h"
#include "records/source_records.h"

namespace ao {

// The dataexport_order row with the order number (lowest id).
Lookup<DataexportOrder> orderOfCode(const MysqlDB& analysis, std::string_view orderCode,
                                    bool logged = false);

// The order detail row already stored for the order number (lowest id), from
// dwd_f_account_order or its "_test" namesake.
Lookup<DwdFAccountOrder> orderDetailOfCode(const MysqlDB& analysis, MysqlTableSet tables,
                                           std::string_view orderCode, bool logged = false);

// How contractOfOrder picks among several contract rows of an order.
enum class ContractChoice {
  kFirstReturned,  // all rows asked for without an order; the first the server returns
  kFirstById,      // the lowest id
};

Lookup<Contract> contractOfOrder(const MysqlDB& analysis, std::string_view orderCode,
                                 ContractChoice choice, bool logged = false);

}  // namespace ao
