#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common_utils/log/log.h"
#include "config/config.h"
#include "run/go_duration.h"

namespace ao {

namespace log = common_utils::log;

namespace {

// A duration setting of [Run]; `fallback` when it is empty.
Result<std::chrono::nanoseconds> durationOf(std::string_view key, const std::string& text,
                                            std::chrono::nanoseconds fallback) {
  if (text.empty()) return fallback;
  Result<std::chrono::nanoseconds> duration = parseGoDuration(text);
  if (!duration.ok()) return Error{"Run." + std::string(key) + ": " + duration.error()};
  if (duration->count() < 0) return Error{"Run." + std::string(key) + ": must not be negative"};
  return duration;
}

Result<std::chrono::nanoseconds> stopTimeoutOf(const std::string& text) {
  return durationOf("StopTimeout", text, std::chrono::minutes(5));
}

Result<std::chrono::nanoseconds> retryForOf(const std::string& text) {
  return durationOf("RetryFor", text, std::chrono::seconds(30));
}

}  // namespace

std::chrono::nanoseconds runStopTimeout() { return *stopTimeoutOf(GF.Run.StopTimeout); }

std::chrono::milliseconds runRetryFor() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(*retryForOf(GF.Run.RetryFor));
}

void startConfig() {
  Status status = InitConfig();
  if (status) {
    if (Result<std::chrono::nanoseconds> timeout = stopTimeoutOf(GF.Run.StopTimeout); !timeout) {
      status = Error{timeout.error()};
    } else if (Result<std::chrono::nanoseconds> retry = retryForOf(GF.Run.RetryFor); !retry) {
      status = Error{retry.error()};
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
