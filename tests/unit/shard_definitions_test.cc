// The check of a Distributed table's local table on every shard, over definitions as the
// server gives them.
#include "targets/clickhouse/shard_definitions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ao {
namespace {

using Columns = std::vector<ClickhouseColumn>;

// The cases copy this and change one thing each. The column id is not in kSent, so the writer does
// not send it.
const Columns kDeclared = {
    {"id", "Int64", "DEFAULT"}, {"order_code", "String", ""}, {"commission", "Int64", ""}};
const std::vector<std::string> kSent = {"order_code", "commission"};
// Shard number, replica number, address. Shard 1 can be answered for by h1 or h1b, shard 2 by h2
// alone.
const std::vector<ClusterReplica> kReplicas = {
    {1, 1, "h1:9000"}, {1, 2, "h1b:9000"}, {2, 1, "h2:9000"}};

// The writer's plan refuses a definition with a column named "unfit".
Status fits(const Columns& columns) {
  for (const ClickhouseColumn& column : columns) {
    if (column.name == "unfit") return Error{ErrorKind::kBadData, "column unfit cannot be sent"};
  }
  return Status();
}

TEST(ShardDefinitionsTest, EveryShardAsTheDistributedTableDeclaresIt) {
  Columns otherType = kDeclared;
  // Index 2 is commission, a sent column, so its type has to match.
  otherType[2].type = "Int32";
  Columns lacking = {kDeclared[0], kDeclared[1]};
  Columns unfit = kDeclared;
  // The declared columns stay intact, so the refusal can come from fits() alone.
  unfit.push_back({"unfit", "String", ""});
  Columns extraWithDefault = kDeclared;
  // Accepted on a shard although the Distributed table lacks it, because note is not sent.
  extraWithDefault.push_back({"note", "String", "DEFAULT"});
  struct Case {
    const char* what;
    // Keyed by the addresses a server goes by, joined by commas: "h0:1,h2:9000" counts for shard 2
    // through its second address. An empty key matches no replica, yet its definition is still
    // checked. In that last case shard 2 has no entry either, and the wrong type is what gets
    // reported.
    std::map<std::string, Columns> shards;
    const char* error;  // empty: ok
  };
  const std::vector<Case> cases = {
      {"alike", {{"h1:9000", kDeclared}, {"h2:9000", kDeclared}}, ""},
      {"a second replica answers for shard 1",
       {{"h1b:9000", kDeclared}, {"h2:9000", kDeclared}},
       ""},
      {"a server listed twice", {{"h0:1,h2:9000", kDeclared}, {"h1:9000", kDeclared}}, ""},
      {"columns the writer does not send may differ",
       {{"h1:9000", kDeclared}, {"h2:9000", extraWithDefault}},
       ""},
      {"another type on shard 2",
       {{"h1:9000", kDeclared}, {"h2:9000", otherType}},
       "dw.t_local on shard 2 (h2:9000) declares column commission Int32, the Distributed table "
       "Int64"},
      {"a sent column missing",
       {{"h1:9000", lacking}, {"h2:9000", kDeclared}},
       "dw.t_local on shard 1 (h1:9000) lacks column commission"},
      {"a definition the plan refuses",
       {{"h1:9000", kDeclared}, {"h2:9000", unfit}},
       "dw.t_local on shard 2 (h2:9000) does not fit: column unfit cannot be sent"},
      {"no table on shard 2",
       {{"h1:9000", kDeclared}},
       "dw.t_local does not exist on shard 2 (h2:9000)"},
      {"a server the cluster does not list",
       {{"", otherType}, {"h1:9000", kDeclared}},
       "dw.t_local on a server that does not find itself in the cluster () declares column "
       "commission Int32, the Distributed table Int64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Status checked = checkShardDefinitions({.local = "dw.t_local",
                                                  .replicas = kReplicas,
                                                  .shards = c.shards,
                                                  .distributed = kDeclared,
                                                  .sent = kSent},
                                                 fits);
    // An empty expected text means success. Comparing the whole message otherwise pins the shard,
    // address and column it names, not just the failure.
    if (*c.error == '\0') {
      EXPECT_TRUE(checked.ok()) << checked.error();
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.kind(), ErrorKind::kBadData);
      EXPECT_EQ(checked.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace ao
