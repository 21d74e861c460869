#pragma once
// The four detail kinds the pipelines build and the writers store, and their ClickHouse records.
// A MySQL detail table is named after the record, with "_test" appended in the test set of
// tables; which set a run uses is decided where the run's tables are chosen (Mysql.Test).
// A ClickHouse record is the same record under the name of its ClickHouse table: it derives from
// the detail record and reuses its column list, so the two can never drift apart.
//
// id, comeintime and updatetime are never set by the pipelines: the writers leave them to the
// target or stamp them (see detail_kind.h).

#include <cstdint>
#include <string>
#include <tuple>

#include "base/instant.h"
#include "records/columns.h"

namespace ao {

// Which of the two sets of MySQL detail tables: the plain ones or their "_test" namesakes.
enum class MysqlTableSet { kPlain, kTest };

// One row per order.
struct DwdFAccountOrder {
  int64_t ID = 0;
  std::string OrderCode;
  std::string SalerName;
  std::string SalerDept;
  std::string CompanyName;
  OptInstant UserRegtime;
  OptInstant CreateTime;
  OptInstant ReturnTime;
  OptInstant SaleTime;
  OptInstant RefundTime;
  int64_t OriginalPrice = 0;
  int64_t ContractMoney = 0;
  int64_t Commission = 0;
  int64_t ProceduresMoney = 0;
  int64_t ReceivableAmount = 0;
  int64_t TotalReceived = 0;
  std::string ProductType;
  std::string DataSpec;
  std::string OrderStatus;
  std::string ReturnStatus;
  std::string RefundStatus;
  std::string VipType;
  std::string UserPhone;
  std::string UserID;
  OptInstant VipStarttime;
  OptInstant VipEndtime;
  std::string ContractStatus;
  std::string ContractCode;
  OptInstant ContractTime;
  std::string SigningSubject;
  std::string OrderChannel;
  std::string DistributionChannel;
  std::string IsBackstageOrder;
  std::string PayWay;
  OptInstant Comeintime;
  OptInstant Updatetime;

  static std::string TableName(MysqlTableSet tables);
};

template <>
struct RecordSchema<DwdFAccountOrder> {
  using R = DwdFAccountOrder;
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"saler_name", &R::SalerName},
      Column{"saler_dept", &R::SalerDept},
      Column{"company_name", &R::CompanyName},
      Column{"user_regtime", &R::UserRegtime},
      Column{"create_time", &R::CreateTime},
      Column{"return_time", &R::ReturnTime},
      Column{"sale_time", &R::SaleTime},
      Column{"refund_time", &R::RefundTime},
      Column{"original_price", &R::OriginalPrice},
      Column{"contract_money", &R::ContractMoney},
      Column{"commission", &R::Commission},
      Column{"procedures_money", &R::ProceduresMoney},
      Column{"receivable_amount", &R::ReceivableAmount},
      Column{"total_received", &R::TotalReceived},
      Column{"product_type", &R::ProductType},
      Column{"data_spec", &R::DataSpec},
      Column{"order_status", &R::OrderStatus},
      Column{"return_status", &R::ReturnStatus},
      Column{"refund_status", &R::RefundStatus},
      Column{"vip_type", &R::VipType},
      Column{"user_phone", &R::UserPhone},
      Column{"user_id", &R::UserID},
      Column{"vip_starttime", &R::VipStarttime},
      Column{"vip_endtime", &R::VipEndtime},
      Column{"contract_status", &R::ContractStatus},
      Column{"contract_code", &R::ContractCode},
      Column{"contract_time", &R::ContractTime},
      Column{"signing_subject", &R::SigningSubject},
      Column{"order_channel", &R::OrderChannel},
      Column{"distribution_channel", &R::DistributionChannel},
      Column{"is_backstage_order", &R::IsBackstageOrder},
      Column{"pay_way", &R::PayWay},
      Column{"comeintime", &R::Comeintime},
      Column{"updatetime", &R::Updatetime},
  };
};

// One row per performance change: a sale record or a refund.
struct DwdFAccountOrderChange {
  int64_t ID = 0;
  std::string OrderCode;
  std::string SalerName;
  std::string SalerDept;
  std::string CompanyName;
  OptInstant UserRegtime;
  OptInstant CreateTime;
  OptInstant SaleTime;
  int64_t OriginalPrice = 0;
  int64_t ContractMoney = 0;
  int64_t Commission = 0;
  int64_t ProceduresMoney = 0;
  int64_t ReceivableAmount = 0;
  int64_t ChangeValue = 0;
  std::string ChangeReason;
  int64_t TotalReceived = 0;
  std::string ProductType;
  std::string DataSpec;
  std::string OrderStatus;
  std::string ReturnStatus;
  std::string RefundStatus;
  std::string VipType;
  std::string UserPhone;
  std::string UserID;
  OptInstant VipStarttime;
  OptInstant VipEndtime;
  std::string ContractStatus;
  std::string ContractCode;
  OptInstant ContractTime;
  std::string SigningSubject;
  std::string OrderChannel;
  std::string DistributionChannel;
  std::string IsBackstageOrder;
  std::string PayWay;
  OptInstant Comeintime;
  OptInstant Updatetime;
  int64_t OrderSaleRecordID = 0;  // 0 for a change from a refund
  int64_t RefundRecordID = 0;     // 0 for a change from a sale record

  static std::string TableName(MysqlTableSet tables);
};

template <>
struct RecordSchema<DwdFAccountOrderChange> {
  using R = DwdFAccountOrderChange;
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"saler_name", &R::SalerName},
      Column{"saler_dept", &R::SalerDept},
      Column{"company_name", &R::CompanyName},
      Column{"user_regtime", &R::UserRegtime},
      Column{"create_time", &R::CreateTime},
      Column{"sale_time", &R::SaleTime},
      Column{"original_price", &R::OriginalPrice},
      Column{"contract_money", &R::ContractMoney},
      Column{"commission", &R::Commission},
      Column{"procedures_money", &R::ProceduresMoney},
      Column{"receivable_amount", &R::ReceivableAmount},
      Column{"change_value", &R::ChangeValue},
      Column{"change_reason", &R::ChangeReason},
      Column{"total_received", &R::TotalReceived},
      Column{"product_type", &R::ProductType},
      Column{"data_spec", &R::DataSpec},
      Column{"order_status", &R::OrderStatus},
      Column{"return_status", &R::ReturnStatus},
      Column{"refund_status", &R::RefundStatus},
      Column{"vip_type", &R::VipType},
      Column{"user_phone", &R::UserPhone},
      Column{"user_id", &R::UserID},
      Column{"vip_starttime", &R::VipStarttime},
      Column{"vip_endtime", &R::VipEndtime},
      Column{"contract_status", &R::ContractStatus},
      Column{"contract_code", &R::ContractCode},
      Column{"contract_time", &R::ContractTime},
      Column{"signing_subject", &R::SigningSubject},
      Column{"order_channel", &R::OrderChannel},
      Column{"distribution_channel", &R::DistributionChannel},
      Column{"is_backstage_order", &R::IsBackstageOrder},
      Column{"pay_way", &R::PayWay},
      Column{"comeintime", &R::Comeintime},
      Column{"updatetime", &R::Updatetime},
      Column{"order_sale_record_id", &R::OrderSaleRecordID},
      Column{"refund_record_id", &R::RefundRecordID},
  };
};

// One row per collection of money.
struct DwdFAccountReturn {
  int64_t ID = 0;
  std::string OrderCode;
  std::string SalerName;
  std::string SalerDept;
  std::string UserPhone;
  std::string CompanyName;
  std::string ProductType;
  std::string DataSpec;
  std::string ReturnType;
  OptInstant SaleTime;
  OptInstant ReturnTime;
  int64_t ReturnMoney = 0;
  std::string SigningSubject;
  std::string ReturnSubject;
  std::string SubjectCheck;
  std::string PaymentNumber;
  std::string BankFlow;
  std::string BankName;
  std::string OrderChannel;
  std::string DistributionChannel;
  std::string RefundStatus;
  std::string OperateType;
  std::string OperatePerson;
  int64_t ReturnMoneyRecordState = 0;
  OptInstant Comeintime;
  OptInstant Updatetime;
  int64_t ReturnMoneyRecordID = 0;  // 0 for a return from an online payment
  int64_t DataexportOrderID = 0;    // 0 for a return from a return-money record

  static std::string TableName(MysqlTableSet tables);
};

template <>
struct RecordSchema<DwdFAccountReturn> {
  using R = DwdFAccountReturn;
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"saler_name", &R::SalerName},
      Column{"saler_dept", &R::SalerDept},
      Column{"user_phone", &R::UserPhone},
      Column{"company_name", &R::CompanyName},
      Column{"product_type", &R::ProductType},
      Column{"data_spec", &R::DataSpec},
      Column{"return_type", &R::ReturnType},
      Column{"sale_time", &R::SaleTime},
      Column{"return_time", &R::ReturnTime},
      Column{"return_money", &R::ReturnMoney},
      Column{"signing_subject", &R::SigningSubject},
      Column{"return_subject", &R::ReturnSubject},
      Column{"subject_check", &R::SubjectCheck},
      Column{"payment_number", &R::PaymentNumber},
      Column{"bank_flow", &R::BankFlow},
      Column{"bank_name", &R::BankName},
      Column{"order_channel", &R::OrderChannel},
      Column{"distribution_channel", &R::DistributionChannel},
      Column{"refund_status", &R::RefundStatus},
      Column{"operate_type", &R::OperateType},
      Column{"operate_person", &R::OperatePerson},
      Column{"return_money_record_state", &R::ReturnMoneyRecordState},
      Column{"comeintime", &R::Comeintime},
      Column{"updatetime", &R::Updatetime},
      Column{"return_money_record_id", &R::ReturnMoneyRecordID},
      Column{"dataexport_order_id", &R::DataexportOrderID},
  };
};

// One row per sale-record correction or refund that reaches an order after its collection.
// Unlike the performance change, the two source ids come before comeintime and updatetime.
struct DwdFAccountReturnChange {
  int64_t ID = 0;
  std::string OrderCode;
  std::string SalerName;
  std::string SalerDept;
  std::string UserPhone;
  std::string CompanyName;
  std::string ProductType;
  std::string DataSpec;
  std::string ReturnType;
  OptInstant SaleTime;
  OptInstant ReturnTime;
  int64_t ReturnMoney = 0;
  int64_t ChangeValue = 0;
  std::string ChangeReason;
  std::string SigningSubject;
  std::string ReturnSubject;
  std::string SubjectCheck;
  std::string PaymentNumber;
  std::string BankFlow;
  std::string BankName;
  std::string OrderChannel;
  std::string DistributionChannel;
  std::string RefundStatus;
  std::string OperateType;
  std::string OperatePerson;
  int64_t OrderSaleRecordID = 0;  // 0 for a change from a refund
  int64_t RefundRecordID = 0;     // 0 for a change from a sale record
  OptInstant Comeintime;
  OptInstant Updatetime;

  static std::string TableName(MysqlTableSet tables);
};

template <>
struct RecordSchema<DwdFAccountReturnChange> {
  using R = DwdFAccountReturnChange;
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"saler_name", &R::SalerName},
      Column{"saler_dept", &R::SalerDept},
      Column{"user_phone", &R::UserPhone},
      Column{"company_name", &R::CompanyName},
      Column{"product_type", &R::ProductType},
      Column{"data_spec", &R::DataSpec},
      Column{"return_type", &R::ReturnType},
      Column{"sale_time", &R::SaleTime},
      Column{"return_time", &R::ReturnTime},
      Column{"return_money", &R::ReturnMoney},
      Column{"change_value", &R::ChangeValue},
      Column{"change_reason", &R::ChangeReason},
      Column{"signing_subject", &R::SigningSubject},
      Column{"return_subject", &R::ReturnSubject},
      Column{"subject_check", &R::SubjectCheck},
      Column{"payment_number", &R::PaymentNumber},
      Column{"bank_flow", &R::BankFlow},
      Column{"bank_name", &R::BankName},
      Column{"order_channel", &R::OrderChannel},
      Column{"distribution_channel", &R::DistributionChannel},
      Column{"refund_status", &R::RefundStatus},
      Column{"operate_type", &R::OperateType},
      Column{"operate_person", &R::OperatePerson},
      Column{"order_sale_record_id", &R::OrderSaleRecordID},
      Column{"refund_record_id", &R::RefundRecordID},
      Column{"comeintime", &R::Comeintime},
      Column{"updatetime", &R::Updatetime},
  };
};

// The ClickHouse records. One is built from its detail record (DwdFOrder row{detail};) and reads
// and writes through the detail record's column list.
struct DwdFOrder : DwdFAccountOrder {
  static std::string TableName() { return "dwd_f_order"; }
};
struct DwdFOrderChange : DwdFAccountOrderChange {
  static std::string TableName() { return "dwd_f_performance_change"; }
};
struct DwdFReturn : DwdFAccountReturn {
  static std::string TableName() { return "dwd_f_return"; }
};
struct DwdFReturnChange : DwdFAccountReturnChange {
  static std::string TableName() { return "dwd_f_return_change"; }
};

template <>
struct RecordSchema<DwdFOrder> : RecordSchema<DwdFAccountOrder> {};
template <>
struct RecordSchema<DwdFOrderChange> : RecordSchema<DwdFAccountOrderChange> {};
template <>
struct RecordSchema<DwdFReturn> : RecordSchema<DwdFAccountReturn> {};
template <>
struct RecordSchema<DwdFReturnChange> : RecordSchema<DwdFAccountReturnChange> {};

}  // namespace ao
