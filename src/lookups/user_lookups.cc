#include "lookups/user_lookups.h"

#include <string>
#include <vector>

#include "db/init_mysql.h"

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

Lookup<DwdFUserbaseBaseinfo> userOfUserid(std::string_view userid, bool logged) {
  return VelmorSubjectDB.First<DwdFUserbaseBaseinfo>(
      Select{.table = DwdFUserbaseBaseinfo::TableName(),
             .where = "userid = ? ",
             .params = {std::string(userid)},
             .orderBy = "id asc",
             .logged = logged});
}

Lookup<RegistrationTimeRow> enterpriseRegisterTime(std::string_view positionId, bool logged) {
  Result<std::vector<RegistrationTimeRow>> rows = VelmorSubjectDB.Raw<RegistrationTimeRow>(
      kRegistrationTimeQuery, {std::string(positionId)}, logged);
  if (!rows.ok()) return Error{rows.error()};
  if (rows->empty()) return std::optional<RegistrationTimeRow>();
  return std::optional<RegistrationTimeRow>(rows->front());
}

}  // namespace ao
