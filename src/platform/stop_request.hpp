#pragma once

namespace orv::platform {

// Calls `on_request` (which may only set an atomic flag) when the user or the system asks the
// program to end cleanly: SIGTERM and SIGINT where there are signals, the console's break, close,
// log-off and shut-down events where there are consoles.
void on_stop_request(void (*on_request)());

}  // namespace orv::platform
