#pragma once
// The configuration record, decoded once from config.toml at start and only read after.
//
// Every section and key of the file is decoded, so a value of the wrong kind stops start-up
// wherever it is; but some are read by nobody: the sections Mongob, Mongop, Mongospider and
// Email, and the keys marked so below.

#include <cstdint>
#include <string>

#include "base/result.h"

namespace ao {

// Mongob, Mongop, Mongospider: read by nobody.
struct MgoConf {
  std::string Host;
  std::string DB;
  std::string Coll;
  std::string Username;
  std::string Password;
  int64_t Size = 0;
};

struct CronConf {
  std::string Spec;
  std::string Url;
  int64_t Start = 0;   // read by nobody
  int64_t End = 0;     // read by nobody
  int64_t Delete = 0;  // read by nobody
};

struct MysqlConf {
  std::string Address;
  std::string Dbname;
  std::string Dbname2;
  std::string Dbname3;
  std::string Username;
  std::string Password;
  std::string Table;  // Table .. Table7, Stime, Etime: read by nobody
  std::string Table2;
  std::string Table3;
  std::string Table4;
  std::string Table5;
  std::string Table6;
  std::string Table7;
  std::string Stime;
  std::string Etime;
  bool Test = false;  // the "_test" set of MySQL detail tables, chosen by the run driver
};

struct LogConf {
  std::string LogPath;
  int64_t MaxSize = 0;
  bool Compress = false;
  int64_t MaxAge = 0;      // handed to the logger, without effect
  int64_t MaxBackups = 0;  // handed to the logger, without effect
  std::string LogLevel;
  std::string Format;
};

// Email: read by nobody.
struct EmailConf {
  std::string Api;
  std::string To;
};

struct CkConf {
  std::string Host;
  std::string Username;
  std::string Password;
  std::string DB;
  // The cluster whose shards hold the tables, each of the four a Distributed table over it;
  // empty: the tables are on the server of Host.
  std::string Cluster;
};

// How runs share the machine with other processes and how the process stops.
struct RunConf {
  // Where the lock files of the targets go (one run per target at a time, across
  // processes); empty: the working directory.
  std::string LockDir;
  // How long a run that is going may still take after SIGTERM or SIGINT before it is
  // interrupted, as "30s", "5m", "1h30m"; empty: 5m.
  std::string StopTimeout;
  // How long, in all, a MySQL statement that a passing outage broke (the server restarting, too
  // many connections, a lock wait timeout) is tried again, as a duration; empty: 30s.
  std::string RetryFor;
  // What a run may keep in memory of the lookups' tables, answering their keys without a
  // statement, as "1GiB", "512MiB" or a number of bytes; "0": none; empty: 1GiB.
  std::string LookupMemory;
  // How long account_order_ck waits, before it empties anything, for a rebuild of the MySQL
  // order-detail table that its performance changes read to end, as a duration; empty: 30m.
  std::string SourceWait;
  // Whether each run rebuilds its target tables into staging tables and swaps them in only when
  // it succeeded, so that readers never see tables that are empty, half-filled or the result of
  // a failed run. Off: the tables are emptied at the start of each run.
  bool AllOrNothing = false;
  // Files replaced at the end of every run with what the run did, for machines: a JSON
  // document, and metrics in the Prometheus text format (node_exporter's textfile collector).
  // Empty: not written.
  std::string SummaryFile;
  std::string MetricsFile;
};

struct GlobalConf {
  MgoConf Mongob;
  CronConf Cron;
  MgoConf Mongop;
  MysqlConf Mysql;
  LogConf Log;
  MgoConf Mongospider;
  EmailConf Email;
  CkConf Clickhouse;
  RunConf Run;
};

// The configuration of the process.
extern GlobalConf GF;

// Decodes the configuration into GF: the file at `path`, or without one the first config.toml
// in "./", "./conf/", "../conf/". The error text names the file, and the section and key that
// were wrong.
Status InitConfig(const std::string& path = {});

}  // namespace ao
