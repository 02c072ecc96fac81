#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

struct AppState;
struct Contract;
class Ui;

// The Project Contract screen.
void contract_screen(AppState& state, Ui& ui);

// The line under the decided-field bar, and whether it is the all-decided one.
struct DecidedLine {
  std::string_view text;
  bool complete = false;
};
DecidedLine decided_line(int decided_count);
// The id a newly recorded decision gets.
std::string decision_id(std::int64_t now_ms, std::size_t decisions_before);
// The action row's status text.
std::string contract_status_text(bool linked, std::uint64_t revision, const Contract& draft);
// Rules and questions side by side only above this screen width; field pairs only above this card width.
bool contract_cards_side_by_side(float available_width);
bool contract_fields_in_pairs(float content_width);

}  // namespace orv
