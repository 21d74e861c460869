#pragma once
// What a draining task writes its batches through. A sink stands for one target table:
//   - prepare(record): the row the target is given for a record taken from the queue, or the
//     reason the target cannot hold it (refused before anything is sent, never altered);
//   - insert(rows): one multi-row insert of the rows, in order, and how it went.
// The row must carry the record's OrderCode, which names a refused row in the log.
//
// How an insert failed decides what a retry can do, by the error's kind: a target that answered
// and refused (kRefused, kBadData) may accept the same rows in smaller inserts, while a target
// that could not be reached (any other kind) will not take them one by one either.

#include <concepts>
#include <span>
#include <string>
#include <utility>

#include "base/result.h"

namespace ao {

template <class Sink, class Record>
concept BatchSink = requires(Sink& sink, Record record, std::span<typename Sink::Row> rows) {
  { sink.prepare(std::move(record)) } -> std::same_as<Result<typename Sink::Row>>;
  { sink.insert(rows) } -> std::same_as<Status>;
  { rows[0].OrderCode } -> std::convertible_to<std::string>;
};

// Whether the target answered about these rows, so that smaller inserts may get some in.
inline bool refusedByTarget(const Status& insert) {
  return insert.kind() == ErrorKind::kRefused || insert.kind() == ErrorKind::kBadData;
}

}  // namespace ao
