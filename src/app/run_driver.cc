#include "app/run_driver.h"

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "common_utils/log/log.h"
#include "config/config.h"
#include "notify/announce.h"
#include "notify/webhook_body.h"
#include "run/run_state.h"

namespace ao {

namespace log = common_utils::log;

namespace {

// "YYYY-MM-DD hh:mm:ss" of now, in the process's local zone.
std::string localNowText() {
  // Not std::time(): it reads a coarse clock that can lag the tick that started the run.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The steps both programs share, up to the start of the run's tasks.
void beginRun(std::string_view startContent) {
  endTime = localNowText();
  announce(GF.Cron.Url, startContent);
  log::Info("配置取值时间范围为空", log::String("默认取值截止时间为：", endTime));
  createQueues();
}

}  // namespace

void dealDataForClickhouse(RunTicket run) {
  beginRun(kCkStartContent);
  run.finish();
}

void dealData(RunTicket run) {
  beginRun(kMysqlStartContent);
  run.finish();
}

}  // namespace ao
