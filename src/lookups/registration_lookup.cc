#include "lookups/registration_lookup.h"

#include <string>
#include <vector>

namespace ao {
namespace {

// The tables are named with their database: the query is right whatever database the
// handle was opened on.
// The first row is the one of the lowest mapping id (and user id), so that every way of asking
// gives the same.
constexpr std::string_view kRegistrationTimeQuery =
    "SELECT m.position_id, b.l_registedate"
    " FROM Velmor_subjectdb.dwd_f_userbase_id_mapping AS m"
    " LEFT JOIN Velmor_subjectdb.dwd_f_userbase_baseinfo AS b ON m.userid = b.userid"
    " WHERE m.position_id = ? ORDER BY m.id, b.id";

}  // namespace

Lookup<RegistrationTimeRow> enterpriseRegisterTime(const MysqlDB& velmorSubject,
                                                   std::string_view positionId, bool logged) {
  Result<std::vector<RegistrationTimeRow>> rows = velmorSubject.raw<RegistrationTimeRow>(
      kRegistrationTimeQuery, {std::string(positionId)}, logged);
  if (!rows.ok()) return rows.failure();
  if (rows->empty()) return std::optional<RegistrationTimeRow>();
  return std::optional<RegistrationTimeRow>(rows->front());
}

Result<KeyedRows<RegistrationTimeRow>> enterpriseRegisterTimes(
    const MysqlDB& velmorSubject, const std::vector<std::string>& positionIds, bool logged) {
  if (positionIds.empty()) return KeyedRows<RegistrationTimeRow>{};
  // The key is compared with the BIGINT position_id as the single query compares its text.
  return keyedRows<RegistrationTimeRow>(
      velmorSubject.query(
          "SELECT k.lookup_index, m.position_id, b.l_registedate FROM " +
              keysTable(positionIds.size()) +
              " JOIN Velmor_subjectdb.dwd_f_userbase_id_mapping AS m ON m.position_id = "
              "k.lookup_key LEFT JOIN Velmor_subjectdb.dwd_f_userbase_baseinfo AS b ON m.userid = "
              "b.userid ORDER BY m.id, b.id",
          Params(positionIds.begin(), positionIds.end()), logged),
      positionIds);
}

}  // namespace ao
