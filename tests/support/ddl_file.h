#pragma once
// The statements of a DDL file of sql/: comment lines dropped, split at ";".

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ao::test {

// `relative` is the file's path under the source tree's sql/ folder. An unreadable file gives
// no statements; callers assert on the count.
inline std::vector<std::string> ddlStatements(const std::string& root,
                                              const std::string& relative) {
  std::ifstream in(root + "/sql/" + relative);
  std::string text, line;
  while (std::getline(in, line)) {
    if (!line.starts_with("--")) text += line + "\n";
  }
  std::vector<std::string> statements;
  std::istringstream parts(text);
  std::string statement;
  while (std::getline(parts, statement, ';')) {
    if (statement.find_first_not_of(" \n") != std::string::npos) statements.push_back(statement);
  }
  return statements;
}

}  // namespace ao::test
