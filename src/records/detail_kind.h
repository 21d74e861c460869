#pragma once
// The four detail kinds, listed once (DetailKinds), and what the writers need to know about each
// besides its columns (KindData, one per kind):
//  - ClickhouseRecord: the record that names the kind's ClickHouse table;
//  - recordName, clickhouseRecordName: the two records' names, as the writers' log lines spell
//    them;
//  - omittedColumns: columns an insert leaves out, so that the target fills them (id always; the
//    timestamps of the kinds whose tables default them);
//  - stampsInsertTime: the order detail has no such defaults, its writer sets comeintime and
//    updatetime to the time of the insert;
//  - clampedTimes: the time fields the ClickHouse writer clamps to the range its tables hold.
// DetailKind<Detail> adds the kind's index, its place in the list: tallies and texts are kept in
// this order.
//
// Code that does the same for every kind iterates the list, and state kept per kind is a
// PerKind, found by the kind's record:
//   forEachDetailKind([&]<class Detail>() { ... DetailKind<Detail>::index ... });
//   PerKind<BoundedQueue> queues;  queues.of<DwdFAccountReturn>().push(...);
// Adding a kind: its record (detail_records.h), its KindData and its place in DetailKinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/instant.h"
#include "records/detail_records.h"

namespace ao {

// The kinds, in the order of their indexes.
using DetailKinds = std::tuple<DwdFAccountOrder, DwdFAccountOrderChange, DwdFAccountReturn,
                               DwdFAccountReturnChange>;

inline constexpr std::size_t kDetailKindCount = std::tuple_size_v<DetailKinds>;

namespace detail_kind_detail {

template <class Detail, class Kinds, std::size_t... I>
constexpr std::size_t indexOf(std::index_sequence<I...>) {
  std::size_t index = sizeof...(I);
  ((std::is_same_v<Detail, std::tuple_element_t<I, Kinds>> ? index = I : index), ...);
  return index;
}

template <class F, std::size_t... I>
void callForEach(F& f, std::index_sequence<I...>) {
  (f.template operator()<std::tuple_element_t<I, DetailKinds>>(), ...);
}

template <template <class> class T, class Kinds>
struct PerKindTuple;
template <template <class> class T, class... Details>
struct PerKindTuple<T, std::tuple<Details...>> {
  using type = std::tuple<T<Details>...>;
};

}  // namespace detail_kind_detail

// Calls f.template operator()<Detail>() for every kind, in the order of their indexes.
template <class F>
void forEachDetailKind(F&& f) {
  detail_kind_detail::callForEach(f, std::make_index_sequence<kDetailKindCount>());
}

template <class Detail>
struct KindData;  // specialised for every kind

template <class Detail>
struct DetailKind : KindData<Detail> {
  static constexpr std::size_t index = detail_kind_detail::indexOf<Detail, DetailKinds>(
      std::make_index_sequence<kDetailKindCount>());
  static_assert(index < kDetailKindCount, "not a detail kind");
};

// One T<Detail> for every kind, made with T's default constructor.
template <template <class> class T>
class PerKind {
 public:
  template <class Detail>
  T<Detail>& of() {
    return std::get<T<Detail>>(items_);
  }
  template <class Detail>
  const T<Detail>& of() const {
    return std::get<T<Detail>>(items_);
  }

 private:
  typename detail_kind_detail::PerKindTuple<T, DetailKinds>::type items_;
};

// f.template operator()<Detail>() of every kind, in the order of the kinds.
template <class F>
auto byKind(F&& f) {
  using Value = decltype(f.template operator()<std::tuple_element_t<0, DetailKinds>>());
  std::array<Value, kDetailKindCount> values;
  std::size_t kind = 0;
  forEachDetailKind([&]<class Detail>() { values[kind++] = f.template operator()<Detail>(); });
  return values;
}

// `texts[kind]` of every kind joined with ",", in the order of the kinds.
template <class Texts>
std::string joinedByKind(const Texts& texts) {
  std::string joined;
  for (std::size_t kind = 0; kind < kDetailKindCount; ++kind) {
    if (kind > 0) joined += ",";
    joined += texts[kind];
  }
  return joined;
}

template <>
struct KindData<DwdFAccountOrder> {
  using R = DwdFAccountOrder;
  using ClickhouseRecord = DwdFOrder;
  static constexpr std::string_view recordName = "DwdFAccountOrder";
  static constexpr std::string_view clickhouseRecordName = "DwdFOrder";
  static constexpr std::array<std::string_view, 1> omittedColumns{"id"};
  static constexpr bool stampsInsertTime = true;
  static constexpr std::array<OptInstant R::*, 3> clampedTimes{&R::ReturnTime, &R::SaleTime,
                                                               &R::RefundTime};
};

template <>
struct KindData<DwdFAccountOrderChange> {
  using R = DwdFAccountOrderChange;
  using ClickhouseRecord = DwdFOrderChange;
  static constexpr std::string_view recordName = "DwdFAccountOrderChange";
  static constexpr std::string_view clickhouseRecordName = "DwdFOrderChange";
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ContractTime};
};

template <>
struct KindData<DwdFAccountReturn> {
  using R = DwdFAccountReturn;
  using ClickhouseRecord = DwdFReturn;
  static constexpr std::string_view recordName = "DwdFAccountReturn";
  static constexpr std::string_view clickhouseRecordName = "DwdFReturn";
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ReturnTime};
};

template <>
struct KindData<DwdFAccountReturnChange> {
  using R = DwdFAccountReturnChange;
  using ClickhouseRecord = DwdFReturnChange;
  static constexpr std::string_view recordName = "DwdFAccountReturnChange";
  static constexpr std::string_view clickhouseRecordName = "DwdFReturnChange";
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ReturnTime};
};

// Whether an insert of the kind leaves the column out.
template <class Detail>
constexpr bool insertOmits(std::string_view column) {
  const auto& omitted = DetailKind<Detail>::omittedColumns;
  return std::find(omitted.begin(), omitted.end(), column) != omitted.end();
}

}  // namespace ao
