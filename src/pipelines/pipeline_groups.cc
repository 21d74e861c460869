#include "pipelines/pipeline_groups.h"

#include "common_utils/log/log.h"
#include "pipelines/order_detail_pipeline.h"
#include "pipelines/pipeline.h"

namespace ao {

namespace log = common_utils::log;

void dealAllDataAccountOrder2(RunContext& run) {
  runGroup<DwdFAccountOrder>(run, {allDataDataexportOrderForAccountOrder});
}

// The pipelines of the three other groups are not built yet: each closes its queue empty.

void dealAllDataAccountOrderChangeRecord(RunContext& run) {
  const CloseOnExit<DwdFAccountOrderChange> closeQueue(run.accountOrderChangePool);
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理开始"));
  runPipelines(run, {});
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理完毕"));
}

void dealAllDataAccountReturn(RunContext& run) { runGroup<DwdFAccountReturn>(run, {}); }

void dealAllDataAccountReturnChange(RunContext& run) { runGroup<DwdFAccountReturnChange>(run, {}); }

}  // namespace ao
