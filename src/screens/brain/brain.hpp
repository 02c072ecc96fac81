#pragma once
namespace orv {

struct AppState;
class Ui;

// The Brain screen: header, then the idea graph and the note editor side by side when the
// region is wider than 720 points, stacked otherwise.
void brain_page(AppState& state, Ui& ui);

// The row under the header: the graph column and, when wide, the editor column beside it.
void brain_layout(Ui& row, bool wide, AppState& state);
// The "notes" card: the note list, the editor fields, its buttons and the backlinks.
void note_editor(AppState& state, Ui& ui);
// The "idea graph" card at the given width; a node click opens its note in this pass.
void brain_graph_view(float column_width, AppState& state, Ui& ui);

}  // namespace orv
