#pragma once
// Whether a column of the operator's MySQL table can take a field of the job's rows, judged from
// its declared type alone (information_schema's DATA_TYPE, e.g. "varchar"). Refused here is a
// type that would refuse every row, or keep each one altered without an error: a text into a
// numeric, time or binary column; an amount into a time or binary column, or into FLOAT, whose
// 24 bits do not hold amounts exactly; a time into a numeric or binary column, or into DATE, TIME
// or YEAR, which keep only part of it. A value beyond what a fitting column holds (its length,
// its range, a negative amount in an UNSIGNED column) is refused row by row by the server, which
// the job's sessions run in strict mode.

#include <string>
#include <string_view>

#include "records/field_kind.h"

namespace ao {

// Why a column of `dataType` cannot take the field's values; empty when it can.
std::string mysqlColumnUnfit(FieldKind field, std::string_view dataType);

}  // namespace ao
