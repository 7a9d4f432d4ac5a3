/*
 * Entry point of the connector: it settles the inherited streams and signals, watches for stop
 * signals, and serves request lines from stdin to stdout. It exits 0 when serving succeeds, or
 * prints the error and exits 1.
 */
#include "util/heap.h"
#include "vemba_connector/protocol/inherited_signals.h"
#include "vemba_connector/protocol/inherited_streams.h"
#include "vemba_connector/protocol/protocol.h"
#include "vemba_connector/protocol/stop_signals.h"

#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  vemba_connector::hold_standard_streams();
  vemba_connector::reset_inherited_signals();
  // Before the reading thread starts, so that it blocks them too.
  if (const auto watched = vemba_connector::watch_stop_signals(); !watched)
    std::fprintf(stderr, "vemba_connector: %s\n", watched.error().c_str());
  vemba_util::keep_large_buffers();
  const auto served = vemba_connector::run_loop(STDIN_FILENO, STDOUT_FILENO, {argv, argv + argc});
  // This runs whether or not serving succeeded, before the result is checked.
  vemba_connector::end_as_asked();
  if (served) return 0;
  std::fprintf(stderr, "vemba_connector: %s\n", served.error().c_str());
  return 1;
}
