#include "pipelines/pipeline_groups.h"

#include <memory>

#include "common_utils/log/log.h"
#include "run/run_state.h"

namespace ao {

namespace log = common_utils::log;

// The pipelines of these groups are not built yet: each group closes its queue empty.

void dealAllDataAccountOrderChangeRecord() {
  const std::shared_ptr<BoundedQueue<DwdFAccountOrderChange>> queue = accountOrderChangePool;
  const CloseOnExit<DwdFAccountOrderChange> closeQueue(*queue);
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理开始"));
  log::Info("dealAllDataAccountOrderChangeRecord ",
            log::String("处理归集后的业绩变更表", "处理完毕"));
}

void dealAllDataAccountReturn() {
  const std::shared_ptr<BoundedQueue<DwdFAccountReturn>> queue = accountReturnPool;
  const CloseOnExit<DwdFAccountReturn> closeQueue(*queue);
}

void dealAllDataAccountReturnChange() {
  const std::shared_ptr<BoundedQueue<DwdFAccountReturnChange>> queue = accountReturnChangePool;
  const CloseOnExit<DwdFAccountReturnChange> closeQueue(*queue);
}

}  // namespace ao
