#pragma once
// The configuration record, decoded once from config.toml at start and only read after.

#include <cstdint>
#include <string>

#include "base/result.h"

namespace ao {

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
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Delete = 0;
};

struct MysqlConf {
  std::string Address;
  std::string Dbname;
  std::string Dbname2;
  std::string Dbname3;
  std::string Username;
  std::string Password;
  std::string Table;
  std::string Table2;
  std::string Table3;
  std::string Table4;
  std::string Table5;
  std::string Table6;
  std::string Table7;
  std::string Stime;
  std::string Etime;
  bool Test = false;
};

struct LogConf {
  std::string LogPath;
  int64_t MaxSize = 0;
  bool Compress = false;
  int64_t MaxAge = 0;
  int64_t MaxBackups = 0;
  std::string LogLevel;
  std::string Format;
};

struct EmailConf {
  std::string Api;
  std::string To;
};

struct CkConf {
  std::string Host;
  std::string Username;
  std::string Password;
  std::string DB;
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
};

// The configuration of the process.
extern GlobalConf GF;

// Finds config.toml in "./", "./conf/", "../conf/" (the first one wins) and decodes it
// into GF. The error text names the file, and the section and key that were wrong.
Status InitConfig();

}  // namespace ao
