#include "shell/texts_arrived.hpp"

#include "control/records.hpp"
#include "shell/app_state.hpp"
#include "shell/fonts.hpp"
#include "store/workspace_json.hpp"

namespace orv {

void texts_arrived(const AppState& state, FontRegistry& fonts) {
  // The stored forms carry every text field (names, notes, runs, contract, pipelines) as
  // UTF-8 as it stands, so no field is missed when a record gains one.
  fonts.want(write_workspace_json(state.workspace));
  fonts.want(write_control_text(state.control));
}

}  // namespace orv
