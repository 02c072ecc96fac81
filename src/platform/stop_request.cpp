/*
 * Routes SIGTERM and SIGINT to one callback held in an atomic pointer, stored before the handlers
 * go in so that an early signal finds it.
 */
#include "platform/stop_request.hpp"

#include <signal.h>

#include <atomic>

namespace orv::platform {

namespace {

std::atomic<void (*)()> g_on_request{nullptr};

extern "C" void on_stop_signal(int) {
  if (auto* f = g_on_request.load()) f();
}

}  // namespace

void on_stop_request(void (*on_request)()) {
  g_on_request.store(on_request);
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

}  // namespace orv::platform
