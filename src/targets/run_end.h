#pragma once
// The end of a run, written by the writer once its draining tasks have ended: the final line,
// the end message to the group chat, and a summary of what the run stored.
//
// The success texts are the ones the readers of the log and the chat know; they are written
// only when the run lost nothing (every table emptied, every source read, every row stored).
// Otherwise the final line and the message say that the run had failures, with the counts.

#include <array>
#include <string>
#include <string_view>

#include "run/run_state.h"

namespace ao {

struct RunEndTexts {
  std::string_view successLine;     // final line, no fields
  std::string_view successContent;  // end message content
  std::string_view failureLine;     // final line, with the counts
  // End message content; "：" and the counts follow.
  std::string_view failureContent;
  std::array<std::string_view, kDetailTableCount> tables;  // in DetailTable order
};

// The end message content of a run with failures, e.g. "<failureContent>：数据读取失败 1 处，
// 数据表清空失败 0 张，未写入 3 行".
std::string failedRunContent(const RunTally& tally, std::string_view failureContent);

// Logs the final line, sends the end message to `url` (nothing when empty) and logs
// "run summary" with the rows written and refused per table, the failed scans and truncations
// and the run's duration in seconds since tally.started.
void reportRunEnd(const RunTally& tally, const RunEndTexts& texts, const std::string& url);

}  // namespace ao
