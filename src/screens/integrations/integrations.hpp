#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/color.hpp"

namespace orv {

struct AppState;
struct CatalogIntegration;
struct Integration;
struct Palette;
class Ui;

// The Integrations screen.
void integrations_screen(AppState& state, Ui& ui);

// The card's status label and its colour, from the project's own record (none: not proposed).
struct StatusLabel {
  std::string_view text;
  Rgba color;
};
StatusLabel integration_status_label(const Integration* record, const Palette& palette);
// Distinct categories in byte order.
std::vector<std::string> integration_categories(const std::vector<CatalogIntegration>& entries);
// Cards per row at this available width.
int integration_columns(float available_width);
// The scope ids a Connect sends: the ticked ids that the entry requests, in tick order, each once.
// `complete` is false when a requested id is not ticked.
struct ConnectScopes {
  bool complete = false;
  std::vector<std::string> ids;
};
// The review card's buttons of one pass, acted on once the card is drawn ("Close" wins).
struct ReviewRequests {
  bool connect = false;
  bool disconnect = false;
  bool close = false;
};
void perform_review(AppState& state, const CatalogIntegration& entry, ReviewRequests requests);
ConnectScopes connect_scopes(const CatalogIntegration& entry, const std::vector<std::string>& ticked);

}  // namespace orv
