#pragma once
// SIGTERM, SIGINT and SIGHUP end the server cleanly: from the signal on no
// request line is taken; a call that has changed nothing yet ends at once and
// is not answered, one that has runs to its end and is answered; then the
// process ends by that very signal, so that its host sees it.

#include "util/status.h"

namespace vemba_connector {

/// Run in main before any other thread starts. Watches the three signals,
/// but one that the host left ignored, which stays ignored. The system's
/// text when they cannot be watched: they then end the server at once.
vemba_util::Status watch_stop_signals();

/// Once the loop has ended: when a signal asked for the stop, ends the
/// process by that signal at its default action; otherwise returns.
void end_as_asked();

}  // namespace vemba_connector
