#include "shell/texts_arrived.hpp"

#include "control/records.hpp"
#include "shell/app_state.hpp"
#include "shell/fonts.hpp"
#include "store/workspace_json.hpp"

namespace orv {

std::string stored_texts(const AppState& state) {
  // The stored forms carry every text field (names, notes, runs, contract, pipelines) as
  // UTF-8 as it stands, so no field is missed when a record gains one.
  return write_workspace_json(state.workspace) + write_control_text(state.control);
}

void texts_arrived(const AppState& state, FontRegistry& fonts) { fonts.want(stored_texts(state)); }

}  // namespace orv
