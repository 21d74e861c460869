#pragma once
// For end-to-end tests that compare what two runs stored: every row of a detail kind's table as
// one text, the columns the pipelines fill joined by tabs (times in UTC, NULL as \N), the rows
// sorted. The same form for a ClickHouse table and a MySQL table, so they compare line by line.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "records/columns.h"

namespace ao::test {

using StoredRows = std::vector<std::string>;

namespace stored_details_detail {

// The select list of a kind's columns, without those the target fills itself.
template <class Detail, class Time, class Text>
std::string columnList(const char* separator, Time time, Text text) {
  std::string columns;
  Detail sample{};
  forEachColumn(sample, [&]<class Field>(std::string_view name, const Field&) {
    if (name == "id" || name == "comeintime" || name == "updatetime") return;
    if (!columns.empty()) columns += separator;
    columns +=
        std::is_same_v<Field, OptInstant> ? time(std::string(name)) : text(std::string(name));
  });
  return columns;
}

inline StoredRows sorted(StoredRows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace stored_details_detail

template <class Detail>
StoredRows clickhouseDetails(const ClickhouseClient& db, const std::string& table) {
  const std::string sql =
      "SELECT " +
      stored_details_detail::columnList<Detail>(
          ", ", [](const std::string& c) { return "toString(" + c + ", 'UTC')"; },
          [](const std::string& c) { return c; }) +
      " FROM " + table;
  const Result<std::string> reply = db.query(sql);
  EXPECT_TRUE(reply.ok()) << sql << ": " << (reply.ok() ? "" : reply.error());
  StoredRows rows;
  for (size_t start = 0, end; reply.ok() && start < reply->size(); start = end + 1) {
    end = reply->find('\n', start);
    if (end == std::string::npos) end = reply->size();
    rows.push_back(reply->substr(start, end - start));
  }
  return stored_details_detail::sorted(std::move(rows));
}

template <class Detail>
StoredRows mysqlDetails(const MysqlDB& db, const std::string& table) {
  // One text per row: the columns joined by tabs, as ClickHouse writes them.
  const std::string sql =
      "SELECT CONCAT_WS('\t', " +
      stored_details_detail::columnList<Detail>(
          ", ",
          [](const std::string& c) {
            return "IFNULL(DATE_FORMAT(" + c + ", '%Y-%m-%d %H:%i:%s'), '\\\\N')";
          },
          [](const std::string& c) { return "IFNULL(" + c + ", '\\\\N')"; }) +
      ") FROM " + table;
  const Result<RowSet> found = db.query(sql);
  EXPECT_TRUE(found.ok()) << sql << ": " << (found.ok() ? "" : found.error());
  StoredRows rows;
  for (size_t r = 0; found.ok() && r < found->size(); ++r) {
    std::string line;
    EXPECT_TRUE(assignCell(found->at(r, 0), line).ok());
    rows.push_back(line);
  }
  return stored_details_detail::sorted(std::move(rows));
}

}  // namespace ao::test
