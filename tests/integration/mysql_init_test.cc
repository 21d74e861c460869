// InitMysql against the local MariaDB: the start-up lines, the handles it leaves, and a
// password with "@", "/" and a blank reaching the server intact.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/init_mysql.h"
#include "common_utils/log/log.h"
#include "config/config.h"
#include "db/mysql/mysql_statement_log.h"
#include "support/servers.h"

namespace ao {
namespace {

using test::serverSetting;

// Log lines written while it lives.
class CapturedLog {
 public:
  // The sink captures this, so the object must outlive every log call made while the sink is set.
  // Both sinks are process-wide, which means one CapturedLog at a time: a second would replace the
  // first's sink.
  CapturedLog() {
    common_utils::log::SetSinkForTest([this](std::string_view line) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    });
    // Statement lines are dropped here rather than collected, so the exact line counts in the
    // tests see only what goes through the common log.
    setStatementLogSinkForTest([](std::string_view) {});
  }
  // Unhooking in the destructor body comes before the members are destroyed, so no line can reach
  // a dead mutex or vector.
  ~CapturedLog() {
    common_utils::log::SetSinkForTest(nullptr);
    setStatementLogSinkForTest(nullptr);
  }
  // Returns a copy taken under the lock and leaves the collected lines in place, so it can be
  // called repeatedly.
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// A loopback port nobody listens on: bound once by us, then released.
std::string closedAddress() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  // The port stays 0 from the value-initialisation, which makes bind choose a free one.
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  // Reads back the port that bind chose; it comes in network byte order, hence the ntohs below. As
  // listen is never called, a connection to it is refused.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// GF is global and keeps what an earlier test wrote, so each test calls this before changing
// single fields.
void useTestServerSettings() {
  GF.Mysql.Address = serverSetting("AO_MYSQL_ADDRESS");
  GF.Mysql.Username = serverSetting("AO_MYSQL_USER");
  GF.Mysql.Password = serverSetting("AO_MYSQL_PASSWORD");
  GF.Mysql.Dbname = serverSetting("AO_MYSQL_ANALYSIS_DB");
  GF.Mysql.Dbname2 = serverSetting("AO_MYSQL_VELMOR_DB");
  GF.Mysql.Dbname3 = serverSetting("AO_MYSQL_SUBJECT_DB");
}

TEST(InitMysql, OpensAllThreeWithAnAwkwardPassword) {
  useTestServerSettings();
  // The point of this test: the password travels as is, whatever it holds.
  ASSERT_TRUE(contains(GF.Mysql.Password, "@") && contains(GF.Mysql.Password, "/") &&
              contains(GF.Mysql.Password, " "))
      << "the test server's password lost its awkward characters";
  CapturedLog log;
  InitMysql();
  const std::vector<std::string> lines = log.lines();
  // One line per database plus the closing duration line. The assertion also guards the indexing
  // below.
  ASSERT_EQ(lines.size(), 4u);
  const char* expected[] = {"data_analysis数据库成功", "velmor 数据库成功",
                            "Velmor_subjectdb 数据库成功", "duration"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(contains(lines[i], "InitMysql")) << lines[i];
    EXPECT_TRUE(contains(lines[i], expected[i])) << lines[i];
  }
  EXPECT_TRUE(contains(lines[0], "初始化MySQL")) << lines[0];
  EXPECT_FALSE(contains(lines[3], "初始化MySQL")) << lines[3];

  // Each handle is on its own database.
  const std::pair<const MysqlDB*, std::string> handles[] = {{&AnalysisDB, GF.Mysql.Dbname},
                                                            {&VelmorDB, GF.Mysql.Dbname2},
                                                            {&VelmorSubjectDB, GF.Mysql.Dbname3}};
  for (const auto& [db, name] : handles) {
    ASSERT_TRUE(db->isOpen());
    // Asks the server which schema the connection is on, so two handles with swapped databases
    // would be noticed. The text is a view, compared while the result is still alive.
    Result<RowSet> current = db->query("SELECT DATABASE()");
    ASSERT_TRUE(current.ok()) << current.error();
    EXPECT_EQ(std::get<std::string_view>(current->at(0, 0)), name);
  }
}

TEST(InitMysql, StopsAtTheFirstHandleThatFails) {
  struct Case {
    const char* what;
    std::string address;
    std::string password;
    std::string database;
  };
  useTestServerSettings();
  // The cases copy their strings out of GF now, while it holds the working settings; each then
  // spoils exactly one of the three.
  const Case cases[] = {
      {"unreachable server", closedAddress(), GF.Mysql.Password, GF.Mysql.Dbname},
      {"refused password", GF.Mysql.Address, GF.Mysql.Password + "x", GF.Mysql.Dbname},
      {"unknown database", GF.Mysql.Address, GF.Mysql.Password, "ao_no_such_database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useTestServerSettings();
    GF.Mysql.Address = c.address;
    GF.Mysql.Password = c.password;
    GF.Mysql.Dbname = c.database;
    // A fresh capture per case starts the count at zero. The one expected line means that neither
    // the later databases nor the duration were logged.
    CapturedLog log;
    InitMysql();
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(contains(lines[0], "InitMysql")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "data_analysis数据库失败")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "error")) << lines[0];
    // The failure text must not give away the password, including the wrong one sent in the second
    // case.
    EXPECT_FALSE(contains(lines[0], c.password)) << lines[0];

    // The failed handle keeps its pool; the two after it were never opened. All three
    // answer every statement with an error.
    EXPECT_TRUE(AnalysisDB.hasPool());
    EXPECT_FALSE(VelmorDB.hasPool());
    for (const MysqlDB* db : {&AnalysisDB, &VelmorDB, &VelmorSubjectDB}) {
      EXPECT_FALSE(db->isOpen());
      EXPECT_FALSE(db->query("SELECT 1").ok());
      EXPECT_FALSE(db->exec("TRUNCATE TABLE dwd_f_account_order").ok());
      EXPECT_FALSE(db->count(Select{.table = "dataexport_order"}).ok());
    }
  }
}

TEST(InitMysql, AddressWithoutPortLeavesNoPool) {
  useTestServerSettings();
  // Empty, no colon, and a port that is not a number. Unlike the well-formed but failing addresses
  // in the test above, these are expected to leave no pool at all, only the error text.
  for (const char* address : {"", "127.0.0.1", "127.0.0.1:port"}) {
    GF.Mysql.Address = address;
    CapturedLog log;
    InitMysql();
    ASSERT_EQ(log.lines().size(), 1u) << address;
    EXPECT_TRUE(contains(log.lines()[0], "data_analysis数据库失败"));
    EXPECT_FALSE(AnalysisDB.hasPool()) << address;
    EXPECT_FALSE(AnalysisDB.openError().empty());
    EXPECT_FALSE(AnalysisDB.exec("TRUNCATE TABLE dwd_f_account_order").ok());
  }
}

}  // namespace
}  // namespace ao
