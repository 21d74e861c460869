#pragma once
// Decoding of the text of config.toml into the configuration record.

#include <string_view>

#include "base/result.h"
#include "config/config.h"

namespace ao {

// Decodes TOML text into a fresh GlobalConf. Sections and keys are matched to the fields
// without regard to case; keys the file leaves out stay zero; unknown sections and keys are
// ignored. Values are converted leniently (config/toml_decode.h). Errors, which name
// file_name and the line, section and key:
//   - text that is not valid TOML;
//   - a known section that is not a table ("Cron = 1", "[[Cron]]");
//   - a value that cannot be converted to its field's type;
//   - one section or key written twice in different case ([Cron] and [cron], or Spec and
//     spec in one table): TOML sees two names, we see one field, and no order between the
//     two would be obvious to the reader of the file.
Result<GlobalConf> decodeConfig(std::string_view toml_text, std::string_view file_name);

}  // namespace ao
