#pragma once
// For end-to-end tests on a generated sample (bench/sample_data.h): its rows inserted into the
// source tables of scratch databases.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "bench/sample_data.h"
#include "db/mysql/mysql_db.h"
#include "support/mysql_test_db.h"

namespace ao::test {

template <class Record>
void insertAll(const MysqlDB& db, const std::vector<Record>& records) {
  const std::span<const Record> all(records);
  for (size_t at = 0; at < all.size(); at += 500) {
    const Result<int64_t> done = db.insert<Record>(
        Record::TableName(), all.subspan(at, std::min<size_t>(500, all.size() - at)));
    ASSERT_TRUE(done.ok()) << Record::TableName() << ": " << done.error();
  }
}

// Every row of `rows` into the source table of its kind.
inline void insertSample(const ScratchSources& sources, const SampleRows& rows) {
  const MysqlDB& analysis = sources.analysis.db();
  insertAll(analysis, rows.orders);
  insertAll(sources.velmor.db(), rows.saleRecords);
  insertAll(analysis, rows.returns);
  insertAll(analysis, rows.refunds);
  insertAll(analysis, rows.contracts);
  insertAll(analysis, rows.weixinPays);
  insertAll(analysis, rows.aliPays);
  insertAll(sources.subject.db(), rows.users);
  insertAll(sources.subject.db(), rows.idMappings);
}

}  // namespace ao::test
