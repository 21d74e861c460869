#include "app/startup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "common_utils/log/log.h"
#include "common_utils/log/rotating_file.h"
#include "config/config.h"
#include "config/config_file.h"
#include "run/go_duration.h"

namespace ao {

namespace log = common_utils::log;

namespace {

// The longest duration a [Run] key takes. Far beyond any sensible wait, yet small enough that
// every deadline made from one (steady_clock::now() + duration, in nanoseconds) stays centuries
// away from overflowing: "2562047h47m16s" would wrap to the past and end a wait at once.
constexpr std::chrono::hours kLongestDuration{1000};

// A duration setting of [Run]; `fallback` when it is empty.
Result<std::chrono::nanoseconds> durationOf(std::string_view key, const std::string& text,
                                            std::chrono::nanoseconds fallback) {
  if (text.empty()) return fallback;
  const std::string name = "Run." + std::string(key);
  Result<std::chrono::nanoseconds> duration = parseGoDuration(text);
  if (!duration.ok()) return Error{ErrorKind::kBadData, name + ": " + duration.error()};
  if (duration->count() < 0) return Error{ErrorKind::kBadData, name + ": must not be negative"};
  if (*duration > kLongestDuration) {
    return Error{ErrorKind::kBadData, name + ": \"" + text + "\" is longer than " +
                                          std::to_string(kLongestDuration.count()) + "h"};
  }
  return duration;
}

Result<std::chrono::nanoseconds> stopTimeoutOf(const std::string& text) {
  return durationOf("StopTimeout", text, std::chrono::minutes(5));
}

Result<std::chrono::nanoseconds> retryForOf(const std::string& text) {
  return durationOf("RetryFor", text, std::chrono::seconds(30));
}

Result<std::chrono::nanoseconds> sourceWaitOf(const std::string& text) {
  return durationOf("SourceWait", text, std::chrono::minutes(30));
}

// Run.LookupMemory in bytes: a number of bytes, KiB, MiB or GiB, at most 1024GiB; empty: 1GiB.
Result<int64_t> lookupMemoryOf(const std::string& text) {
  constexpr int64_t kMost = int64_t{1024} << 30;
  if (text.empty()) return int64_t{1} << 30;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string_view unit = std::string_view(text).substr(digits);
  int shift = -1;
  for (const auto& [name, bits] :
       {std::pair<std::string_view, int>{"", 0}, {"B", 0}, {"KiB", 10}, {"MiB", 20}, {"GiB", 30}}) {
    if (unit == name) shift = bits;
  }
  if (digits == 0 || digits > 13 || shift < 0 ||
      std::stoll(text.substr(0, digits)) > (kMost >> shift)) {
    return Error{ErrorKind::kBadData,
                 "Run.LookupMemory: \"" + text +
                     "\" is not a size such as \"1GiB\" or \"512MiB\" up to 1024GiB"};
  }
  return std::stoll(text.substr(0, digits)) << shift;
}

}  // namespace

int64_t runLookupMemory() { return *lookupMemoryOf(GF.Run.LookupMemory); }

std::chrono::nanoseconds runStopTimeout() { return *stopTimeoutOf(GF.Run.StopTimeout); }

std::chrono::nanoseconds runSourceWait() { return *sourceWaitOf(GF.Run.SourceWait); }

std::chrono::milliseconds runRetryFor() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(*retryForOf(GF.Run.RetryFor));
}

std::string startConfig(const std::string& path) {
  Result<std::string> read = path.empty() ? findConfigFile({}) : Result<std::string>(path);
  Status status = read ? InitConfig(*read) : Status(read.failure());
  if (status) {
    if (Result<std::chrono::nanoseconds> timeout = stopTimeoutOf(GF.Run.StopTimeout); !timeout) {
      status = timeout.failure();
    } else if (Result<std::chrono::nanoseconds> retry = retryForOf(GF.Run.RetryFor); !retry) {
      status = retry.failure();
    } else if (Result<int64_t> memory = lookupMemoryOf(GF.Run.LookupMemory); !memory) {
      status = memory.failure();
    } else if (Result<std::chrono::nanoseconds> wait = sourceWaitOf(GF.Run.SourceWait); !wait) {
      status = wait.failure();
    }
  }
  if (!status) {
    std::printf("InitConfig err %s\n", status.error().c_str());
    std::fflush(stdout);
    std::exit(1);
  }
  return *read;
}

bool logsToStdout() { return GF.Log.LogPath.empty() || GF.Log.LogPath == "-"; }

namespace {

[[noreturn]] void initLogFailed(const std::string& why) {
  std::printf("InitLog failed: %s\n", why.c_str());
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace

void InitLog() {
  const auto started = std::chrono::steady_clock::now();
  // The file is opened on the first line only; one that can never be opened would lose the
  // whole job log while the runs succeed, so it ends start-up here instead.
  if (!logsToStdout()) {
    if (Status usable = log::CheckLogFile(GF.Log.LogPath); !usable) initLogFailed(usable.error());
  }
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
  if (!status) initLogFailed(status.error());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  log::Info("InitLog", log::Float("duration", took.count()));
}

}  // namespace ao
