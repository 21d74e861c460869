/*
 * Gives each detail record its MySQL table name by passing a fixed base name and the chosen table
 * set through one helper.
 */
#include "records/detail_records.h"

namespace ao {
namespace {

// For kTest, dwd_f_account_order becomes dwd_f_account_order_test; with kPlain the base name comes
// back unchanged.
std::string mysqlTableName(const char* name, MysqlTableSet tables) {
  std::string table = name;
  if (tables == MysqlTableSet::kTest) table += "_test";
  return table;
}

}  // namespace

std::string DwdFAccountOrder::TableName(MysqlTableSet tables) {
  return mysqlTableName("dwd_f_account_order", tables);
}

std::string DwdFAccountOrderChange::TableName(MysqlTableSet tables) {
  return mysqlTableName("dwd_f_account_order_change", tables);
}

std::string DwdFAccountReturn::TableName(MysqlTableSet tables) {
  return mysqlTableName("dwd_f_account_return", tables);
}

std::string DwdFAccountReturnChange::TableName(MysqlTableSet tables) {
  return mysqlTableName("dwd_f_account_return_change", tables);
}

}  // namespace ao
