#include "config/config.h"

#include "config/config_file.h"

namespace ao {

GlobalConf GF;

Status InitConfig() {
  Result<GlobalConf> conf = loadConfig({});
  if (!conf) return Error{conf.error()};
  GF = std::move(conf).value();
  return Status();
}

}  // namespace ao
