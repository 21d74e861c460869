/*
 * Turns shell-syntax settings files into maps and serves single values from them. The first lookup
 * for the servers or the cluster resolves the file's path, loads it and unquotes each value; the
 * map then stays in a function-local static, so later changes to the file or to the environment
 * variable go unseen. Returned references point into those constant maps and hold until static
 * destruction at exit. An unreadable file or an absent key goes through Die, which aborts the
 * whole process instead of failing one test.
 */
#include "support/servers.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace ao::test {
namespace {

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr,
               "test servers: %s (start them with scripts/test-servers start, the cluster with "
               "start-cluster)\n",
               message.c_str());
  std::abort();
}

std::string Path() {
  const char* path = std::getenv("AO_TEST_SERVERS");
  return path != nullptr && *path != '\0' ? path : "/tmp/ao-test-servers/servers.env";
}

// An empty variable counts as unset. The default keeps the servers path up to its last slash, so
// /tmp/x/servers.env gives /tmp/x/cluster/cluster.env; without a slash, npos + 1 wraps to 0 and
// the path is relative.
std::string ClusterPath() {
  const char* path = std::getenv("AO_TEST_CLUSTER");
  if (path != nullptr && *path != '\0') return path;
  const std::string servers = Path();
  return servers.substr(0, servers.rfind('/') + 1) + "cluster/cluster.env";
}

std::map<std::string, std::string> load(const std::string& path) {
  std::ifstream file(path);
  if (!file) Die("cannot read " + path);
  std::map<std::string, std::string> settings;
  std::string line;
  while (std::getline(file, line)) {
    const size_t equals = line.find('=');
    if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
    // Splits at the first equals sign, so a value may hold more of them; a repeated key keeps its
    // last value.
    settings[line.substr(0, equals)] = unquoteShellWord(std::string_view(line).substr(equals + 1));
  }
  return settings;
}

// The byte of a $'..' escape at word[i] (just after the backslash); advances i.
char ansiCEscape(std::string_view word, size_t& i) {
  const char c = word[i++];
  switch (c) {
    case 'n':
      return '\n';
    case 't':
      return '\t';
    case 'r':
      return '\r';
    case 'a':
      return '\a';
    case 'b':
      return '\b';
    case 'e':
    case 'E':
      return '\x1b';
    case 'f':
      return '\f';
    case 'v':
      return '\v';
    case 'x': {
      int value = 0;
      for (int k = 0;
           k < 2 && i < word.size() && std::isxdigit(static_cast<unsigned char>(word[i])); ++k) {
        const char h = word[i++];
        // OR with 0x20 lowers a letter's case: in \x4B, 4 gives 4 and B gives 11, so 4 * 16 + 11 =
        // 75, the letter K.
        value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
      }
      return static_cast<char>(value);
    }
    default:
      if (c >= '0' && c <= '7') {
        int value = c - '0';
        for (int k = 0; k < 2 && i < word.size() && word[i] >= '0' && word[i] <= '7'; ++k) {
          value = value * 8 + (word[i++] - '0');
        }
        return static_cast<char>(value);
      }
      return c;  // \\ \' \" and the rest stand for themselves
  }
}

}  // namespace

// Adjacent pieces join into one value: a'b c'\d becomes ab cd. An unclosed quote runs to the end
// of the word, and a lone trailing backslash is kept.
std::string unquoteShellWord(std::string_view word) {
  std::string out;
  size_t i = 0;
  while (i < word.size()) {
    const char c = word[i];
    if (c == '\\' && i + 1 < word.size()) {
      out += word[i + 1];
      i += 2;
    } else if (c == '\'') {
      const size_t close = word.find('\'', i + 1);
      out += word.substr(i + 1, close - i - 1);
      i = close == std::string_view::npos ? word.size() : close + 1;
    } else if (c == '$' && i + 1 < word.size() && word[i + 1] == '\'') {
      i += 2;
      while (i < word.size() && word[i] != '\'') {
        if (word[i] == '\\' && i + 1 < word.size()) {
          ++i;
          out += ansiCEscape(word, i);
        } else {
          out += word[i++];
        }
      }
      ++i;
    } else if (c == '"') {
      ++i;
      while (i < word.size() && word[i] != '"') {
        // Within double quotes a backslash goes only before these four characters; before others
        // it stays in the value.
        if (word[i] == '\\' && i + 1 < word.size() &&
            std::string_view("$`\"\\").find(word[i + 1]) != std::string_view::npos) {
          ++i;
        }
        out += word[i++];
      }
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

const std::map<std::string, std::string>& serverSettings() {
  static const std::map<std::string, std::string> settings = load(Path());
  return settings;
}

const std::string& serverSetting(std::string_view key) {
  const auto& settings = serverSettings();
  const auto found = settings.find(std::string(key));
  if (found == settings.end()) Die("no " + std::string(key) + " in " + Path());
  return found->second;
}

const std::string& clusterSetting(std::string_view key) {
  static const std::map<std::string, std::string> settings = load(ClusterPath());
  const auto found = settings.find(std::string(key));
  if (found == settings.end()) Die("no " + std::string(key) + " in " + ClusterPath());
  return found->second;
}

}  // namespace ao::test
