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
  bool mysqlTest = false;                // Mysql.Test: the "_test" MySQL detail tables
  std::string extra{};                   // more of the file, as written (e.g. a [Run] section)
  std::string mysqlAddress{};            // Mysql.Address; empty: the shared test server's
  std::string mysqlUser{};               // Mysql.Username; empty: the shared test server's
  std::string clickhouseHost{};          // Clickhouse.Host; empty: the shared test server's
};

// A TOML basic string.
inline std::string tomlString(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

inline std::string jobConfigText(const JobConfig& config) {
  std::string text = "[Cron]\nSpec = " + tomlString(config.spec) +
                     "\nUrl = " + tomlString(config.url) +
                     "\n[Log]\nLogPath = " + tomlString(config.logPath) + "\nFormat = \"json\"\n";
  if (!config.analysisDb.empty()) {
    const std::string address =
        config.mysqlAddress.empty() ? serverSetting("AO_MYSQL_ADDRESS") : config.mysqlAddress;
    text +=
        "[Mysql]\nAddress = " + tomlString(address) + "\nUsername = " +
        tomlString(config.mysqlUser.empty() ? serverSetting("AO_MYSQL_USER") : config.mysqlUser) +
        "\nPassword = " + tomlString(serverSetting("AO_MYSQL_PASSWORD")) +
        "\nDbname = " + tomlString(config.analysisDb) +
        "\nDbname2 = " + tomlString(config.velmorDb) +
        "\nDbname3 = " + tomlString(config.subjectDb) +
        "\nTest = " + (config.mysqlTest ? "true" : "false") + "\n";
  }
  if (!config.clickhouseDb.empty()) {
    const std::string host =
        config.clickhouseHost.empty() ? serverSetting("AO_CK_HOST") : config.clickhouseHost;
    text += "[Clickhouse]\nHost = " + tomlString(host) +
            "\nUsername = " + tomlString(serverSetting("AO_CK_USER")) +
            "\nPassword = " + tomlString(serverSetting("AO_CK_PASSWORD")) +
            "\nDB = " + tomlString(config.clickhouseDb) + "\n";
  }
  return text + config.extra;
}

}  // namespace ao::test
