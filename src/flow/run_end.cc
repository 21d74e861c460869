/*
 * Reports how a run ended, then lets the next one start. endRun logs the final line and sends the
 * chat message, both chosen by whether the tally succeeded, then logs the summary, closes the
 * ledger row, writes the record files and finishes the run. The counts are read from the tally
 * again for each report, so the run's tasks must have stopped counting first, or the reports could
 * disagree.
 */
#include "flow/run_end.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "common_utils/log/log.h"
#include "flow/run_record_files.h"
#include "notify/announce.h"

namespace ao {
namespace {

namespace log = common_utils::log;

using Counts = std::array<std::atomic<int64_t>, kDetailKindCount>;

int64_t total(const Counts& counts) {
  int64_t sum = 0;
  for (const auto& count : counts) sum += count.load();
  return sum;
}

// "dwd_f_order=250,dwd_f_performance_change=0,..."
std::string perTable(const Counts& counts, const RunEndTexts& texts) {
  std::string text;
  for (std::size_t i = 0; i < kDetailKindCount; ++i) {
    if (i > 0) text += ',';
    text += std::string(texts.tables[i]) + "=" + std::to_string(counts[i].load());
  }
  return text;
}

}  // namespace

std::string failedRunContent(const RunTally& tally, const RunEndTexts& texts) {
  // These three counts are in the message even when 0; the clauses after them come only when they
  // have something to tell. With 1 failed scan, 3 refused rows and 2 unknown ones, the three read
  // 1, 0 and 3, and "，写入结果未知 2 行" follows.
  std::string content = std::string(texts.failureContent) + "：数据读取失败 " +
                        std::to_string(tally.failedScans.load()) + " 处，数据表清空失败 " +
                        std::to_string(tally.failedTruncations.load()) + " 张，未写入 " +
                        std::to_string(total(tally.refused)) + " 行";
  if (const int64_t unknown = total(tally.unknown); unknown != 0) {
    content += "，写入结果未知 " + std::to_string(unknown) + " 行";
  }
  std::string refusing;
  for (std::size_t i = 0; i < kDetailKindCount; ++i) {
    // tableRefused is a flag of its own, apart from the refused row counts. The separator goes
    // before each name but the first, as in "a、b".
    if (!tally.tableRefused[i].load()) continue;
    refusing += refusing.empty() ? "" : "、";
    refusing += texts.tables[i];
  }
  if (!refusing.empty()) content += "，拒绝写入的表：" + refusing;
  if (const int64_t nulled = total(tally.nulled); nulled != 0) {
    content += "，时间值置空 " + std::to_string(nulled) + " 个";
  }
  if (const int64_t unread = tally.pipelines.unreadRows(); unread != 0) {
    content += "，源数据读取不全 " + std::to_string(unread) + " 行";
  }
  if (const int64_t failed = tally.pipelines.failedLookups(); failed != 0) {
    content += "，关联查询失败 " + std::to_string(failed) + " 次";
  }
  // Appended as it stands, with no separator put before it here; an empty clause adds nothing.
  content += tally.heldBackClause;
  if (tally.interrupted.load()) content += "，运行被停止信号中断";
  if (tally.failedSwap.load()) content += "，新表换入失败";
  if (tally.previousTablesKept.load()) content += "，目标表保留上次运行的数据";
  return content;
}

void endRun(RunContext& run, const RunEndTexts& texts) {
  const RunTally& tally = run.tally;
  const std::string& url = run.webhookUrl;
  if (tally.succeeded()) {
    log::Info(texts.successLine);
    announce(url, texts.successContent);
  } else {
    // An interrupted run gets this line besides the failure line, not instead of it.
    if (tally.interrupted.load()) {
      log::Info("main", log::String("stop", "the run was interrupted before it read every row"));
    }
    log::Info(texts.failureLine, log::Int("failed_scans", tally.failedScans.load()),
              log::Int("failed_truncations", tally.failedTruncations.load()),
              log::Int("refused_rows", total(tally.refused)),
              log::Int("unknown_rows", total(tally.unknown)),
              log::Int("nulled_values", total(tally.nulled)),
              log::Int("unread_rows", tally.pipelines.unreadRows()),
              log::Int("failed_lookups", tally.pipelines.failedLookups()));
    announce(url, failedRunContent(tally, texts));
  }
  // The steps' seconds come last; the swap's only where the run swapped.
  const auto summary = [&](auto... steps) {
    log::Info("run summary", log::String("run_id", run.ledger.runId()),
              log::String("status", std::string(runStatus(tally))),
              log::String("written", perTable(tally.written, texts)),
              log::String("refused", perTable(tally.refused, texts)),
              log::String("unknown", perTable(tally.unknown, texts)),
              log::String("nulled", perTable(tally.nulled, texts)),
              log::Int("failed_scans", tally.failedScans.load()),
              log::Int("failed_truncations", tally.failedTruncations.load()),
              log::Int("data_warnings", tally.pipelines.dataWarnings()),
              log::String("pipelines", tally.pipelines.summary()),
              log::String("lookups", run.lookups.summary()),
              log::Float("duration", secondsSince(tally.started)),
              log::Float("truncation_s", tally.steps.truncation.value_or(0)),
              log::Float("writing_s", tally.steps.writing.value_or(0)), steps...);
  };
  // A run without a swap leaves swap_s out, while a missing truncation or writing time is logged
  // as 0.
  if (tally.steps.swap) {
    summary(log::Float("swap_s", *tally.steps.swap));
  } else {
    summary();
  }
  // finish() comes last because it lets another run start: the ledger row and the record are dealt
  // with before that. A ledger write that fails does not hold it up, since close() only logs the
  // failure.
  run.ledger.close(tally);
  writeRunRecord(run, texts.tables);
  run.finish();
}

}  // namespace ao
