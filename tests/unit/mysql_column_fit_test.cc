// Which declared MySQL column types take which of the job's values: a type that would refuse
// every row, or keep it altered without an error, is refused before the table is emptied.

#include "targets/mysql/mysql_column_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace ao {
namespace {

TEST(MysqlColumnFit, RefusesTypesThatCannotHoldTheValues) {
  struct Case {
    FieldKind field;
    const char* type;
    bool fits;
  };
  const Case cases[] = {
      {FieldKind::kText, "varchar", true},    {FieldKind::kText, "CHAR", true},
      {FieldKind::kText, "longtext", true},   {FieldKind::kText, "enum", true},
      {FieldKind::kText, "int", false},       {FieldKind::kText, "decimal", false},
      {FieldKind::kText, "datetime", false},  {FieldKind::kText, "varbinary", false},
      {FieldKind::kText, "blob", false},      {FieldKind::kInteger, "bigint", true},
      {FieldKind::kInteger, "int", true},     {FieldKind::kInteger, "decimal", true},
      {FieldKind::kInteger, "double", true},  {FieldKind::kInteger, "varchar", true},
      {FieldKind::kInteger, "float", false},  {FieldKind::kInteger, "date", false},
      {FieldKind::kInteger, "binary", false}, {FieldKind::kTime, "datetime", true},
      {FieldKind::kTime, "timestamp", true},  {FieldKind::kTime, "varchar", true},
      {FieldKind::kTime, "date", false},      {FieldKind::kTime, "time", false},
      {FieldKind::kTime, "year", false},      {FieldKind::kTime, "bigint", false},
      {FieldKind::kTime, "longblob", false},
  };
  for (const Case& c : cases) {
    const std::string unfit = mysqlColumnUnfit(c.field, c.type);
    EXPECT_EQ(unfit.empty(), c.fits) << kindName(c.field) << " into " << c.type << ": " << unfit;
  }
  EXPECT_EQ(mysqlColumnUnfit(FieldKind::kText, "INT"),
            "its type int cannot hold a text of the job's rows");
}

}  // namespace
}  // namespace ao
