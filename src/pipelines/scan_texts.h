#pragma once
// The log texts of one pipeline's scan, used byte for byte by the page reader, the page
// scheduler, the scan's guard and its own count and end lines.

#include <optional>
#include <string>

#include "base/result.h"

namespace ao {

struct ScanTexts {
  std::string message{};      // the count line, a failed count and the duration line
  std::string countKey{};     // the count line's field
  std::string pageMessage{};  // the line of each page read, with the page number (from 0)
  std::string pageKey{};
  std::string endMessage{};  // after the last page, with the count
  std::string endKey{};
  std::optional<std::string> rowFailure{};    // a row that fails to read; none: not logged
  std::string pageFailure{};                  // each failed page query, with "error"
  std::string panicMessage{};                 // the guard, on a failure, with "reason"
  std::string closing{};                      // the guard, always, as the scan's last line
  std::optional<std::string> closingField{};  // a text field of the closing line, value ""

  // The texts most sequential pipelines share: everything under `message`, page key
  // "current page ", end "<message> 迭代结束" with "数据总量", row failure
  // "<message>,ScanRows err ", guard "Panic recovered" and closing line `message`.
  static ScanTexts sequential(std::string message, std::string countKey);
};

// A row that failed to read (`read`), where the pipeline logs one.
void logRowFailure(const ScanTexts& texts, const Status& read);

}  // namespace ao
