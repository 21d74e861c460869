#include "lookups/sale_record_lookups.h"

#include <string>

#include "db/init_mysql.h"

namespace ao {
namespace {

Select saleRecordSelect(const char* where, const char* orderBy, std::string_view orderCode,
                        bool logged) {
  return Select{.table = OrderSaleRecord::TableName(),
                .where = where,
                .params = {std::string(orderCode)},
                .orderBy = orderBy,
                .logged = logged};
}

}  // namespace

Lookup<OrderSaleRecord> saleRecordOfOrder(std::string_view orderCode, SaleRecordForm form,
                                          bool logged) {
  const char* where = "ordercode = ? ";
  const char* orderBy = "id asc";
  switch (form) {
    case SaleRecordForm::kEarliest:
      break;
    case SaleRecordForm::kLatest:
      orderBy = "id desc";
      break;
    case SaleRecordForm::kEarliestCompact:
      where = "ordercode =? ";
      break;
    case SaleRecordForm::kLatestCompact:
      where = "ordercode =? ";
      orderBy = "id desc";
      break;
  }
  return VelmorDB.First<OrderSaleRecord>(saleRecordSelect(where, orderBy, orderCode, logged));
}

Lookup<OrderSaleRecord> firstEffectiveSaleRecord(std::string_view orderCode, bool logged) {
  return VelmorDB.First<OrderSaleRecord>(
      saleRecordSelect("ordercode =? AND state !=2 AND state !=-2 ", "id asc", orderCode, logged));
}

}  // namespace ao
