#pragma once
// A record's column list, written once next to the record: column name -> member.
// It serves reading rows, writing rows and the table-definition tests alike.
//
//   template <> struct RecordSchema<Contract> {
//     static constexpr auto columns = std::tuple{
//         Column{"id", &Contract::ID}, Column{"order_code", &Contract::OrderCode}, ...};
//   };

#include <cstddef>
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
