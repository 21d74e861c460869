#pragma once
// A record's column list, written once next to the record: column name -> member.
// It serves reading rows, writing rows and the table-definition tests alike.
//
//   template <> struct RecordSchema<Contract> {
//     static constexpr auto columns = std::tuple{
//         Column{"id", &Contract::ID}, Column{"order_code", &Contract::OrderCode}, ...};
//   };

#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>

namespace ao {

template <class Record, class T>
struct Column {
  std::string_view name;
  T Record::*member;
};

template <class Record>
struct RecordSchema;  // specialised for every record

// The columns of a source table that the job reads, where that is fewer than its record has:
// selects fetch only these, and the record's other fields (there so that whole sample rows can
// be written) stay at their zero value. Not specialised: every column.
template <class Record>
struct ReadColumns {
  static constexpr std::span<const std::string_view> names{};
};

template <class Record>
constexpr std::size_t columnCount() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordSchema<Record>::columns)>>;
}

// Calls f(name, field) for every column of the record, in declaration order.
template <class Record, class F>
void forEachColumn(Record& record, F&& f) {
  std::apply([&](const auto&... column) { (f(column.name, record.*(column.member)), ...); },
             RecordSchema<std::remove_const_t<Record>>::columns);
}

}  // namespace ao
