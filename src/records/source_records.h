/*
 * Maps rows of the order, sales, collection, refund, contract, user and payment tables to C++
 * structs at compile time. Each struct holds typed fields, and its RecordSchema specialization
 * pairs database column names with pointers to those fields, so generic code can reach a field
 * from its column name. For orders, sale records and return-money records a ReadColumns list
 * narrows the fetch, and fields outside it keep their initial values. A new column needs a field
 * and a Column entry, and in those three types also a ReadColumns entry before the job sees its
 * values.
 */
#pragma once
// The operational tables the pipelines read (never write), one plain record per table. A row is
// read with the columns the job reads of it (ReadColumns); a NULL leaves the field at its zero
// value. The keys the tables carry are descriptive only: nothing here relies on them.

#include <cstdint>
#include <string>
#include <tuple>

#include "base/instant.h"
#include "records/columns.h"

namespace ao {

// dataexport_order, the orders (AnalysisDB).
struct DataexportOrder {
  // Integer fields need the explicit 0. Without it a default-initialized record would hold an
  // indeterminate number wherever a column is NULL or not read; strings start out empty by
  // themselves.
  int64_t ID = 0;
  std::string OrderCode;
  int64_t PayMoney = 0;
  int64_t OrderMoney = 0;
  std::string UserNickname;
  OptInstant PayTime;
  // A number here but text in DwdFAccountOrder, as are VipType, ReturnStatus, RefundStatus and
  // IsBackstageOrder. Convert these explicitly: assigning an int64_t to a std::string compiles,
  // but as a single character, so 65 would become "A" and not "65".
  int64_t OrderStatus = 0;
  OptInstant CreateTime;
  std::string UserOpenid;
  // The one unsigned field in these records. In a comparison with a signed value the signed side
  // is converted, so -1 would count as 18446744073709551615.
  uint64_t ServiceStatus = 0;
  OptInstant ServiceTime;
  // Of the four filter columns the job reads only this one; FilterKeys, FilterPublishtime and
  // FilterID stay empty in the rows it loads.
  std::string Filter;
  std::string PrepayId;
  std::string CodeUrl;
  // AliPay and WeixinPay carry a field of the same name and type, so an order and a payment can be
  // compared on it without conversion.
  std::string OutTradeNo;
  std::string FilterKeys;
  std::string FilterPublishtime;
  int64_t DataCount = 0;
  std::string UserMail;
  std::string DataSpec;
  int64_t OriginalPrice = 0;
  OptInstant PrepayTime;
  std::string ProductType;
  std::string FilterID;
  std::string PayWay;
  std::string UserPhone;
  int64_t ApplybillStatus = 0;
  std::string DownloadUrl;
  int64_t ApplybillType = 0;
  std::string ApplybillTaxnum;
  std::string ApplybillCompany;
  // Text, as in the detail records, so it needs no conversion there; EntID further down is a
  // number.
  std::string UserID;
  int64_t RemindStatus = 0;
  OptInstant VipStarttime;
  OptInstant VipEndtime;
  int64_t VipType = 0;
  int64_t CourseStatus = 0;
  std::string ApplyRefundName;
  std::string ApplyRefundReason;
  // An integer, unlike the OptInstant times around it, so a NULL and a stored 0 look the same once
  // loaded.
  int64_t ApplyRefundTime = 0;
  // Not in the ReadColumns list, so it is 0 in a loaded order whatever the table holds. A test on
  // it means nothing until del_status is added to that list; the same goes for AuditStatus.
  int64_t DelStatus = 0;
  OptInstant DelTime;
  std::string DisWord;
  int64_t DiscountPrice = 0;
  std::string DRelationID;
  int64_t ReturnStatus = 0;
  int64_t RefundStatus = 0;
  int64_t IsBackstageOrder = 0;
  // Salesperson, SalespersonID and SaleDep are not read from the order. The seller's name and
  // department that the job does read are those of OrderSaleRecord.
  std::string Salesperson;
  std::string CompanyName;
  int64_t BillingMode = 0;
  OptInstant SaleTime;
  int64_t Commission = 0;
  int64_t ProceduresMoney = 0;
  std::string OrderChannel;
  std::string DistributionChannel;
  std::string SalespersonID;
  std::string CreatePerson;
  std::string LastUpdatePerson;
  OptInstant LastUpdateTime;
  std::string SigningSubject;
  OptInstant ExpirationTime;
  int64_t AuditStatus = 0;
  int64_t BuySubject = 0;
  int64_t EntID = 0;
  int64_t BuyCount = 0;
  OptInstant AutoUpdate;
  std::string SaleDep;
  // Text, although the other money fields of the order are integers, so it has to be parsed before
  // any arithmetic. The job does not read it.
  std::string SaleMoney;
  int64_t ContractNature = 0;

  // The bare table name, without a database. Each record's TableName is static, so a query can be
  // built before any row exists.
  static std::string TableName() { return "dataexport_order"; }
};

// Ties the struct to its table: code written against RecordSchema can handle an order without
// naming its fields.
template <>
struct RecordSchema<DataexportOrder> {
  using R = DataexportOrder;
  // A tuple and not an array, because a pointer to a string member and one to an integer member
  // have different types. The entries follow the order of the fields. Column names are the table's
  // own spelling, so billingMode, autoUpdate, saleDep and saleMoney stay in camel case among the
  // underscored ones.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"pay_money", &R::PayMoney},
      Column{"order_money", &R::OrderMoney},
      Column{"user_nickname", &R::UserNickname},
      Column{"pay_time", &R::PayTime},
      Column{"order_status", &R::OrderStatus},
      Column{"create_time", &R::CreateTime},
      Column{"user_openid", &R::UserOpenid},
      Column{"service_status", &R::ServiceStatus},
      Column{"service_time", &R::ServiceTime},
      Column{"filter", &R::Filter},
      Column{"prepay_id", &R::PrepayId},
      Column{"code_url", &R::CodeUrl},
      Column{"out_trade_no", &R::OutTradeNo},
      Column{"filter_keys", &R::FilterKeys},
      Column{"filter_publishtime", &R::FilterPublishtime},
      Column{"data_count", &R::DataCount},
      Column{"user_mail", &R::UserMail},
      Column{"data_spec", &R::DataSpec},
      Column{"original_price", &R::OriginalPrice},
      Column{"prepay_time", &R::PrepayTime},
      Column{"product_type", &R::ProductType},
      Column{"filter_id", &R::FilterID},
      Column{"pay_way", &R::PayWay},
      Column{"user_phone", &R::UserPhone},
      Column{"applybill_status", &R::ApplybillStatus},
      Column{"download_url", &R::DownloadUrl},
      Column{"applybill_type", &R::ApplybillType},
      Column{"applybill_taxnum", &R::ApplybillTaxnum},
      Column{"applybill_company", &R::ApplybillCompany},
      Column{"user_id", &R::UserID},
      Column{"remind_status", &R::RemindStatus},
      Column{"vip_starttime", &R::VipStarttime},
      Column{"vip_endtime", &R::VipEndtime},
      Column{"vip_type", &R::VipType},
      Column{"course_status", &R::CourseStatus},
      Column{"apply_refund_name", &R::ApplyRefundName},
      Column{"apply_refund_reason", &R::ApplyRefundReason},
      Column{"apply_refund_time", &R::ApplyRefundTime},
      Column{"del_status", &R::DelStatus},
      Column{"del_time", &R::DelTime},
      Column{"dis_word", &R::DisWord},
      Column{"discount_price", &R::DiscountPrice},
      Column{"d_relation_id", &R::DRelationID},
      Column{"return_status", &R::ReturnStatus},
      Column{"refund_status", &R::RefundStatus},
      Column{"is_backstage_order", &R::IsBackstageOrder},
      Column{"salesperson", &R::Salesperson},
      Column{"company_name", &R::CompanyName},
      Column{"billingMode", &R::BillingMode},
      Column{"sale_time", &R::SaleTime},
      Column{"commission", &R::Commission},
      Column{"procedures_money", &R::ProceduresMoney},
      Column{"order_channel", &R::OrderChannel},
      Column{"distribution_channel", &R::DistributionChannel},
      Column{"salesperson_id", &R::SalespersonID},
      Column{"create_person", &R::CreatePerson},
      Column{"last_update_person", &R::LastUpdatePerson},
      Column{"last_update_time", &R::LastUpdateTime},
      Column{"signing_subject", &R::SigningSubject},
      Column{"expiration_time", &R::ExpirationTime},
      Column{"audit_status", &R::AuditStatus},
      Column{"buy_subject", &R::BuySubject},
      Column{"ent_id", &R::EntID},
      Column{"buy_count", &R::BuyCount},
      Column{"autoUpdate", &R::AutoUpdate},
      Column{"saleDep", &R::SaleDep},
      Column{"saleMoney", &R::SaleMoney},
      Column{"contract_nature", &R::ContractNature},
  };
};

// Of an order the job reads these; the other forty-odd columns are neither fetched nor sent.
template <>
struct ReadColumns<DataexportOrder> {
  // Holds 28 of the 70 columns. Each name has to be spelled as in RecordSchema above. Removing one
  // does not break code that uses the field: it still compiles and just sees 0, an empty string or
  // an unset time.
  static constexpr std::string_view list[] = {"id",
                                              "order_code",
                                              "pay_money",
                                              "order_money",
                                              "pay_time",
                                              "order_status",
                                              "create_time",
                                              "filter",
                                              "out_trade_no",
                                              "data_spec",
                                              "original_price",
                                              "product_type",
                                              "pay_way",
                                              "user_phone",
                                              "user_id",
                                              "vip_starttime",
                                              "vip_endtime",
                                              "vip_type",
                                              "return_status",
                                              "refund_status",
                                              "is_backstage_order",
                                              "company_name",
                                              "sale_time",
                                              "commission",
                                              "procedures_money",
                                              "order_channel",
                                              "distribution_channel",
                                              "signing_subject"};
  // A view over the array above, with its length taken from it, so adding a name needs no count to
  // be changed. The array is static, which keeps the view valid for the whole run.
  static constexpr std::span<const std::string_view> names{list};
};

// order_sale_record, the performance records: every change of an order's sales credit is a row
// (VelmorDB). An order may have several.
struct OrderSaleRecord {
  // The change records keep this id as OrderSaleRecordID, where 0 means the change came from a
  // refund, so 0 cannot stand for a real sale record.
  int64_t ID = 0;
  // The column is ordercode, without the underscore that the order, collection, refund and
  // contract tables use in order_code. A join written by hand has to use both spellings.
  std::string Ordercode;
  // A NULL state loads as 0, which is none of these four codes, so a test for 1 leaves such a row
  // out.
  int64_t State = 0;  // 1 effective, 2 pending, -2 void, -1 historical change
  int64_t SalerID = 0;
  std::string SalerName;
  std::string SalerDept;
  int64_t SalerDeptID = 0;
  // Not read by the job and therefore 0 in its rows; the amount it does load from a sale record is
  // ChangeValue.
  int64_t Money = 0;
  int64_t ChangeValue = 0;
  // Neither this nor LastGroupUUID is read, so loaded rows cannot be grouped or chained by them.
  std::string GroupUUID;
  std::string LastGroupUUID;
  std::string ChangeReason;
  std::string Operator;
  // Read along with CreateTime. The two are separate columns and either may be NULL on its own, so
  // one cannot be assumed to be set because the other is.
  OptInstant StatisticsTime;
  OptInstant CreateTime;
  OptInstant AutoUpdate;

  static std::string TableName() { return "order_sale_record"; }
};

template <>
struct RecordSchema<OrderSaleRecord> {
  using R = OrderSaleRecord;
  // The seller's id column is spelled saler_Id, with a capital I, while saler_dept_id is all lower
  // case.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"ordercode", &R::Ordercode},
      Column{"state", &R::State},
      Column{"saler_Id", &R::SalerID},
      Column{"saler_name", &R::SalerName},
      Column{"saler_dept", &R::SalerDept},
      Column{"saler_dept_id", &R::SalerDeptID},
      Column{"money", &R::Money},
      Column{"change_value", &R::ChangeValue},
      Column{"group_uuid", &R::GroupUUID},
      Column{"last_group_uuid", &R::LastGroupUUID},
      Column{"change_reason", &R::ChangeReason},
      Column{"operator", &R::Operator},
      Column{"statistics_time", &R::StatisticsTime},
      Column{"create_time", &R::CreateTime},
      Column{"autoUpdate", &R::AutoUpdate},
  };
};

// Of a sale record the job reads these.
template <>
struct ReadColumns<OrderSaleRecord> {
  // Nine of the sixteen columns. The seller is loaded by name and department only; SalerID and
  // SalerDeptID stay 0.
  static constexpr std::string_view list[] = {
      "id",           "ordercode",     "state",           "saler_name", "saler_dept",
      "change_value", "change_reason", "statistics_time", "create_time"};
  // Declared after the array because its initializer refers to it.
  static constexpr std::span<const std::string_view> names{list};
};

// return_money_record, money collected against an order (AnalysisDB).
struct ReturnMoneyRecord {
  // Kept in the collection detail as ReturnMoneyRecordID, where 0 marks a return that came from an
  // online payment instead.
  int64_t ID = 0;
  std::string OrderCode;
  OptInstant ReturnTime;
  int64_t ReturnMoney = 0;
  // A numeric code here and text in DwdFAccountReturn, as is OperateType, so both must be turned
  // into text explicitly on the way.
  int64_t ReturnType = 0;
  std::string ReturnRemark;
  std::string ReturnCode;
  int64_t ReturnInvoiceStatus = 0;
  std::string ReturnVoucherUrl;
  std::string OperatePerson;
  OptInstant OperateTime;
  // Not read, so it is 0 in loaded rows; ReturnMoney is the amount the job gets.
  int64_t FlowMoney = 0;
  std::string BankName;
  std::string BankFlow;
  int64_t OperateType = 0;
  int64_t FlowType = 0;
  std::string PayAccountName;
  // A NULL loads as 0 and so does not count as in force. The collection detail has a numeric field
  // for this state, so it needs no translation to text.
  int64_t State = 0;  // 1 = in force
  OptInstant AutoUpdate;

  static std::string TableName() { return "return_money_record"; }
};

template <>
struct RecordSchema<ReturnMoneyRecord> {
  using R = ReturnMoneyRecord;
  // Covers all nineteen columns, including those the job skips, so a column can be added to the
  // read list without touching the schema.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"return_time", &R::ReturnTime},
      Column{"return_money", &R::ReturnMoney},
      Column{"return_type", &R::ReturnType},
      Column{"return_remark", &R::ReturnRemark},
      Column{"return_code", &R::ReturnCode},
      Column{"return_invoice_status", &R::ReturnInvoiceStatus},
      Column{"return_voucher_url", &R::ReturnVoucherUrl},
      Column{"operate_person", &R::OperatePerson},
      Column{"operate_time", &R::OperateTime},
      Column{"flow_money", &R::FlowMoney},
      Column{"bank_name", &R::BankName},
      Column{"bank_flow", &R::BankFlow},
      Column{"operate_type", &R::OperateType},
      Column{"flow_type", &R::FlowType},
      Column{"pay_account_name", &R::PayAccountName},
      Column{"state", &R::State},
      Column{"autoUpdate", &R::AutoUpdate},
  };
};

// Of a return-money record the job reads these.
template <>
struct ReadColumns<ReturnMoneyRecord> {
  // Ten of the nineteen columns. Of the operator's data the person is read but OperateTime is not,
  // so that time is unset in loaded rows.
  static constexpr std::string_view list[] = {
      "id",        "order_code", "return_time",  "return_money", "return_type", "operate_person",
      "bank_name", "bank_flow",  "operate_type", "state"};
  static constexpr std::span<const std::string_view> names{list};
};

// refund_record, the refunds (AnalysisDB).
struct RefundRecord {
  // Change records keep this id as RefundRecordID, with 0 for a change that came from a sale
  // record.
  int64_t ID = 0;
  std::string OrderCode;
  OptInstant RefundTime;
  // A fen is a hundredth of a yuan, so 12345 here is 123.45 yuan. Any amount it is added to or
  // subtracted from must be in fen too.
  int64_t RefundMoney = 0;  // fen
  std::string RefundReason;
  std::string RefundReasonType;

  static std::string TableName() { return "refund_record"; }
};

template <>
struct RecordSchema<RefundRecord> {
  using R = RefundRecord;
  // All six fields are mapped. RefundReason and RefundReasonType are both plain text, so swapping
  // their member pointers would compile and silently exchange the values.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"refund_time", &R::RefundTime},
      Column{"refund_money", &R::RefundMoney},
      Column{"refund_reason", &R::RefundReason},
      Column{"refund_reason_type", &R::RefundReasonType},
  };
};

// contract, the order contracts (AnalysisDB).
struct Contract {
  int64_t ID = 0;
  std::string OrderCode;
  std::string CustomerName;
  std::string ContractCode;
  OptInstant ContractTime;
  // A NULL status loads as 0 and so reads the same as a contract that is not signed. The order
  // detail holds its contract status as text, so the number has to be translated.
  int64_t ContractStatus = 0;  // 1 signed, 0 not signed
  int64_t ContractMoney = 0;
  int64_t SealType = 0;
  // The PartyA fields describe one side of the contract in five columns; for PartyB there is only
  // a person.
  int64_t PartyAType = 0;
  std::string PartyAName;
  std::string PartyAPerson;
  std::string PartyATel;
  std::string PartyAAddress;
  std::string PartyBPerson;
  std::string Remark;
  std::string ContractFileURL;
  int64_t ContractArchiveStatus = 0;
  OptInstant ContractArchiveTime;
  int64_t ContractArchiveNum = 0;
  OptInstant AutoUpdate;

  static std::string TableName() { return "contract"; }
};

template <>
struct RecordSchema<Contract> {
  using R = Contract;
  // The party columns mix cases, as in partyA_type and partyB_person, while the rest are lower
  // case with underscores, apart from autoUpdate.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"order_code", &R::OrderCode},
      Column{"customer_name", &R::CustomerName},
      Column{"contract_code", &R::ContractCode},
      Column{"contract_time", &R::ContractTime},
      Column{"contract_status", &R::ContractStatus},
      Column{"contract_money", &R::ContractMoney},
      Column{"seal_type", &R::SealType},
      Column{"partyA_type", &R::PartyAType},
      Column{"partyA_name", &R::PartyAName},
      Column{"partyA_person", &R::PartyAPerson},
      Column{"partyA_tel", &R::PartyATel},
      Column{"partyA_address", &R::PartyAAddress},
      Column{"partyB_person", &R::PartyBPerson},
      Column{"remark", &R::Remark},
      Column{"contract_file_url", &R::ContractFileURL},
      Column{"contract_archive_status", &R::ContractArchiveStatus},
      Column{"contract_archive_time", &R::ContractArchiveTime},
      Column{"contract_archive_num", &R::ContractArchiveNum},
      Column{"autoUpdate", &R::AutoUpdate},
  };
};

// dwd_f_userbase_baseinfo, user base information (VelmorSubjectDB).
struct DwdFUserbaseBaseinfo {
  // Four fields look like user ids: ID and BaseUserID are numbers, Uid and Userid are text. They
  // come from different columns and are not interchangeable.
  int64_t ID = 0;
  std::string Uid;
  std::string Userid;
  int64_t BaseUserID = 0;
  std::string Name;
  std::string Nickname;
  std::string Province;
  std::string City;
  std::string CompanyName;
  std::string Phone;
  int64_t ISpush = 0;
  // A real time although its neighbours ISpush and IAppid are integers. RegistrationTimeRow takes
  // a column of the same name and type.
  OptInstant LRegistedate;
  int64_t IAppid = 0;
  std::string Rsource;
  std::string SAppponetype;
  int64_t ISex = 0;
  std::string Email;
  std::string SMOpenid;
  std::string AMOpenid;
  std::string Unionid;
  int64_t Status = 0;
  std::string LogOffCause;
  OptInstant LogOffTime;
  OptInstant Updatetime;
  std::string Source;
  OptInstant Createtime;
  std::string SRegsource;
  std::string SSourceid;
  std::string BelongTo;
  std::string Remark;
  std::string Shuoming;
  std::string SPlatform;
  int64_t LoginPositionid = 0;
  int64_t ClueOperateStatus = 0;

  static std::string TableName() { return "dwd_f_userbase_baseinfo"; }
};

template <>
struct RecordSchema<DwdFUserbaseBaseinfo> {
  using R = DwdFUserbaseBaseinfo;
  // Several member names drop the underscores of their column, such as SMOpenid for s_m_openid and
  // ISpush for i_ispush, so look a column up here and not by guessing from the member.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"uid", &R::Uid},
      Column{"userid", &R::Userid},
      Column{"base_user_id", &R::BaseUserID},
      Column{"name", &R::Name},
      Column{"nickname", &R::Nickname},
      Column{"province", &R::Province},
      Column{"city", &R::City},
      Column{"company_name", &R::CompanyName},
      Column{"phone", &R::Phone},
      Column{"i_ispush", &R::ISpush},
      Column{"l_registedate", &R::LRegistedate},
      Column{"i_appid", &R::IAppid},
      Column{"rsource", &R::Rsource},
      Column{"s_appponetype", &R::SAppponetype},
      Column{"i_sex", &R::ISex},
      Column{"email", &R::Email},
      Column{"s_m_openid", &R::SMOpenid},
      Column{"a_m_openid", &R::AMOpenid},
      Column{"unionid", &R::Unionid},
      Column{"status", &R::Status},
      Column{"log_off_cause", &R::LogOffCause},
      Column{"log_off_time", &R::LogOffTime},
      Column{"updatetime", &R::Updatetime},
      Column{"source", &R::Source},
      Column{"createtime", &R::Createtime},
      Column{"s_regsource", &R::SRegsource},
      Column{"s_sourceid", &R::SSourceid},
      Column{"belong_to", &R::BelongTo},
      Column{"remark", &R::Remark},
      Column{"shuoming", &R::Shuoming},
      Column{"s_platform", &R::SPlatform},
      Column{"login_positionid", &R::LoginPositionid},
      Column{"clue_operate_status", &R::ClueOperateStatus},
  };
};

// ali_pay, Alipay payments (AnalysisDB).
struct AliPay {
  // Unlike OutTradeNo, this number identifies a row within this table only; a WeixinPay row may
  // have the same ID.
  int64_t ID = 0;
  std::string TransactionID;
  std::string OutTradeNo;
  OptInstant CreateTime;
  int64_t TotalFee = 0;
  int64_t CashFee = 0;
  // Text, unlike CreateTime, so it must be parsed before it can be compared with an instant.
  // WeixinPay holds its TimeEnd the same way.
  std::string TimeEnd;

  static std::string TableName() { return "ali_pay"; }
};

template <>
struct RecordSchema<AliPay> {
  using R = AliPay;
  // TotalFee and CashFee are both int64_t, so the compiler cannot notice if their pointers are
  // exchanged; check each name against its member when editing.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"transaction_id", &R::TransactionID},
      Column{"out_trade_no", &R::OutTradeNo},
      Column{"create_time", &R::CreateTime},
      Column{"total_fee", &R::TotalFee},
      Column{"cash_fee", &R::CashFee},
      Column{"time_end", &R::TimeEnd},
  };
};

// weixin_pay, WeChat payments (AnalysisDB).
struct WeixinPay {
  int64_t ID = 0;
  std::string TransactionID;
  std::string OutTradeNo;
  std::string UserOpenid;
  // Comes before CreateTime here but after it in AliPay. Filling both structs by position with the
  // same list of values would therefore not work; set the fields by name.
  int64_t TotalFee = 0;
  OptInstant CreateTime;
  int64_t CashFee = 0;
  std::string TimeEnd;
  // Text like the order's UserID. AliPay has no user field, so code that handles both kinds of
  // payment cannot rely on one.
  std::string UserID;
  int64_t PayChannel = 0;

  static std::string TableName() { return "weixin_pay"; }
};

template <>
struct RecordSchema<WeixinPay> {
  using R = WeixinPay;
  // Has three columns more than AliPay: user_openid, user_id and pay_channel. The other seven
  // share their names and types.
  static constexpr auto columns = std::tuple{
      Column{"id", &R::ID},
      Column{"transaction_id", &R::TransactionID},
      Column{"out_trade_no", &R::OutTradeNo},
      Column{"user_openid", &R::UserOpenid},
      Column{"total_fee", &R::TotalFee},
      Column{"create_time", &R::CreateTime},
      Column{"cash_fee", &R::CashFee},
      Column{"time_end", &R::TimeEnd},
      Column{"user_id", &R::UserID},
      Column{"pay_channel", &R::PayChannel},
  };
};

// One result row of the enterprise registration-time query (dwd_f_userbase_id_mapping joined
// with dwd_f_userbase_baseinfo). It is a query result, not a table: it has no TableName.
struct RegistrationTimeRow {
  // A NULL position loads as 0 and cannot be told from a stored 0.
  int64_t PositionId = 0;
  OptInstant LRegistedate;
};

// With no TableName, generic code that asks for one does not compile for this type, which keeps
// the row from being used as if it were a table.
template <>
struct RecordSchema<RegistrationTimeRow> {
  using R = RegistrationTimeRow;
  // Only these two values of the join are described. Selecting a further one into the row takes a
  // new field and a Column entry here.
  static constexpr auto columns = std::tuple{
      Column{"position_id", &R::PositionId},
      Column{"l_registedate", &R::LRegistedate},
  };
};

}  // namespace ao
