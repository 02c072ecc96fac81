// The text forms: control.json and credentials.json. Kept apart from the value readers so each
// translation unit instantiates one half of the record templates.
#include "control/records.hpp"

namespace orv {

Result<Control> read_control_text(std::string_view text) { return read_record_text<Control>(text); }

std::string write_control_text(const Control& control) { return write_record_text(control); }

Result<Credentials> read_credentials_text(std::string_view text) { return read_record_text<Credentials>(text); }

std::string write_credentials_text(const Credentials& credentials) { return write_record_text(credentials); }

}  // namespace orv
