#pragma once
// The four detail kinds, listed once, and what the writers need to know about each besides its
// columns:
//  - index: the kind's place in the list (queues, tallies and texts are kept in this order);
//  - Twin: the record that names the kind's ClickHouse table;
//  - omittedColumns: columns an insert leaves out, so that the target fills them (id always; the
//    timestamps of the kinds whose tables default them);
//  - stampsInsertTime: the order detail has no such defaults, its writer sets comeintime and
//    updatetime to the time of the insert;
//  - clampedTimes: the time fields the ClickHouse writer clamps to the range its tables hold.
//
// Code that does the same for every kind iterates the list:
//   forEachDetailKind([&]<class Detail>() { ... DetailKind<Detail>::index ... });

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "base/instant.h"
#include "records/detail_records.h"

namespace ao {

inline constexpr std::size_t kDetailKindCount = 4;

// Calls f.template operator()<Detail>() for the four kinds, in the order of their indexes.
template <class F>
void forEachDetailKind(F&& f) {
  f.template operator()<DwdFAccountOrder>();
  f.template operator()<DwdFAccountOrderChange>();
  f.template operator()<DwdFAccountReturn>();
  f.template operator()<DwdFAccountReturnChange>();
}

template <class Detail>
struct DetailKind;  // specialised for the four detail records

template <>
struct DetailKind<DwdFAccountOrder> {
  using R = DwdFAccountOrder;
  using Twin = DwdFOrder;
  static constexpr std::size_t index = 0;
  static constexpr std::array<std::string_view, 1> omittedColumns{"id"};
  static constexpr bool stampsInsertTime = true;
  static constexpr std::array<OptInstant R::*, 3> clampedTimes{&R::ReturnTime, &R::SaleTime,
                                                               &R::RefundTime};
};

template <>
struct DetailKind<DwdFAccountOrderChange> {
  using R = DwdFAccountOrderChange;
  using Twin = DwdFOrderChange;
  static constexpr std::size_t index = 1;
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ContractTime};
};

template <>
struct DetailKind<DwdFAccountReturn> {
  using R = DwdFAccountReturn;
  using Twin = DwdFReturn;
  static constexpr std::size_t index = 2;
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ReturnTime};
};

template <>
struct DetailKind<DwdFAccountReturnChange> {
  using R = DwdFAccountReturnChange;
  using Twin = DwdFReturnChange;
  static constexpr std::size_t index = 3;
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
