#pragma once
// Lookups of an order's sale records (order_sale_record on VelmorDB).

#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// Which sale record of the order, and how the calling pipeline spells its condition: the
// statement log shows the text as written, so each pipeline keeps its own spelling.
enum class SaleRecordForm {
  kEarliest,         // "ordercode = ? ", lowest id (order details)
  kLatest,           // "ordercode = ? ", highest id (performance changes from refunds)
  kEarliestCompact,  // "ordercode =? ", lowest id (returns)
  kLatestCompact,    // "ordercode =? ", highest id (return changes from refunds)
};

// The order's earliest or latest sale record, whatever its state.
Lookup<OrderSaleRecord> saleRecordOfOrder(const MysqlDB& velmor, std::string_view orderCode,
                                          SaleRecordForm form, bool logged = false);

// The order's earliest sale record that is neither pending (2) nor voided (-2).
Lookup<OrderSaleRecord> firstEffectiveSaleRecord(const MysqlDB& velmor, std::string_view orderCode,
                                                 bool logged = false);

// The same for many order numbers in one statement each, every key's rows in the order of the
// lookup (the earliest or latest first, as the form says).
Result<KeyedRows<OrderSaleRecord>> saleRecordsOfOrders(const MysqlDB& velmor,
                                                       const std::vector<std::string>& orderCodes,
                                                       SaleRecordForm form, bool logged = false);
Result<KeyedRows<OrderSaleRecord>> effectiveSaleRecordsOfOrders(
    const MysqlDB& velmor, const std::vector<std::string>& orderCodes, bool logged = false);

}  // namespace ao
