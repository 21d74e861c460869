#pragma once
// The end of a run, reported by the writer once its draining tasks have ended: the final line,
// the end message to the group chat and a summary of what the run stored; then the run is over.
//
// The success texts are the ones the readers of the log and the chat know; they are written
// only when the run lost nothing (every table emptied, every source read, every row stored).
// Otherwise the final line and the message say that the run had failures, with the counts.

#include <array>
#include <string>
#include <string_view>

#include "flow/run_context.h"

namespace ao {

struct RunEndTexts {
  std::string_view successLine;     // final line, no fields
  std::string_view successContent;  // end message content
  std::string_view failureLine;     // final line, with the counts
  // End message content; "：" and the counts follow.
  std::string_view failureContent;
  std::array<std::string, kDetailKindCount> tables;  // in the order of the detail kinds
};

// The end message content of a run with failures, e.g. "<failureContent>：数据读取失败 1 处，
// 数据表清空失败 0 张，未写入 3 行".
std::string failedRunContent(const RunTally& tally, const RunEndTexts& texts);

// Logs the final line, sends the end message to the run's webhook (nothing when it has none),
// logs "run summary" with the rows written and refused and the values stored as NULL per table,
// the failed scans and truncations, the run's duration in seconds and then its steps' (truncation,
// writing, and the swap where there was one), writes the run's end into the run ledger and its
// record into the record files, and finishes the run.
void endRun(RunContext& run, const RunEndTexts& texts);

}  // namespace ao
