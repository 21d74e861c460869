#pragma once
// A run's hold on its target tables against every other run: the named lock that the MySQL
// server the run reads keeps for it, named after the target as the target's server identifies
// itself, so that every spelling of the target's address, from any host, meets it; and the
// lock file, which still keeps two runs on one host apart when that server cannot be asked.

#include <string>

#include "db/mysql/mysql_named_lock.h"
#include "run/run_lock.h"

namespace ao {

struct TargetHold {
  MysqlNamedLock server;  // not held when the server could not be asked
  RunLock file;
  std::string target;    // as its server identifies itself; empty when unknown
  std::string lockName;  // of the server's lock

  void release() {
    server.release();
    file.release();
  }
};

}  // namespace ao
