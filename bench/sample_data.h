#pragma once
// A deterministic sample of the job's source tables: orders with the rows that belong to them
// (sale records, collections, refunds, contracts, payments, users), for the demo and the
// benchmark. The same seed gives the same rows, however the orders are asked for in chunks;
// every id is explicit and unique in its table, every amount is in fen, every event falls in
// 2023-2025 (only a membership bought in 2025 may run into 2026), so autoUpdate is always past.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bench/sample_order.h"
#include "bench/sample_rows.h"
#include "bench/sample_users.h"

namespace ao {

// Makes orders one after the other. Each order draws from its own random stream (the seed and
// its number), and ids count on across calls, so generate(300) and generate(100) three times
// give the same rows.
class SampleGenerator {
 public:
  explicit SampleGenerator(uint64_t seed) : seed_(seed) {}

  // Appends the next `count` orders and the rows that belong to them.
  void generate(int64_t count, SampleRows& rows);

  int64_t ordersMade() const { return ordersMade_; }

 private:
  // The customer of the next order: a new one, or one of the last few seen again. A new one
  // gets its user rows.
  SampleUser chooseCustomer(uint64_t roll, SampleRows& rows);

  static constexpr size_t kRecentCustomers = 64;

  uint64_t seed_;
  int64_t ordersMade_ = 0;
  int64_t customersMade_ = 0;
  SampleIds ids_;
  int64_t recent_[kRecentCustomers] = {};
  size_t recentCount_ = 0;
};

// Rows written by an older release of the business systems hold NULL where a text was never
// set, newer ones ''. About one row in four of each table is such a row, chosen by the seed,
// the table and the row's id alone, so that a loader storing the empty texts of those rows as
// NULL stores the same sample however it is chunked.
bool sampleTextsAreNull(uint64_t seed, std::string_view table, int64_t id);

}  // namespace ao
