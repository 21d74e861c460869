#pragma once
// The rows of the sample, table by table, and the one table of the sample that the job reads
// without a record of its own.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "records/columns.h"
#include "records/source_records.h"

namespace ao {

// dwd_f_userbase_id_mapping: the position id an enterprise's orders carry, and its user. The
// job reads it only inside the registration-time join, so it has no record of its own there.
struct DwdFUserbaseIdMapping {
  int64_t ID = 0;
  std::string Userid;
  int64_t PositionID = 0;

  static std::string TableName() { return "dwd_f_userbase_id_mapping"; }
};

template <>
struct RecordSchema<DwdFUserbaseIdMapping> {
  using R = DwdFUserbaseIdMapping;
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"userid", &R::Userid},
      Column{"position_id", &R::PositionID},
  };
};

// The rows of a chunk of orders, table by table.
struct SampleRows {
  std::vector<DataexportOrder> orders;
  std::vector<OrderSaleRecord> saleRecords;
  std::vector<ReturnMoneyRecord> returns;
  std::vector<RefundRecord> refunds;
  std::vector<Contract> contracts;
  std::vector<WeixinPay> weixinPays;
  std::vector<AliPay> aliPays;
  std::vector<DwdFUserbaseBaseinfo> users;
  std::vector<DwdFUserbaseIdMapping> idMappings;

  void clear();
};

}  // namespace ao
