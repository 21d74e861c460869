#pragma once
// The run record: what a run did, as one JSON document (Run.SummaryFile) and as metrics in the
// Prometheus text format for node_exporter's textfile collector (Run.MetricsFile), for machines
// that watch the job without reading its log. Both say the same as the "run summary" line, and
// both are built here from plain values, with no I/O; run_record_files.h writes them.
//
// Times are Unix seconds and, in the JSON, RFC 3339 in Asia/Shanghai ("2024-05-01T02:00:00+08:00").
// A step the run did not take (the swap, without Run.AllOrNothing) is null in the JSON and has no
// sample in the metrics.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "flow/run_tally.h"

namespace ao {

// Where a run's record goes; an empty path: not written.
struct RunRecordFiles {
  std::string summary;  // Run.SummaryFile: the JSON document
  std::string metrics;  // Run.MetricsFile: the metrics
};

struct RunRecord {
  struct Table {
    std::string name;
    int64_t written = 0;
    int64_t refused = 0;
    int64_t unknown = 0;  // rows of unknown fate
    int64_t nulled = 0;   // values stored as NULL
  };
  struct Pipeline {
    std::string name;
    int64_t read = 0;
    int64_t pushed = 0;
    int64_t failedLookups = 0;
    int64_t dataWarnings = 0;
    int64_t unread = 0;  // rows read only in part
    double seconds = 0;
  };

  std::string runId;
  std::string program;  // "account_order_ck", "account_order_mysql"
  std::string version;
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  double seconds = 0;  // the run's duration, by the steady clock
  std::string status;  // runStatus(): succeeded, failed, interrupted
  int exitStatus = 0;  // runExitStatus()
  std::vector<Table> tables{};
  std::vector<Pipeline> pipelines{};
  int64_t failedScans = 0;
  int64_t failedTruncations = 0;
  StepSeconds steps;
};

// One JSON object, ending with a line feed:
// {"run_id":"...","program":"account_order_ck","version":"1.4.0",
//  "start":"2024-05-01T02:00:00+08:00","start_unix":1714500000,"end":...,"end_unix":...,
//  "duration_s":12.5,"status":"succeeded","exit_status":0,
//  "tables":{"dwd_f_order":{"written":250,"refused":0,"unknown":0,"nulled":0},...},
//  "pipelines":{"dealAllDataAccountOrder":{"read":251,"pushed":250,"failed_lookups":0,
//    "data_warnings":2,"unread":0,"duration_s":1.2},...},
//  "failed_scans":0,"failed_truncations":0,"truncation_s":0.05,"writing_s":9.8,"swap_s":null}
std::string runRecordJson(const RunRecord& record);

// The metrics, every family with its # HELP and # TYPE (all gauges), every sample labelled with
// the program: account_order_last_run_status (1: succeeded, 0: not), ..._info (the status and
// version as labels), ..._exit_status, ..._start_timestamp_seconds, ..._end_timestamp_seconds,
// ..._duration_seconds, ..._step_duration_seconds{step}, ..._rows{table,outcome} (written,
// refused, unknown), ..._nulled_values{table}, ..._failed_scans, ..._failed_truncations,
// ..._pipeline_rows_read{pipeline}, ..._pipeline_failed_lookups{pipeline},
// ..._pipeline_duration_seconds{pipeline}.
std::string runRecordMetrics(const RunRecord& record);

}  // namespace ao
