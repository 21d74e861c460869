#pragma once
// The hold a run takes on its target tables before it empties them (flow/target_hold.h): the
// lock file, then the named lock on AnalysisDB's server, named after the target as its own
// server identifies itself.

#include <filesystem>
#include <string>

#include "base/result.h"
#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"
#include "flow/target_hold.h"

namespace ao {

// "mysql <host name>:<port>/<database>" as the server of `db` reports them, " test" after it for
// the "_test" tables.
Result<std::string> mysqlTargetIdentity(const MysqlDB& db, bool testTables);

// "clickhouse <host name> <database> <its data path>" as the server reports them: two servers
// on one host keep their databases apart. With a cluster, "clickhouse cluster <name>
// <host:port of each of its servers, in order> <database>": the same through any of them.
Result<std::string> clickhouseTargetIdentity(const ClickhouseClient& clickhouse,
                                             const std::string& cluster = {});

// Takes the lock file, then the named lock for `identity` on the server of `lockServer`. Refused
// (kRefused) when another run holds either, failed when the lock file cannot be had: logged.
// When the named lock cannot be asked for (the server is down, the identity unknown), a line
// says so and the run goes on under the lock file alone.
Result<TargetHold> holdTarget(const std::filesystem::path& file,
                              const Result<std::string>& identity, const MysqlDB& lockServer);

}  // namespace ao
