#pragma once
// What a draining task writes its batches through. A sink stands for one target table:
//   - prepare(record): the row the target is given for a record taken from the queue, or the
//     reason the target cannot hold it (refused before anything is sent, never altered);
//   - insert(rows): one multi-row insert of the rows, in order, and how it went.
// The row must carry the record's OrderCode, which names a refused row in the log.

#include <concepts>
#include <span>
#include <string>
#include <utility>

#include "base/result.h"

namespace ao {

// How an insert went. The difference between the two failures decides what a retry can do:
// a target that answered and refused may accept the same rows in smaller inserts, while a
// target that cannot be reached will not take them one by one either.
struct InsertOutcome {
  enum class Kind {
    kStored,       // every row is in the table
    kRejected,     // the target answered and stored none of the rows
    kUnreachable,  // no answer from the target (connection, time-out); nothing is known stored
  };
  Kind kind = Kind::kStored;
  std::string error;

  static InsertOutcome Stored() { return {}; }
  static InsertOutcome Rejected(std::string error) { return {Kind::kRejected, std::move(error)}; }
  static InsertOutcome Unreachable(std::string error) {
    return {Kind::kUnreachable, std::move(error)};
  }
  bool stored() const { return kind == Kind::kStored; }
};

template <class Sink, class Record>
concept BatchSink = requires(Sink& sink, Record record, std::span<typename Sink::Row> rows) {
  { sink.prepare(std::move(record)) } -> std::same_as<Result<typename Sink::Row>>;
  { sink.insert(rows) } -> std::same_as<InsertOutcome>;
  { rows[0].OrderCode } -> std::convertible_to<std::string>;
};

}  // namespace ao
