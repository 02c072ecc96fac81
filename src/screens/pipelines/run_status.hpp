#pragma once
// How run and step statuses look: which colour role a status takes in each of the three places
// that show one, and the display texts.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// Drawn as: dim text, the accent, the warning amber, the failure red.
enum class StatusTone { Dim, Accent, Warning, Failure };

// The latest run on a pipeline card.
StatusTone card_run_tone(std::string_view status);
// The head row of the run detail.
StatusTone detail_run_tone(std::string_view status);
// A step row of the run detail.
StatusTone run_step_tone(std::string_view status);

// A run status as shown: every "_" a space. Step statuses are shown as stored.
std::string run_status_text(std::string_view status);
// A 1-based position, at least two digits.
std::string step_position(std::size_t one_based);

}  // namespace orv
