/*
 * Fixes which pipelines fill each detail kind's queue and in what order. Three of the tasks leave
 * the closing to runGroup; the performance-change task holds its own CloseOnExit, since it also
 * logs and may wait around the pipelines, and its queue has to close on those paths too.
 */
#include "pipelines/pipeline_groups.h"

#include "common_utils/log/log.h"
#include "pipelines/detail_pipelines.h"
#include "pipelines/pipeline.h"

namespace ao {

namespace log = common_utils::log;

void dealAllDataAccountOrder2(RunContext& run) {
  runGroup<DwdFAccountOrder>(run, {allDataDataexportOrderForAccountOrder});
}

void dealAllDataAccountOrderChangeRecord(RunContext& run) {
  // Declared before anything else so that it is destroyed last: the queue closes after the end
  // line is logged, or as soon as something below throws.
  const CloseOnExit<DwdFAccountOrderChange> closeQueue(run.queueOf<DwdFAccountOrderChange>());
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理开始"));
  // Both read the MySQL order-detail table; where this run rewrites it, only once it is whole.
  if (run.rewritesOrderDetails) run.stored<DwdFAccountOrder>().wait();
  runPipelines(
      run, {allDataOrderSaleRecordForAccountOrderChange, allDataRefundRecordForAccountOrderChange});
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理完毕"));
}

void dealAllDataAccountReturn(RunContext& run) {
  runGroup<DwdFAccountReturn>(
      run, {allDataReturnMoneyRecordForAccountReturn, allDataDataexportOrderForAccountReturn});
}

void dealAllDataAccountReturnChange(RunContext& run) {
  runGroup<DwdFAccountReturnChange>(run, {allDataOrderSaleRecordForAccountReturnChange,
                                          allDataRefundRecordForAccountReturnChange});
}

}  // namespace ao
