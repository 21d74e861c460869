#pragma once
// An enterprise user in the fixed Velmor_subjectdb database, where the registration time of an
// enterprise user is looked up by position id whatever Mysql.Dbname3 names: mapped to a position
// id and registered at a time. Removed at the end. The tables are made when missing (a server
// started before they existed lacks them).

#include <string>
#include <utility>

#include "db/mysql/mysql_db.h"
#include "support/mysql_test_db.h"

namespace ao::test {

class FixedSubjectUser {
 public:
  FixedSubjectUser(std::string user, const std::string& positionId, const std::string& registered,
                   const std::string& root)
      : user_(std::move(user)) {
    const Status opened = db_.open(testMysqlSettings("Velmor_subjectdb"));
    EXPECT_TRUE(opened.ok()) << opened.error();
    loadMysqlDdl(db_, root, "subject_sources.sql");
    execOk(db_, "INSERT INTO dwd_f_userbase_id_mapping (userid, position_id) VALUES (?,?)",
           {user_, positionId});
    execOk(db_, "INSERT INTO dwd_f_userbase_baseinfo (userid, l_registedate) VALUES (?,?)",
           {user_, registered});
  }
  ~FixedSubjectUser() {
    execOk(db_, "DELETE FROM dwd_f_userbase_id_mapping WHERE userid = ?", {user_});
    execOk(db_, "DELETE FROM dwd_f_userbase_baseinfo WHERE userid = ?", {user_});
  }
  FixedSubjectUser(const FixedSubjectUser&) = delete;
  FixedSubjectUser& operator=(const FixedSubjectUser&) = delete;

 private:
  std::string user_;
  MysqlDB db_;
};

}  // namespace ao::test
