#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "common_utils/log/log.h"
#include "config/config.h"
#include "run/go_duration.h"

namespace ao {

namespace log = common_utils::log;

namespace {

Result<std::chrono::nanoseconds> stopTimeoutOf(const std::string& text) {
  if (text.empty()) return std::chrono::nanoseconds(std::chrono::minutes(5));
  Result<std::chrono::nanoseconds> timeout = parseGoDuration(text);
  if (!timeout.ok()) return Error{"Run.StopTimeout: " + timeout.error()};
  if (timeout->count() < 0) return Error{"Run.StopTimeout: must not be negative"};
  return timeout;
}

}  // namespace

std::chrono::nanoseconds runStopTimeout() { return *stopTimeoutOf(GF.Run.StopTimeout); }

void startConfig() {
  Status status = InitConfig();
  if (status) {
    if (Result<std::chrono::nanoseconds> timeout = stopTimeoutOf(GF.Run.StopTimeout); !timeout) {
      status = Error{timeout.error()};
    }
  }
  if (!status) {
    std::printf("InitConfig err %s\n", status.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }
}

void InitLog() {
  const auto started = std::chrono::steady_clock::now();
  // Every setting comes from the file, so a missing key replaces the library default with
  // its zero value (standard output, info, no compression, the writer's own size limit).
  Status status = log::InitLog({
      log::Path(GF.Log.LogPath),
      log::Level(GF.Log.LogLevel),
      log::Compress(GF.Log.Compress),
      log::MaxSize(GF.Log.MaxSize),
      log::MaxBackups(GF.Log.MaxBackups),
      log::MaxAge(GF.Log.MaxAge),
      log::Format(GF.Log.Format),
  });
  if (!status) {
    std::printf("InitLog failed: %s\n", status.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  log::Info("InitLog", log::Float("duration", took.count()));
}

}  // namespace ao
