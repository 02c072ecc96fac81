#pragma once

namespace orv::platform {

// Puts the calling thread below every normal thread of the system, so that long background work
// (the idea graph's layout) takes only the time the window and other programs leave. False when
// the system refused; the work then runs at normal priority.
bool lower_this_thread_priority();

}  // namespace orv::platform
