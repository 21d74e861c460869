#pragma once
// One run: made by the run driver when a tick starts a rebuild and handed to every task of that
// run. It holds what the run's tasks share and nothing else: the cut-off time, the handles and
// tables to work with, per detail kind the queue between its producer and the writer and the
// writer's word that the kind is stored, the tally of what went wrong, and the ticket that keeps
// the next tick away until the run has ended.
//
// Everything but the queues and the tally is fixed when the run is made. A task takes the run
// as an argument, so it can never see another run's queues.

#include <chrono>
#include <cstddef>
#include <string>

#include "db/database_handles.h"
#include "flow/run_ledger.h"
#include "flow/run_record.h"
#include "flow/run_tally.h"
#include "flow/target_hold.h"
#include "lookups/run_lookups.h"
#include "records/detail_kind.h"
#include "records/detail_records.h"
#include "run/bounded_queue.h"
#include "run/latch.h"
#include "run/run_gate.h"

namespace ao {

// Room of each queue: the producers never run further ahead of the writer than this.
inline constexpr std::size_t kQueueCapacity = 5000;

// What a run keeps per detail kind: the queue from the kind's producer to the writer, and the
// writer's word that it has stored every record of the kind that it will store.
template <class Detail>
struct KindLane {
  BoundedQueue<Detail> queue{kQueueCapacity};
  Latch stored;
};

struct RunSettings {
  // The program and its version, for the run record.
  std::string program{};
  std::string version{};
  // The cut-off: "YYYY-MM-DD hh:mm:ss" in the process's local zone. The pipelines take only
  // source rows changed (or refunded) before it.
  std::string endTime;
  DatabaseHandles db;
  // The MySQL order-detail table that the performance-change pipelines read in both programs:
  // dwd_f_account_order or its "_test" namesake (Mysql.Test), or the staging table that
  // account_order_mysql writes in this run.
  std::string orderDetailTable = DwdFAccountOrder::TableName(MysqlTableSet::kPlain);
  // The chat webhook for the end message; empty: none.
  std::string webhookUrl;
  // Whether the run writes the MySQL order-detail table that its performance-change pipelines
  // read (account_order_mysql): they then wait until every order detail of the run is stored.
  bool rewritesOrderDetails = false;
  // How the pipelines look up what their rows need (lookups/run_lookups.h): run-wide where a
  // table fits `lookupMemory` (Run.LookupMemory), else a page at a time (the default), or each
  // row by its own statements (for comparing the forms).
  LookupForm lookupForm = LookupForm::kRunWide;
  int64_t lookupMemory = kDefaultLookupMemory;
  // How long a target that cannot be reached is waited for (Run.RetryFor).
  std::chrono::milliseconds retryFor{0};
  // Where the run's record goes as it ends (Run.SummaryFile, Run.MetricsFile).
  RunRecordFiles recordFiles{};
};

class RunContext {
 public:
  // `hold`: the run's hold on its target tables against other runs, if any; `ledger`: the run's
  // row in the run ledger, if any.
  RunContext(RunSettings settings, RunTicket ticket, TargetHold hold = {}, RunLedger ledger = {})
      : program(std::move(settings.program)),
        version(std::move(settings.version)),
        endTime(std::move(settings.endTime)),
        db(settings.db),
        orderDetailTable(std::move(settings.orderDetailTable)),
        webhookUrl(std::move(settings.webhookUrl)),
        rewritesOrderDetails(settings.rewritesOrderDetails),
        retryFor(settings.retryFor),
        recordFiles(std::move(settings.recordFiles)),
        lookups(db, orderDetailTable, settings.lookupForm, settings.lookupMemory),
        ledger(std::move(ledger)),
        ticket_(std::move(ticket)),
        hold_(std::move(hold)) {
    forEachServer([this](ServerView& server) { server.beginRun(retryFor); });
  }
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  const std::string program;
  const std::string version;
  const std::string endTime;
  const DatabaseHandles db;
  const std::string orderDetailTable;
  const std::string webhookUrl;
  const bool rewritesOrderDetails;
  const std::chrono::milliseconds retryFor;
  const RunRecordFiles recordFiles;
  // The run's lookups, with the rows loaded for all its pipelines.
  RunLookups lookups;
  const RunLedger ledger;

  PerKind<KindLane> lanes;
  // The queues under their own names.
  BoundedQueue<DwdFAccountOrder>& accountOrderPool = queueOf<DwdFAccountOrder>();
  BoundedQueue<DwdFAccountOrderChange>& accountOrderChangePool = queueOf<DwdFAccountOrderChange>();
  BoundedQueue<DwdFAccountReturn>& accountReturnPool = queueOf<DwdFAccountReturn>();
  BoundedQueue<DwdFAccountReturnChange>& accountReturnChangePool =
      queueOf<DwdFAccountReturnChange>();

  RunTally tally;

  template <class Detail>
  BoundedQueue<Detail>& queueOf() {
    return lanes.of<Detail>().queue;
  }
  // Set by the writer once it has stored every record of the kind that it will store.
  template <class Detail>
  Latch& stored() {
    return lanes.of<Detail>().stored;
  }

  // Lets the next tick, and another process, start a run. Called once the run's end has been
  // reported; also when the run is destroyed.
  void finish() {
    ticket_.finish();
    hold_.release();
  }

  // Stops the run short: its scans read no further page, no statement waits for a server any
  // more, and it ends as failed.
  void interrupt() {
    tally.interrupted = true;
    forEachServer([](ServerView& server) { server.stop(); });
  }

 private:
  // The views of the servers of the run's handles (a view shared by several handles comes more
  // than once).
  template <class F>
  void forEachServer(F each) const {
    for (ServerView* server : {db.analysis ? db.analysis->serverView() : nullptr,
                               db.velmor ? db.velmor->serverView() : nullptr,
                               db.velmorSubject ? db.velmorSubject->serverView() : nullptr,
                               db.clickhouse ? db.clickhouse->serverView() : nullptr}) {
      if (server != nullptr) each(*server);
    }
  }

  RunTicket ticket_;
  TargetHold hold_;
};

}  // namespace ao
