/*
 * Builds a sequential scan's default log texts, which a pipeline may then overwrite field by
 * field, and logs unreadable rows.
 */
#include "pipelines/scan_texts.h"

#include <utility>

#include "common_utils/log/log.h"

namespace ao {

ScanTexts ScanTexts::sequential(std::string message, std::string countKey) {
  ScanTexts texts;
  texts.countKey = std::move(countKey);
  texts.pageMessage = message;
  texts.pageKey = "current page ";
  texts.endMessage = message + " 迭代结束";
  texts.endKey = "数据总量";
  texts.rowFailure = message + ",ScanRows err ";
  texts.pageFailure = message;
  texts.panicMessage = "Panic recovered";
  texts.closing = message;
  // Moved last, since the assignments above still copy from `message`.
  texts.message = std::move(message);
  return texts;
}

void logRowFailure(const ScanTexts& texts, const Status& read) {
  namespace log = common_utils::log;
  // With rowFailure reset, the failed read leaves no line here.
  if (texts.rowFailure) log::Info(*texts.rowFailure, log::Error(read.error()));
}

}  // namespace ao
