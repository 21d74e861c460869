#pragma once
// Where the local test servers run: scripts/test-servers writes their addresses and
// credentials to a shell-syntax file, $AO_TEST_SERVERS or /tmp/ao-test-servers/servers.env.
// Integration tests read it here; a missing file or key ends the test program loudly, since
// scripts/test always starts the servers first.

#include <map>
#include <string>
#include <string_view>

namespace ao::test {

// KEY=value lines of the file, values unquoted as the shell would.
const std::map<std::string, std::string>& serverSettings();

// One setting; aborts with a message when it is missing.
const std::string& serverSetting(std::string_view key);

// One setting of the local ClickHouse cluster (scripts/test-servers start-cluster), from
// $AO_TEST_CLUSTER or cluster/cluster.env beside the servers' file; aborts when it is missing.
const std::string& clusterSetting(std::string_view key);

// The shell word `word` (quotes, backslashes and $'..' as printf %q writes them) unquoted.
std::string unquoteShellWord(std::string_view word);

}  // namespace ao::test
