#pragma once
// What a statement met, told to its server's view; the log says when that changes the view.

#include <string_view>

#include "base/result.h"
#include "base/server_view.h"
#include "common_utils/log/log.h"

namespace ao {

// An answer of any kind reached the server; no answer (kUnreachable, kUnknownOutcome) did not.
// Whether none did.
inline bool noteServer(ServerView& server, const Status& outcome) {
  namespace log = common_utils::log;
  const bool unreachable = !outcome.ok() && (outcome.kind() == ErrorKind::kUnreachable ||
                                             outcome.kind() == ErrorKind::kUnknownOutcome);
  if (!unreachable) {
    if (server.reached()) log::Info("server back", log::String("server", server.name()));
  } else if (server.unreachable()) {
    log::Info("server considered down", log::String("server", server.name()),
              log::Error(outcome.error()),
              log::String("until", "a probe reaches it; statements to it fail at once"));
  }
  return unreachable;
}

// The failure of a statement that was not sent, its server being down.
inline Error serverDown(const ServerView& server) {
  return Error{ErrorKind::kUnreachable,
               server.name() + " is considered down: the statement was not sent"};
}

}  // namespace ao
