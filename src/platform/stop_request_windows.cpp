#include "platform/stop_request.hpp"

#include "platform/windows_common.hpp"

#include <atomic>

namespace orv::platform {

namespace {

std::atomic<void (*)()> g_on_request{nullptr};

BOOL WINAPI on_console_event(DWORD event) {
  auto* f = g_on_request.load();
  if (!f) return FALSE;
  f();
  // After a close, log-off or shut-down event the system ends the process once this returns:
  // the wait gives the window's loop the time to save. The process ending first ends the wait.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) ::Sleep(5000);
  return TRUE;
}

}  // namespace

void on_stop_request(void (*on_request)()) {
  g_on_request.store(on_request);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace orv::platform
