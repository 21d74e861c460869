#pragma once
// What the writers need to know about each detail kind besides its columns:
//  - Twin: the record that names the kind's ClickHouse table;
//  - omittedColumns: columns an insert leaves out, so that the target fills them (id always; the
//    timestamps of the kinds whose tables default them);
//  - stampsInsertTime: the order detail has no such defaults, its writer sets comeintime and
//    updatetime to the time of the insert;
//  - clampedTimes: the time fields the ClickHouse writer clamps to the range its tables hold.
//
// A writer is a template over the detail record, e.g. for a ClickHouse row:
//   typename DetailKind<R>::Twin row{record};
//   for (auto field : DetailKind<R>::clampedTimes) row.*field = validateAndFormatDate(row.*field);

#include <algorithm>
#include <array>
#include <string_view>

#include "base/instant.h"
#include "records/detail_records.h"

namespace ao {

template <class Detail>
struct DetailKind;  // specialised for the four detail records

template <>
struct DetailKind<DwdFAccountOrder> {
  using R = DwdFAccountOrder;
  using Twin = DwdFOrder;
  static constexpr std::array<std::string_view, 1> omittedColumns{"id"};
  static constexpr bool stampsInsertTime = true;
  static constexpr std::array<OptInstant R::*, 3> clampedTimes{&R::ReturnTime, &R::SaleTime,
                                                               &R::RefundTime};
};

template <>
struct DetailKind<DwdFAccountOrderChange> {
  using R = DwdFAccountOrderChange;
  using Twin = DwdFOrderChange;
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ContractTime};
};

template <>
struct DetailKind<DwdFAccountReturn> {
  using R = DwdFAccountReturn;
  using Twin = DwdFReturn;
  static constexpr std::array<std::string_view, 3> omittedColumns{"id", "comeintime", "updatetime"};
  static constexpr bool stampsInsertTime = false;
  static constexpr std::array<OptInstant R::*, 2> clampedTimes{&R::SaleTime, &R::ReturnTime};
};

template <>
struct DetailKind<DwdFAccountReturnChange> {
  using R = DwdFAccountReturnChange;
  using Twin = DwdFReturnChange;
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
