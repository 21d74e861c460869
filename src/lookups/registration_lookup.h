#pragma once
// The lookup of an enterprise user's registration time (on VelmorSubjectDB). Not declared as the
// other lookups: it joins two tables, and its key is compared with a BIGINT column.

#include <string_view>

#include "db/mysql/mysql_db.h"
#include "lookups/keyed_select.h"
#include "lookups/lookup.h"
#include "records/source_records.h"

namespace ao {

// The first row (by the mapping's id) of the position id's mappings
// (Velmor_subjectdb.dwd_f_userbase_id_mapping) left-joined with the users they map to;
// l_registedate is absent when the mapped user has no row. Not found when the position id has no
// mapping. An enterprise order carries its position id in user_id, so the id is taken, and bound,
// as that text.
Lookup<RegistrationTimeRow> enterpriseRegisterTime(const MysqlDB& velmorSubject,
                                                   std::string_view positionId,
                                                   bool logged = false);

// The same for many ids in one statement, every key's rows in the order of the lookup.
Result<KeyedRows<RegistrationTimeRow>> enterpriseRegisterTimes(
    const MysqlDB& velmorSubject, const std::vector<std::string>& positionIds, bool logged = false);

}  // namespace ao
