// Placeholder until the real logger lands: writes "msg key=value" lines to stdout.
#include "common_utils/log/log.h"

#include <cstdio>
#include <mutex>

namespace common_utils::log {
namespace {
std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;
}  // namespace

logConfig defaultOption() { return {"", "debug", true, 20, 7, 7, "text"}; }
Option Path(std::string v) {
  return [v](logConfig& c) { c.LogPath = v; };
}
Option Level(std::string v) {
  return [v](logConfig& c) { c.LogLevel = v; };
}
Option Compress(bool v) {
  return [v](logConfig& c) { c.Compress = v; };
}
Option MaxSize(int64_t v) {
  return [v](logConfig& c) { c.MaxSize = v; };
}
Option MaxBackups(int64_t v) {
  return [v](logConfig& c) { c.MaxBackups = v; };
}
Option MaxAge(int64_t v) {
  return [v](logConfig& c) { c.MaxAge = v; };
}
Option Format(std::string v) {
  return [v](logConfig& c) { c.Format = v == "json" ? "json" : "text"; };
}
ao::Status InitLog(const std::vector<Option>&) { return {}; }

Field String(std::string key, std::string value) {
  return {std::move(key), Field::Kind::kString, std::move(value)};
}
Field Int(std::string key, int64_t value) { return {std::move(key), Field::Kind::kInt, "", value}; }
Field Float(std::string key, double value) {
  return {std::move(key), Field::Kind::kFloat, "", 0, value};
}
Field Error(std::string message) { return String("error", std::move(message)); }

void Write(const Message& message, std::initializer_list<Field> fields) {
  std::string line(message.text);
  for (const Field& f : fields) {
    line += "\t" + f.key + "=";
    if (f.kind == Field::Kind::kString) line += f.text;
    if (f.kind == Field::Kind::kInt) line += std::to_string(f.integer);
    if (f.kind == Field::Kind::kFloat) line += std::to_string(f.number);
  }
  line += "\n";
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    g_sink(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

void SetSinkForTest(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

}  // namespace common_utils::log
