/*
 * Calls each pipeline inside its own try block, so an exception costs only that pipeline: it ends
 * as a tally mark and a log line.
 */
#include "pipelines/pipeline.h"

namespace ao {

namespace log = common_utils::log;

void runPipelines(RunContext& run, std::initializer_list<PipelineTask> pipelines) {
  for (PipelineTask pipeline : pipelines) {
    std::string reason;
    try {
      pipeline(run);
      continue;
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "unknown exception";
    }
    run.tally.failedScans.fetch_add(1);
    log::Info("Panic recovered", log::String("reason", reason));
  }
}

}  // namespace ao
