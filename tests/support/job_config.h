#pragma once
// config.toml texts for running the programs against the local test servers.

#include <string>

#include "support/servers.h"

namespace ao::test {

struct JobConfig {
  std::string spec = "0 0 0 1 1 *";
  std::string url{};                     // Cron.Url; empty: no messages
  std::string analysisDb{};              // Mysql.Dbname; empty: no [Mysql] section at all
  std::string velmorDb{};                // Mysql.Dbname2
  std::string subjectDb{};               // Mysql.Dbname3
  std::string clickhouseDb{};            // Clickhouse.DB; empty: no [Clickhouse] section at all
  std::string logPath = "logs/job.log";  // JSON lines
};

// A TOML basic string.
inline std::string TomlString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

inline std::string JobConfigText(const JobConfig& config) {
  std::string text = "[Cron]\nSpec = " + TomlString(config.spec) +
                     "\nUrl = " + TomlString(config.url) +
                     "\n[Log]\nLogPath = " + TomlString(config.logPath) + "\nFormat = \"json\"\n";
  if (!config.analysisDb.empty()) {
    text += "[Mysql]\nAddress = " + TomlString(ServerSetting("AO_MYSQL_ADDRESS")) +
            "\nUsername = " + TomlString(ServerSetting("AO_MYSQL_USER")) +
            "\nPassword = " + TomlString(ServerSetting("AO_MYSQL_PASSWORD")) +
            "\nDbname = " + TomlString(config.analysisDb) +
            "\nDbname2 = " + TomlString(config.velmorDb) +
            "\nDbname3 = " + TomlString(config.subjectDb) + "\n";
  }
  if (!config.clickhouseDb.empty()) {
    text += "[Clickhouse]\nHost = " + TomlString(ServerSetting("AO_CK_HOST")) +
            "\nUsername = " + TomlString(ServerSetting("AO_CK_USER")) +
            "\nPassword = " + TomlString(ServerSetting("AO_CK_PASSWORD")) +
            "\nDB = " + TomlString(config.clickhouseDb) + "\n";
  }
  return text;
}

}  // namespace ao::test
