/*
 * Answers two questions about users on the subject database, each with one statement: the base
 * record of a userid, and the registration time behind a position id. The second joins mapping to
 * user, so it runs as raw SQL instead of a Select.
 */
#include "lookups/user_lookups.h"

#include <string>
#include <vector>

namespace ao {
namespace {

// The tables are named with their database: the query is right whatever database the
// handle was opened on.
constexpr std::string_view kRegistrationTimeQuery =
    "SELECT m.position_id, b.l_registedate"
    " FROM Velmor_subjectdb.dwd_f_userbase_id_mapping AS m"
    " LEFT JOIN Velmor_subjectdb.dwd_f_userbase_baseinfo AS b ON m.userid = b.userid"
    " WHERE m.position_id = ?";

}  // namespace

Lookup<DwdFUserbaseBaseinfo> userOfUserid(const MysqlDB& velmorSubject, std::string_view userid,
                                          bool logged) {
  return velmorSubject.first<DwdFUserbaseBaseinfo>(
      Select{.table = DwdFUserbaseBaseinfo::TableName(),
             .where = "userid = ? ",
             .params = {std::string(userid)},
             .orderBy = "id asc",
             .logged = logged});
}

Lookup<RegistrationTimeRow> enterpriseRegisterTime(const MysqlDB& velmorSubject,
                                                   std::string_view positionId, bool logged) {
  Result<std::vector<RegistrationTimeRow>> rows = velmorSubject.raw<RegistrationTimeRow>(
      kRegistrationTimeQuery, {std::string(positionId)}, logged);
  if (!rows.ok()) return rows.failure();
  // An unknown position id is a success holding nothing, distinct from a failed statement. A
  // mapping whose user is missing still yields a row, through the left join, with a null date.
  if (rows->empty()) return std::optional<RegistrationTimeRow>();
  return std::optional<RegistrationTimeRow>(rows->front());
}

}  // namespace ao
