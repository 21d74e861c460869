#include "records/detail_records.h"

#include "config/config.h"

namespace ao {
namespace {

// Mysql.Test is read at every call: the name must follow the configuration in force.
std::string mysqlTableName(const char* name) {
  std::string table = name;
  if (GF.Mysql.Test) table += "_test";
  return table;
}

}  // namespace

std::string DwdFAccountOrder::TableName() { return mysqlTableName("dwd_f_account_order"); }

std::string DwdFAccountOrderChange::TableName() {
  return mysqlTableName("dwd_f_account_order_change");
}

std::string DwdFAccountReturn::TableName() { return mysqlTableName("dwd_f_account_return"); }

std::string DwdFAccountReturnChange::TableName() {
  return mysqlTableName("dwd_f_account_return_change");
}

}  // namespace ao
