#pragma once
// The link to a hosted workspace: credentials.json in the data folder, loading it, linking with
// a typed URL and token, and unlinking.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "control/client.hpp"
#include "control/records.hpp"

namespace orv {

struct ControlWindowState;

// What the user does about a link this machine cannot read.
inline constexpr std::string_view kLinkAgainText = "link the workspace again on this machine";

// Never fails. No readable file, or a token that cannot be unprotected: not linked; a file that
// exists but cannot be used sets `unreadable` (the file itself stays as it is). The base is
// the file's (a blank one gives the built-in address), else ORVELANT_CLOUD when not blank, else
// the built-in address. A token stored in the clear (by an older version) is sealed and the file
// rewritten, the owner's alone; when it cannot be sealed the file is made private and a notice
// says so (appended to `notices`, when given).
WorkspaceLink load_workspace_link(const std::filesystem::path& data_folder,
                                  std::vector<std::string>* notices = nullptr);

// The address a link uses when the user names none: ORVELANT_CLOUD when it is set and an address
// a link accepts (trailing slashes dropped), else the built-in one. The link form starts with it.
std::string unnamed_workspace_base();

// Checks the typed values, asks the account endpoint with them and, when it answers with an
// account, stores them. On any failure the link keeps its previous base and token.
Result<Me> link_workspace(WorkspaceLink& link, const std::filesystem::path& data_folder, std::string_view token,
                          std::string_view url);

// The token is stored protected, never in the clear; the file is readable by its owner only.
Status write_credentials(const std::filesystem::path& data_folder, std::string_view token, std::string_view base);

// Forgets the token here and on disk; the cache stays. An earlier link or sync failure in
// `link_error` goes with the link; a credentials.json that exists but cannot be removed sets
// `link_error`; the rest of the unlink still happens.
void unlink_workspace(ControlWindowState& state);

// The Workspace screen's Link action: link, then fill the account and sync. False with
// `link_error` set when the link failed.
bool link_and_sync(ControlWindowState& state, std::string_view token, std::string_view url);

}  // namespace orv
