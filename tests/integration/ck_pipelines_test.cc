// account_order_ck --once as a real process against the local servers, seen from the three
// tables that the six pipelines after the order detail fill: performance changes (sale records,
// refunds), returns (return-money records, online payments) and return changes (sale-record
// corrections, refunds). One small fixture where most rows show several rules at once; the
// rows are read back column by column, and the lines each group writes are checked in order.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "notify/webhook_body.h"
#include "records/columns.h"
#include "records/detail_records.h"
#include "support/clickhouse_scratch.h"
#include "support/fixed_subject_user.h"
#include "support/http_server.h"
#include "support/job_config.h"
#include "support/mysql_test_db.h"
#include "support/program_run.h"
#include "support/stored_details.h"

namespace ao::test {
namespace {

using std::chrono::seconds;
using Lines = std::vector<std::string>;

// The enterprise order's position id and its user are the process's own: the registration
// time is looked up in the shared Velmor_subjectdb, which programs of other builds use too.
const std::string kPositionId = std::to_string(920000000 + getpid() % 1000000);
const std::string kEnterpriseUser = "ao_pl_" + std::to_string(getpid()) + "_ent";

const std::string kVelmor = "北京Velmor信息技术有限公司";
const std::string kCorvask = "北京Corvask信息科技股份有限公司";

// Changed before any cut-off, and after every one.
const char kBefore[] = "'2024-06-01 00:00:00'";
const char kLate[] = "'2099-01-01 00:00:00'";

// The orders:
//  P-A  online, paid (refund_status 2), wx_pc with a weixin_pay row, a long user id, a signed
//       contract, an order-detail row "已完成"; no return-money record
//  P-B  backstage, cancelled (-3), member product, enterprise position id, zero-date service
//       start, pays by transfer, collections of 5000 (in force) and 3000 (state 2)
//  P-C  online, paid (refund_status 1), ali_app without ali_pay row, amount as text, no
//       sale_time, no order-detail row
//  P-D  backstage and paid, no sale_time, three collections, one of them changed late
//  P-E  online, paid by transfer of a product other than Fenwold, amount 1200.9
//  P-F  online, paid by transfer of Fenwold; P-G changed late; P-H unpaid; one without code
//  P-X  has sale records, refunds, a collection, a contract and an order-detail row, but no
//       order
void loadOrders(const MysqlDB& analysis) {
  const std::string au = kBefore;
  execOk(analysis,
         "INSERT INTO dataexport_order (id, order_code, pay_money, order_money, pay_time, "
         "order_status, create_time, filter, data_spec, original_price, product_type, pay_way, "
         "out_trade_no, user_phone, user_id, vip_starttime, vip_endtime, vip_type, return_status, "
         "refund_status, is_backstage_order, company_name, sale_time, commission, "
         "procedures_money, order_channel, distribution_channel, signing_subject, autoUpdate) "
         "VALUES "
         "(101,'P-A',9900,12000,'2024-03-01 10:00:00',1,'2024-03-01 09:58:00',"
         "'{\"originalAmount\": 9900}','全国',19900,'数据导出','wx_pc','T-A','13800000001',"
         "'u-pl-000000000000000001','2024-03-01 00:00:00','2025-03-01 00:00:00',1,0,2,0,"
         "'Acme 有限公司','2024-03-01 11:00:00',100,50,'web','direct','h01'," +
             au +
             "),"
             "(102,'P-B',8000,9000,NULL,-3,'2024-01-01 08:00:00',"
             "'{\"level\": 6, \"recordPayType\": 3, \"originalAmount\": 7000}','',12000,"
             "'Mirelon','transferAccounts','','13900000002',?,'0000-00-00 00:00:00',"
             "'2025-01-01 00:00:00',0,2,0,1,'Beta','2024-01-01 09:00:00',0,300,'sales','','h02'," +
             au +
             "),"
             "(103,'P-C',1990,2500,'2024-04-02 12:00:00',1,'2024-04-02 11:00:00',"
             "'{\"originalAmount\": \"1990\"}','行业',2500,'数据订阅','ali_app','T-C','','',NULL,"
             "NULL,3,0,1,0,'Gamma',NULL,0,0,'app','agent','h02'," +
             au +
             "),"
             "(104,'P-D',6000,6500,NULL,1,'2024-02-01 00:00:00','{}','省级',6500,'数据导出','wx',"
             "'','13700000004','',NULL,NULL,0,1,0,1,'Delta',NULL,200,0,'crm','partner','h02'," +
             au +
             "),"
             "(105,'P-E',1200,1200,'2024-05-01 08:00:00',1,'2024-05-01 07:00:00',"
             "'{\"originalAmount\": 1200.9}','X级',1300,'数据订阅','transferAccounts','T-E',"
             "'13600000005','',NULL,NULL,0,0,0,0,'Epsilon','2024-05-01 00:00:00',0,0,'','',''," +
             au +
             "),"
             "(106,'P-F',500,500,'2024-05-02 00:00:00',1,NULL,'{}','',0,'Fenwold',"
             "'transferAccounts','','','',NULL,NULL,0,0,0,0,'',NULL,0,0,'','','h01'," +
             au +
             "),"
             "(107,'P-G',500,500,'2024-05-03 00:00:00',1,NULL,'{}','',0,'数据导出','wx','','',"
             "'',NULL,NULL,0,0,0,0,'',NULL,0,0,'','','h01'," +
             kLate +
             "),"
             "(108,'P-H',0,500,NULL,0,NULL,'{}','',0,'数据导出','wx','','','',NULL,NULL,0,0,0,0,"
             "'',NULL,0,0,'','','h01'," +
             au +
             "),"
             "(109,'',500,500,'2024-05-04 00:00:00',1,NULL,'{}','',0,'数据导出','wx','','','',"
             "NULL,NULL,0,0,0,0,'',NULL,0,0,'','','h01'," +
             au + ")",
         {kPositionId});

  execOk(analysis,
         "INSERT INTO return_money_record (id, order_code, return_time, return_money, "
         "return_type, operate_person, bank_name, bank_flow, operate_type, state, autoUpdate) "
         "VALUES "
         "(1,'P-B','2022-02-14 14:09:59',5000,0,'op-b','','FL-1',1,1," +
             au +
             "),"
             "(2,'P-B','2022-02-20 00:00:00',3000,1,'op-b2','中国光大银行北京分行','FL-2',1,2," +
             au +
             "),"
             "(3,'P-D','2022-02-14 14:10:00',6000,3,'op-d','','FL-3',2,1," +
             au +
             "),"
             "(4,'P-D','2024-02-01 00:00:00',1000,1,'op-d2','招商银行北三环支行','FL-4',3,1," +
             au +
             "),"
             "(5,'P-X','2023-03-03 00:00:00',700,2,'op-x','中国光大银行北京分行','FL-5',1,1," +
             au +
             "),"
             "(6,'P-D','2024-02-03 00:00:00',99,1,'op-late','','FL-6',1,1," +
             kLate +
             "),"
             "(7,'','2024-02-04 00:00:00',1,1,'','','',1,1," +
             au + ")");

  execOk(analysis,
         "INSERT INTO refund_record (id, order_code, refund_time, refund_money, refund_reason, "
         "refund_reason_type) VALUES "
         "(1,'P-B','2024-02-01 10:00:00',500,'客户取消','协商退款'),"
         "(2,'P-A','2024-03-05 00:00:00',0,'部分退款','质量问题'),"
         "(3,'P-X','2024-02-02 00:00:00',-200,'调账','系统'),"
         "(4,'P-C',NULL,100,'无时间','其他'),"
         "(5,'P-C','2099-01-01 00:00:00',100,'未来','其他'),"
         "(6,'','2024-01-01 00:00:00',100,'无订单','其他')");

  // The contract without order_code is what a missing order finds by its empty code.
  execOk(analysis,
         "INSERT INTO contract (id, order_code, contract_code, contract_time, contract_status) "
         "VALUES (1,'P-A','HT-A','2024-03-02 09:00:00',1),"
         "(2,'','HT-EMPTY','2023-01-01 00:00:00',1),(3,'P-X','HT-X','2023-02-02 00:00:00',0)");
  execOk(analysis,
         "INSERT INTO weixin_pay (transaction_id, out_trade_no) VALUES ('WX-0001','T-A')");
  execOk(analysis,
         "INSERT INTO ali_pay (transaction_id, out_trade_no) VALUES ('ALI-0009','T-OTHER')");
  // What account_order_mysql stored last: the online orders' return status comes from here.
  execOk(analysis,
         "INSERT INTO dwd_f_account_order (order_code, order_status) "
         "VALUES ('P-A','已完成'),('P-X','已完成')");
}

// The sale records, by id:
//  1 P-A "-"; not a correction
//  2 P-B "-", state -1, negative, created one second after P-B's first return
//  3 P-B created at the instant of that return; 9 P-B without create_time; 10 P-B state -2,
//    the latest of P-B
//  4 P-D state 2, the earliest of P-D; 5 P-D created before P-D's first return; 8 P-D after it
//  6 P-C a correction of an order without return
//  7 P-X after P-X's return; 11 changed late; 12 without ordercode
void loadSaleRecords(const MysqlDB& velmor) {
  const std::string au = kBefore;
  execOk(velmor,
         "INSERT INTO order_sale_record (id, ordercode, state, saler_name, saler_dept, "
         "change_value, change_reason, statistics_time, create_time, autoUpdate) VALUES "
         "(1,'P-A',1,'-','运营部',9900,'新签','2024-03-01 11:00:00','2024-03-01 11:00:00'," +
             au +
             "),"
             "(2,'P-B',-1,'-','华北',-300,'业绩红冲','2024-01-10 10:00:00',"
             "'2022-02-14 14:10:00'," +
             au +
             "),"
             "(3,'P-B',1,'Li Si','华东',8000,'销售撞单','2024-01-11 00:00:00',"
             "'2022-02-14 14:09:59'," +
             au +
             "),"
             "(4,'P-D',2,'Pending Pan','华西',500,'业绩红冲','2024-02-02 00:00:00',"
             "'2024-02-02 00:00:00'," +
             au +
             "),"
             "(5,'P-D',1,'Zhou','华中',6000,'补录销售信息','2024-02-05 00:00:00',"
             "'2022-02-14 14:00:00'," +
             au +
             "),"
             "(6,'P-C',1,'Qian','华东',1990,'补录销售信息','2024-04-03 00:00:00',"
             "'2024-04-03 00:00:00'," +
             au +
             "),"
             "(7,'P-X',1,'Wang Wu','华南',700,'销售撞单','2023-03-04 00:00:00',"
             "'2023-03-05 00:00:00'," +
             au +
             "),"
             "(8,'P-D',1,'Zhou','华中',-1000,'补录销售信息','2024-03-01 00:00:00',"
             "'2024-03-01 00:00:00'," +
             au +
             "),"
             "(9,'P-B',1,'Li Si','华东',100,'补录销售信息','2024-01-12 00:00:00',NULL," +
             au +
             "),"
             "(10,'P-B',-2,'Sun','华北',0,'业绩红冲','2024-01-15 00:00:00',"
             "'2024-01-15 00:00:00'," +
             au +
             "),"
             "(11,'P-H',1,'Late','',1,'业绩红冲','2024-06-01 00:00:00','2024-06-01 00:00:00'," +
             kLate +
             "),"
             "(12,'',1,'Nobody','',1,'业绩红冲','2024-06-01 00:00:00','2024-06-01 00:00:00'," +
             au + ")");
}

// ---- Performance changes: the change's own columns, then the order's picture (company_name
// .. pay_way), which both pipelines fill the same way for an order. ----

const std::string kChangeA =
    "Acme 有限公司\t2021-02-03 04:05:06\t2024-03-01 09:58:00\t19900\t9900\t100\t50\t9750\t9900\t"
    "数据导出\t全国\t全额回款\t部分退款\t续费\t13800000001\tu-pl-000000000000000001\t"
    "2024-03-01 00:00:00\t2025-03-01 00:00:00\t已签协议\tHT-A\t2024-03-02 09:00:00\t" +
    kVelmor + "\tweb\tdirect\t否\t微信";
const std::string kChangeB =
    "Beta\t2019-07-08 09:10:11\t2024-01-01 08:00:00\t12000\t8000\t0\t300\t7700\t8000\tMirelon\t"
    "Calvetta2.0\t部分回款\t未退款\t升级\t13900000002\t" +
    kPositionId + "\t\\N\t\\N\t未签协议\t\t\\N\t" + kCorvask + "\tsales\t\t是\t对公转账";
const std::string kChangeC =
    "Gamma\t\\N\t2024-04-02 11:00:00\t2500\t1990\t0\t0\t1990\t1990\t数据订阅\t行业\t未回款\t"
    "全额退款\t试用\t\t\t\\N\t\\N\t未签协议\t\t\\N\t" +
    kCorvask + "\tapp\tagent\t否\t支付宝";
const std::string kChangeD =
    "Delta\t\\N\t2024-02-01 00:00:00\t6500\t6000\t200\t0\t5800\t7099\t数据导出\t省级\t全额回款\t"
    "未退款\t购买\t13700000004\t\t\\N\t\\N\t未签协议\t\t\\N\t" +
    kCorvask + "\tcrm\tpartner\t是\t微信";
// The missing order: its sale record finds the contract by the order's (empty) code, its
// refund by the refund's code.
const std::string kChangeXFromSale =
    "\t\\N\t\\N\t0\t0\t0\t0\t0\t0\t\t\t全额回款\t未退款\t购买\t\t\t\\N\t\\N\t"
    "已签协议\tHT-EMPTY\t2023-01-01 00:00:00\t\t\t\t否\t";
const std::string kChangeXFromRefund =
    "\t\\N\t\\N\t0\t0\t0\t0\t0\t0\t\t\t全额回款\t未退款\t购买\t\t\t\\N\t\\N\t"
    "未签协议\tHT-X\t2023-02-02 00:00:00\t\t\t\t否\t";

// order_sale_record_id, refund_record_id, order_code, saler_name, saler_dept, sale_time,
// change_value, change_reason, order_status, then the picture; by refund id, then sale record.
const Lines kChanges = {
    "1\t0\tP-A\t运营\t运营部\t2024-03-01 11:00:00\t9900\t新签\t已完成\t" + kChangeA,
    "2\t0\tP-B\t运营\t华北\t2024-01-10 10:00:00\t-300\t业绩红冲\t已取消\t" + kChangeB,
    "3\t0\tP-B\tLi Si\t华东\t2024-01-11 00:00:00\t8000\t销售撞单\t已取消\t" + kChangeB,
    "5\t0\tP-D\tZhou\t华中\t2024-02-05 00:00:00\t6000\t补录销售信息\t已完成\t" + kChangeD,
    "6\t0\tP-C\tQian\t华东\t2024-04-03 00:00:00\t1990\t补录销售信息\t已完成\t" + kChangeC,
    "7\t0\tP-X\tWang Wu\t华南\t2023-03-04 00:00:00\t700\t销售撞单\t未完成\t" + kChangeXFromSale,
    "8\t0\tP-D\tZhou\t华中\t2024-03-01 00:00:00\t-1000\t补录销售信息\t已完成\t" + kChangeD,
    "9\t0\tP-B\tLi Si\t华东\t2024-01-12 00:00:00\t100\t补录销售信息\t已取消\t" + kChangeB,
    // Refunds: the order's latest sale record, whatever its state, and the paid form.
    "0\t1\tP-B\tSun\t华北\t2024-02-01 10:00:00\t-500\t客户取消\t已退款\t" + kChangeB,
    "0\t2\tP-A\t运营\t运营部\t2024-03-05 00:00:00\t0\t部分退款\t已支付\t" + kChangeA,
    "0\t3\tP-X\tWang Wu\t华南\t2024-02-02 00:00:00\t200\t调账\t未支付\t" + kChangeXFromRefund,
};

// ---- Returns, in the table's column order; by order id, then return-money record id. ----

const std::string kReturnA =
    "P-A\t运营\t运营部\t13800000001\tAcme 有限公司\t数据导出\t全国\t微信\t2024-03-01 11:00:00\t"
    "2024-03-01 10:00:00\t9900\t" +
    kVelmor + "\t" + kVelmor +
    "\t一致\tWX-0001\t\t\tweb\tdirect\t部分退款\t自动回款\twiuzmo@epryf\t1\t0\t101";
const std::string kReturnC =
    "P-C\tQian\t华东\t\tGamma\t数据订阅\t行业\t支付宝\t2024-04-03 00:00:00\t2024-04-02 12:00:00\t"
    "1990\t" +
    kCorvask + "\t" + kVelmor +
    "\t不一致\t\t\t\tapp\tagent\t全额退款\t自动回款\twiuzmo@epryf\t1\t0\t103";
const std::string kReturnE =
    "P-E\t\t\t13600000005\tEpsilon\t数据订阅\tX级\t对公转账\t2024-05-01 00:00:00\t"
    "2024-05-01 08:00:00\t1200\t\t" +
    kVelmor + "\t不一致\t\t\t\t\t\t未退款\t自动回款\twiuzmo@epryf\t1\t0\t105";

const Lines kReturns = {
    // Return-money records in force: the order's earliest sale record, whatever its state.
    "P-B\t运营\t华北\t13900000002\tBeta\tMirelon\tCalvetta2.0\t\t2024-01-01 09:00:00\t"
    "2022-02-14 14:09:59\t5000\t" +
        kCorvask + "\t" + kCorvask + "\t一致\t\tFL-1\t\tsales\t\t未退款\t手动回款\top-b\t1\t1\t0",
    "P-D\tPending Pan\t华西\t13700000004\tDelta\t数据导出\t省级\t对公转账\t2024-02-05 00:00:00\t"
    "2022-02-14 14:10:00\t6000\t" +
        kCorvask + "\t" + kVelmor +
        "\t不一致\t\tFL-3\t\tcrm\tpartner\t未退款\t自动回款\top-d\t1\t3\t0",
    "P-D\tPending Pan\t华西\t13700000004\tDelta\t数据导出\t省级\t微信\t2024-02-05 00:00:00\t"
    "2024-02-01 00:00:00\t1000\t" +
        kCorvask + "\t" + kCorvask +
        "\t一致\t\tFL-4\t招商银行北三环支行\tcrm\tpartner\t未退款\t\top-d2\t1\t4\t0",
    "P-X\tWang Wu\t华南\t\t\t\t\t支付宝\t2023-03-04 00:00:00\t2023-03-03 00:00:00\t700\t\t" +
        kVelmor + "\t不一致\t\tFL-5\t中国光大银行北京分行\t\t\t未退款\t手动回款\top-x\t1\t5\t0",
    // Online payments.
    kReturnA,
    kReturnC,
    kReturnE,
};

// ---- Return changes, in the table's column order; by refund id, then sale record id. ----

const std::string kRefundChangeB =
    "P-B\tSun\t华北\t13900000002\tBeta\tMirelon\tCalvetta2.0\t对公转账\t2024-02-01 10:00:00\t"
    "\\N\t7000\t-500\t协商退款\t" +
    kCorvask + "\t" + kVelmor + "\t不一致\t\t\t\tsales\t\t未退款\t自动回款\twiuzmo@epryf\t0\t1";
const std::string kRefundChangeA =
    "P-A\t运营\t运营部\t13800000001\tAcme 有限公司\t数据导出\t全国\t微信\t2024-03-05 00:00:00\t"
    "2024-03-01 10:00:00\t9900\t0\t质量问题\t" +
    kVelmor + "\t" + kVelmor +
    "\t一致\tWX-0001\t\t\tweb\tdirect\t部分退款\t自动回款\twiuzmo@epryf\t0\t2";
// The missing order: the return type is its first return's, when that can be read.
std::string refundChangeX(const std::string& returnType) {
  return "P-X\tWang Wu\t华南\t\t\t\t\t" + returnType +
         "\t2024-02-02 00:00:00\t\\N\t0\t200\t系统\t\t" + kVelmor +
         "\t不一致\t\t\t\t\t\t未退款\t自动回款\twiuzmo@epryf\t0\t3";
}

const Lines kReturnChanges = {
    // Sale-record corrections after the order's first return ("-" stays "-" here).
    "P-B\t-\t华北\t13900000002\tBeta\tMirelon\tCalvetta2.0\t对公转账\t2024-01-10 10:00:00\t"
    "2022-02-14 14:09:59\t5000\t-300\t业绩红冲\t" +
        kCorvask + "\t" + kCorvask + "\t一致\t\tFL-1\t\tsales\t\t未退款\t手动回款\top-b\t2\t0",
    "P-X\tWang Wu\t华南\t\t\t\t\t支付宝\t2023-03-04 00:00:00\t2023-03-03 00:00:00\t700\t700\t"
    "销售撞单\t\t" +
        kVelmor + "\t不一致\t\tFL-5\t中国光大银行北京分行\t\t\t未退款\t手动回款\top-x\t7\t0",
    "P-D\tZhou\t华中\t13700000004\tDelta\t数据导出\t省级\t对公转账\t2024-03-01 00:00:00\t"
    "2022-02-14 14:10:00\t6000\t-1000\t补录销售信息\t" +
        kCorvask + "\t" + kVelmor +
        "\t不一致\t\tFL-3\t\tcrm\tpartner\t未退款\t自动回款\top-d\t8\t0",
    // Refunds.
    kRefundChangeB,
    kRefundChangeA,
    refundChangeX("支付宝"),
};

// ---- The lines of each group, as `render` shows them. ----

const Lines kPerformanceChangeLines = {
    R"(dealAllDataAccountOrderChangeRecord  | 处理归集后的业绩变更表="处理开始")",
    "allDataOrderSaleRecordForAccountOrderChange | OrderSaleRecord 总数是=9",
    "allDataOrderSaleRecordForAccountOrderChange | current page =0",
    "allDataOrderSaleRecordForAccountOrderChange, filter.json.Unmarshal | error=*",
    "allDataOrderSaleRecordForAccountOrderChange 迭代结束 | 数据总量=9",
    "allDataOrderSaleRecordForAccountOrderChange | 处理时长=*",
    "allDataOrderSaleRecordForAccountOrderChange",
    "allDataRefundRecordForAccountOrderChange | RefundRecord 退款表 总数是=4",
    "allDataRefundRecordForAccountOrderChange | current page =0",
    "allDataRefundRecordForAccountOrderChange, filter.json.Unmarshal | error=*",
    "allDataRefundRecordForAccountOrderChange 迭代结束 | 数据总量=4",
    "allDataRefundRecordForAccountOrderChange | 处理时长=*",
    "allDataRefundRecordForAccountOrderChange",
    R"(dealAllDataAccountOrderChangeRecord  | 处理归集后的业绩变更表="处理完毕")",
};

// One key: full-width commas, a line feed and a tab, right single quotation marks.
const std::string kPaidOrderCountLine =
    "allDataDataexportOrderForAccountReturn | dataexport_order 订单表 ，order_status=1 and "
    "is_backstage_order=0 ，\n\t并排除pay_way=’transferAccounts’ and "
    "product_type=’Fenwold’，总数是=4";

const Lines kReturnLines = {
    "allDataReturnMoneyRecordForAccountReturn | ReturnMoneyRecord 回款表 总数是=5",
    "allDataReturnMoneyRecordForAccountReturn | current page =0",
    R"(allDataReturnMoneyRecordForAccountReturn, filter.json.Unmarshal | error=* | )"
    R"(data_exOrder.Filter="" | OrderCode="P-X")",
    "allDataReturnMoneyRecordForAccountReturn | ReturnMoneyRecord 回款表 总数是=5",
    "allDataReturnMoneyRecordForAccountReturn | 处理时长=*",
    "allDataReturnMoneyRecordForAccountReturn",
    kPaidOrderCountLine,
    "allDataDataexportOrderForAccountReturn | current page =0",
    R"(allDataDataexportOrderForAccountReturn | error=* | out_trade_no="T-C")",
    "allDataDataexportOrderForAccountReturn 迭代结束 | 数据总量=4",
    "allDataDataexportOrderForAccountReturn | 处理时长=*",
    "allDataDataexportOrderForAccountReturn",
};

const Lines kReturnChangeLines = {
    "allDataOrderSaleRecordForAccountReturnChange | "
    "业绩变更表中取变更类型change_reason是：业绩红冲、销售撞单、补录销售信息，且state in "
    "(-1,1)，总数是=8",
    "allDataOrderSaleRecordForAccountReturnChange | current page =0",
    R"(allDataOrderSaleRecordForAccountReturnChange, filter.json.Unmarshal | error=* | )"
    R"(data_exOrder.Filter="" | OrderCode="")",
    "allDataOrderSaleRecordForAccountReturnChange | 数据处理完毕=8",
    "allDataOrderSaleRecordForAccountReturnChange | 处理时长=*",
    "allDataOrderSaleRecordForAccountReturnChange,数据处理完毕",
    "allDataRefundRecordForAccountReturnChange | 总数是=4",
    "allDataRefundRecordForAccountReturnChange | current page =0",
    R"(allDataRefundRecordForAccountReturnChange, filter.json.Unmarshal | error=* | )"
    R"(data_exOrder.Filter="" | OrderCode="")",
    "allDataRefundRecordForAccountReturnChange | 数据处理完毕=4",
    "allDataRefundRecordForAccountReturnChange | 处理时长=*",
    R"(allDataRefundRecordForAccountReturnChange | 数据处理完毕="")",
};

// A log line as "msg | key=value | ...": values as JSON (texts quoted), except those that
// differ from run to run (errors, reasons, durations), shown as *.
std::string render(const nlohmann::ordered_json& line) {
  std::string text = line.value("msg", "");
  for (const auto& item : line.items()) {
    const std::string& key = item.key();
    if (key == "level" || key == "time" || key == "line" || key == "msg") continue;
    const bool varies = key == "error" || key == "reason" || key == "处理时长";
    text += " | " + key + "=" + (varies ? "*" : item.value().dump());
  }
  return text;
}

class CkPipelines : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // DATETIME values are wall-clock times of the process's zone; UTC makes them read plainly
    // and puts the 14:10:00 UTC cut-over of the return subject where the fixture writes it.
    setenv("TZ", "UTC", 1);
    tzset();
    sources_ = new ScratchSources("ao_it_pl", AO_SOURCE_DIR);
    clickhouse_ = new ScratchClickhouseDatabase("pl");
    enterprise_ =
        new FixedSubjectUser(kEnterpriseUser, kPositionId, "2019-07-08 09:10:11", AO_SOURCE_DIR);

    loadOrders(sources_->analysis.db());
    loadSaleRecords(sources_->velmor.db());
    execOk(sources_->subject.db(),
           "INSERT INTO dwd_f_userbase_baseinfo (userid, l_registedate) "
           "VALUES ('u-pl-000000000000000001','2021-02-03 04:05:06')");

    target_ =
        new ClickhouseClient(ClickhouseClient::open(clickhouseTestSettings(clickhouse_->name())));
    loadClickhouseTargets(*target_, AO_SOURCE_DIR);
  }

  static void TearDownTestSuite() {
    delete enterprise_;
    delete target_;
    delete clickhouse_;
    delete sources_;
  }

  // Runs `account_order_ck --once` (or `program`) in a fresh folder; its exit status. Keeps the
  // log's lines.
  int runOnce(const std::string& url, const std::string& program = AO_CK_BIN,
              bool testTables = false) {
    TempDir dir;
    dir.write("config.toml", jobConfigText(JobConfig{
                                 .url = url,
                                 .analysisDb = sources_->analysis.name(),
                                 .velmorDb = sources_->velmor.name(),
                                 .subjectDb = sources_->subject.name(),
                                 .clickhouseDb = clickhouse_->name(),
                                 .mysqlTest = testTables,
                             }));
    ProgramRun run(program, dir.path(), {"--once"});
    const int status = run.waitExit(seconds(120));
    log_ = readFile(dir.path() / "logs/job.log");
    lines_.clear();
    for (size_t start = 0, end; start < log_.size(); start = end + 1) {
      end = log_.find('\n', start);
      if (end == std::string::npos) end = log_.size();
      const auto line = nlohmann::ordered_json::parse(log_.substr(start, end - start), nullptr,
                                                      /*allow_exceptions=*/false);
      if (!line.is_discarded()) lines_.push_back(render(line));
    }
    return status;
  }

  static Lines rows(const std::string& sql) {
    const Result<std::string> reply = target_->query(sql);
    EXPECT_TRUE(reply.ok()) << sql << ": " << reply.error();
    Lines lines;
    if (!reply.ok()) return lines;
    for (size_t start = 0, end; start < reply->size(); start = end + 1) {
      end = reply->find('\n', start);
      if (end == std::string::npos) end = reply->size();
      lines.push_back(reply->substr(start, end - start));
    }
    return lines;
  }

  static std::string utc(const char* column) {
    return "toString(" + std::string(column) + ", 'UTC')";
  }

  static Lines storedChanges() {
    return rows(
        "SELECT order_sale_record_id, refund_record_id, order_code, saler_name, saler_dept, " +
        utc("sale_time") + ", change_value, change_reason, order_status, company_name, " +
        utc("user_regtime") + ", " + utc("create_time") +
        ", original_price, contract_money, commission, procedures_money, receivable_amount, "
        "total_received, product_type, data_spec, return_status, refund_status, vip_type, "
        "user_phone, user_id, " +
        utc("vip_starttime") + ", " + utc("vip_endtime") + ", contract_status, contract_code, " +
        utc("contract_time") +
        ", signing_subject, order_channel, distribution_channel, is_backstage_order, pay_way "
        "FROM dwd_f_performance_change ORDER BY refund_record_id, order_sale_record_id");
  }

  static Lines storedReturns() {
    return rows(
        "SELECT order_code, saler_name, saler_dept, user_phone, company_name, product_type, "
        "data_spec, return_type, " +
        utc("sale_time") + ", " + utc("return_time") +
        ", return_money, signing_subject, return_subject, subject_check, payment_number, "
        "bank_flow, bank_name, order_channel, distribution_channel, refund_status, operate_type, "
        "operate_person, return_money_record_state, return_money_record_id, dataexport_order_id "
        "FROM dwd_f_return ORDER BY dataexport_order_id, return_money_record_id");
  }

  static Lines storedReturnChanges() {
    return rows(
        "SELECT order_code, saler_name, saler_dept, user_phone, company_name, product_type, "
        "data_spec, return_type, " +
        utc("sale_time") + ", " + utc("return_time") +
        ", return_money, change_value, change_reason, signing_subject, return_subject, "
        "subject_check, payment_number, bank_flow, bank_name, order_channel, "
        "distribution_channel, refund_status, operate_type, operate_person, "
        "order_sale_record_id, refund_record_id "
        "FROM dwd_f_return_change ORDER BY refund_record_id, order_sale_record_id");
  }

  // The log's lines whose message begins with one of `prefixes`, in log order.
  Lines linesOf(const Lines& prefixes) const {
    Lines found;
    for (const std::string& line : lines_) {
      for (const std::string& prefix : prefixes) {
        if (line.starts_with(prefix)) {
          found.push_back(line);
          break;
        }
      }
    }
    return found;
  }

  size_t countOf(const std::string& line) const {
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
  }

  // `wanted` appear in the log in this order (other lines may come between).
  void expectInOrder(const Lines& wanted) const {
    auto at = lines_.begin();
    for (const std::string& line : wanted) {
      at = std::find(at, lines_.end(), line);
      ASSERT_NE(at, lines_.end()) << "missing, or out of order: " << line << "\nin:\n" << log_;
      ++at;
    }
  }

  static ScratchSources* sources_;
  static FixedSubjectUser* enterprise_;
  static ScratchClickhouseDatabase* clickhouse_;
  static ClickhouseClient* target_;
  std::string log_;
  Lines lines_;
};

ScratchSources* CkPipelines::sources_ = nullptr;
FixedSubjectUser* CkPipelines::enterprise_ = nullptr;
ScratchClickhouseDatabase* CkPipelines::clickhouse_ = nullptr;
ClickhouseClient* CkPipelines::target_ = nullptr;

TEST_F(CkPipelines, EverySourceRowBecomesItsDetailWithTheGroupsLines) {
  test_support::HttpServer webhook;

  ASSERT_EQ(runOnce(webhook.url("/send")), 0) << log_;

  EXPECT_EQ(storedChanges(), kChanges);
  EXPECT_EQ(storedReturns(), kReturns);
  EXPECT_EQ(storedReturnChanges(), kReturnChanges);
  for (const char* table : {"dwd_f_performance_change", "dwd_f_return", "dwd_f_return_change"}) {
    EXPECT_EQ(rows("SELECT countIf(id != 0 OR comeintime IS NULL OR updatetime IS NULL) FROM " +
                   std::string(table)),
              Lines{"0"})
        << table << ": id left to the target, the timestamps to its defaults";
  }

  EXPECT_EQ(
      linesOf({"dealAllDataAccountOrderChangeRecord", "allDataOrderSaleRecordForAccountOrderChange",
               "allDataRefundRecordForAccountOrderChange"}),
      kPerformanceChangeLines);
  EXPECT_EQ(linesOf({"allDataReturnMoneyRecordForAccountReturn",
                     "allDataDataexportOrderForAccountReturn"}),
            kReturnLines);
  EXPECT_EQ(linesOf({"allDataOrderSaleRecordForAccountReturnChange",
                     "allDataRefundRecordForAccountReturnChange"}),
            kReturnChangeLines);
  EXPECT_EQ(linesOf({"Panic recovered", "处理用户订单表数据"}), Lines{}) << log_;

  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, webhookBody(kCkEndContent));
}

// Every run starts from empty tables: a second run over the same sources stores the same rows,
// and nothing of what was there before.
TEST_F(CkPipelines, ASecondRunStoresTheSameRows) {
  ASSERT_EQ(runOnce(""), 0) << log_;
  const Lines changes = storedChanges();
  const Lines returns = storedReturns();
  const Lines returnChanges = storedReturnChanges();
  ASSERT_FALSE(changes.empty());
  for (const char* table : {"dwd_f_performance_change", "dwd_f_return", "dwd_f_return_change"}) {
    ASSERT_TRUE(
        target_->exec("INSERT INTO " + std::string(table) + " (order_code) VALUES ('STALE')").ok());
  }

  ASSERT_EQ(runOnce(""), 0) << log_;

  EXPECT_EQ(storedChanges(), changes);
  EXPECT_EQ(storedReturns(), returns);
  EXPECT_EQ(storedReturnChanges(), returnChanges);
}

// Renames a table of the analysis database away for the life of the value.
class TableAway {
 public:
  TableAway(const MysqlDB& db, std::string table) : db_(db), table_(std::move(table)) {
    execOk(db_, "RENAME TABLE " + table_ + " TO " + table_ + "_away");
  }
  ~TableAway() { execOk(db_, "RENAME TABLE " + table_ + "_away TO " + table_); }

 private:
  const MysqlDB& db_;
  std::string table_;
};

// Without return_money_record the return-money pipeline cannot read its source: it ends
// through its guard, the online payments still follow and the return queue is closed, while
// the other pipelines log each failed lookup and store their rows all the same. The run says
// it lost a scan.
TEST_F(CkPipelines, AMissingTableFailsItsScanAndTheLookupsThatNeedIt) {
  test_support::HttpServer webhook;
  int status = -1;
  {
    const TableAway away(sources_->analysis.db(), "return_money_record");
    status = runOnce(webhook.url("/send"));
  }

  EXPECT_EQ(status, 1) << log_;
  expectInOrder({"Panic recovered | reason=*", "allDataReturnMoneyRecordForAccountReturn",
                 kPaidOrderCountLine, "allDataDataexportOrderForAccountReturn"});
  EXPECT_EQ(storedReturns(), (Lines{kReturnA, kReturnC, kReturnE}));

  // Refunds: one failed return lookup each; the return type falls back to the pay way.
  EXPECT_EQ(countOf("allDataRefundRecordForAccountReturnChange; | error=*"), 3u);
  // Corrections: one failed return lookup each (7 rows with an ordercode); without a return
  // time none of them is known to follow a return.
  EXPECT_EQ(countOf("allDataOrderSaleRecordForAccountReturnChange | error=*"), 7u);
  EXPECT_EQ(storedReturnChanges(), (Lines{kRefundChangeB, kRefundChangeA, refundChangeX("")}));

  // The backstage orders' collections: 3 sale records of P-B and 2 of P-D, 1 refund of P-B.
  EXPECT_EQ(countOf("allDataOrderSaleRecordForAccountOrderChange | error=*"), 5u);
  EXPECT_EQ(countOf("allDataRefundRecordForAccountOrderChange | error=*"), 1u);
  EXPECT_EQ(rows("SELECT count(), countIf(is_backstage_order = '是'), "
                 "sumIf(total_received, is_backstage_order = '是') FROM dwd_f_performance_change"),
            Lines{"11\t6\t0"});

  const std::vector<test_support::RecordedRequest> requests = webhook.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body,
            webhookBody("Clickhouse 订单回款数据处理结束，但有失败：数据读取失败 1 处，"
                        "数据表清空失败 0 张，未写入 0 行，关联查询失败 20 次"));
}

// account_order_mysql stores the same rows as account_order_ck: both run on the fixture, into
// the "_test" MySQL tables (which both then read) and the ClickHouse tables.
TEST_F(CkPipelines, BothProgramsStoreTheSameRows) {
  ASSERT_EQ(runOnce("", AO_MYSQL_BIN, true), 0) << log_;
  ASSERT_EQ(runOnce("", AO_CK_BIN, true), 0) << log_;

  const auto compare = [&]<class Detail>(const char* clickhouseTable) {
    const std::string mysqlTable = Detail::TableName(MysqlTableSet::kTest);
    const StoredRows clickhouse = clickhouseDetails<Detail>(*target_, clickhouseTable);
    EXPECT_FALSE(clickhouse.empty()) << clickhouseTable;
    EXPECT_EQ(mysqlDetails<Detail>(sources_->analysis.db(), mysqlTable), clickhouse) << mysqlTable;
  };
  compare.operator()<DwdFAccountOrder>("dwd_f_order");
  compare.operator()<DwdFAccountOrderChange>("dwd_f_performance_change");
  compare.operator()<DwdFAccountReturn>("dwd_f_return");
  compare.operator()<DwdFAccountReturnChange>("dwd_f_return_change");
}

}  // namespace
}  // namespace ao::test
