/*
 * Maps run and step status strings to colour roles and display text, with no state of its own. The
 * tone functions match exact strings, and an unlisted status is dim.
 */
#include "screens/pipelines/run_status.hpp"

#include <fmt/format.h>

namespace orv {

StatusTone card_run_tone(std::string_view s) {
  if (s == "failed" || s == "rejected") return StatusTone::Failure;
  if (s == "success" || s == "succeeded") return StatusTone::Accent;
  if (s == "waiting_approval") return StatusTone::Warning;
  return StatusTone::Dim;
}

// The set differs from the card's: "cancelled" is a failure here and dim there, "rejected" the
// other way round.
StatusTone detail_run_tone(std::string_view s) {
  if (s == "failed" || s == "cancelled") return StatusTone::Failure;
  if (s == "succeeded") return StatusTone::Accent;
  if (s == "waiting_approval") return StatusTone::Warning;
  return StatusTone::Dim;
}

StatusTone run_step_tone(std::string_view s) {
  if (s == "failed" || s == "rejected") return StatusTone::Failure;
  if (s == "success") return StatusTone::Accent;
  if (s == "waiting" || s == "pending") return StatusTone::Warning;
  return StatusTone::Dim;
}

std::string run_status_text(std::string_view status) {
  std::string out(status);
  for (char& c : out) {
    if (c == '_') c = ' ';
  }
  return out;
}

// 3 gives "03", 12 gives "12" and 100 gives "100".
std::string step_position(std::size_t one_based) { return fmt::format("{:02}", one_based); }

}  // namespace orv
