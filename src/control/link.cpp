#include "control/link.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "core/text.hpp"
#include "control/control_file.hpp"
#include "control/settings.hpp"
#include "control/sync.hpp"
#include "control/window_state.hpp"
#include "core/unicode.hpp"
#include "platform/env.hpp"
#include "platform/file_lock.hpp"
#include "platform/files.hpp"
#include "platform/protect.hpp"

namespace orv {

namespace {

std::filesystem::path credentials_path(const std::filesystem::path& folder) { return folder / "credentials.json"; }

}  // namespace

namespace {

std::filesystem::path credentials_lock_path(const std::filesystem::path& folder) {
  return folder / "credentials.json.lock";
}

// A plain token (a file of an older version) is sealed, and the file rewritten whole as the
// owner's alone, unless it changed since it was read. One that cannot be sealed stays readable,
// but nobody else may read the file any more; the notice says so.
void seal_plain_token(const std::filesystem::path& folder, const std::string& read_text, const Credentials& cred,
                      std::vector<std::string>* notices) {
  const auto path = credentials_path(folder);
  auto sealed = platform::protect(cred.token);
  if (!sealed) {
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace, ec);
    if (notices) {
      notices->push_back(
          ec ? fmt::format("credentials.json holds the workspace token in the clear and it could not be sealed ({}), "
                           "nor could the file be made private ({})",
                           sealed.error(), ec.message())
             : fmt::format("credentials.json holds the workspace token in the clear and it could not be sealed ({}); "
                           "the file was made readable by its owner only",
                           sealed.error()));
    }
    return;
  }
  // A link made meanwhile wins: the file is rewritten only while it holds what was read. A busy
  // lock leaves the sealing to the next read.
  auto lock = platform::acquire_lock(credentials_lock_path(folder), {.max_wait = std::chrono::milliseconds(2'000)});
  if (!lock) return;
  auto now = platform::read_file(path);
  if (!now || *now != read_text) return;
  if (auto st = platform::atomic_replace(path, write_credentials_text(Credentials{std::move(*sealed), cred.base}), 0600);
      !st && notices) {
    notices->push_back(fmt::format(
        "credentials.json holds the workspace token in the clear and could not be rewritten sealed: {}", st.error()));
  }
}

// The cause of an unreadable link, then what the user can do about it.
std::string unreadable_text(std::string_view cause) {
  return fmt::format("{}: nothing is sent to the hosted workspace until you {}", cause, kLinkAgainText);
}

std::string unsealable_cause(const std::string& why) {
  std::string where;
  if (auto moved = platform::key_folder_setting()) {
    where = fmt::format("; its key is looked for under {}={}", moved->name, moved->value);
  }
  return fmt::format("credentials.json holds a workspace token this machine cannot unseal ({}{})", why, where);
}

}  // namespace

WorkspaceLink load_workspace_link(const std::filesystem::path& data_folder, std::vector<std::string>* notices) {
  std::string token;
  std::string stored_base;
  std::optional<std::string> unreadable;
  const auto path = credentials_path(data_folder);
  if (auto text = platform::read_file(path)) {
    if (auto cred = read_credentials_text(*text)) {
      if (platform::is_protected(cred->token)) {
        if (auto plain = platform::unprotect(cred->token)) {
          token = std::move(*plain);
        } else {
          unreadable = unreadable_text(unsealable_cause(plain.error()));
        }
      } else {
        if (!cred->token.empty()) seal_plain_token(data_folder, *text, *cred, notices);
        token = std::move(cred->token);  // written before tokens were protected
      }
      stored_base = std::move(cred->base);
    } else {
      unreadable =
          unreadable_text(fmt::format("credentials.json does not read as a workspace link ({})", cred.error()));
    }
  } else if (!platform::file_absent(path)) {
    // The reason of a file that is no regular file names the file already.
    const std::string& why = text.error();
    unreadable = unreadable_text(
        why.rfind("credentials.json", 0) == 0 ? why : fmt::format("credentials.json could not be read ({})", why));
  }
  std::string base;
  if (!stored_base.empty()) {
    base = is_blank(stored_base) ? std::string(kBuiltinWorkspaceBase) : stored_base;
  } else if (auto env = platform::get_env(kWorkspaceBaseVariable); env && !is_blank(*env)) {
    base = *env;
  } else {
    base = std::string(kBuiltinWorkspaceBase);
  }
  WorkspaceLink link = make_link(std::move(base), std::move(token));
  link.unreadable = std::move(unreadable);
  return link;
}

std::string unnamed_workspace_base() {
  if (auto env = platform::get_env(kWorkspaceBaseVariable)) {
    std::string_view url = unicode::trim(*env);
    while (!url.empty() && url.back() == '/') url.remove_suffix(1);
    if (workspace_url_allowed(url, /*exact_scheme=*/true)) return std::string(url);
  }
  return std::string(kBuiltinWorkspaceBase);
}

Status write_credentials(const std::filesystem::path& data_folder, std::string_view token, std::string_view base) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder, ec);  // a failure shows in the write below
  auto sealed = platform::protect(token);
  if (!sealed) return fail(fmt::format("The token was not saved: {}", sealed.error()));
  // Replaced whole, never written in place: a failed write keeps the old link, and a reader never
  // meets half a file. The new file is the owner's alone from its first byte. Under the lock, so
  // that a reader sealing an older file's token never puts it back over this one.
  auto lock = platform::acquire_lock(credentials_lock_path(data_folder));
  if (!lock) return fail(fmt::format("The token was not saved: {}", lock.error()));
  return platform::atomic_replace(credentials_path(data_folder),
                                  write_credentials_text(Credentials{std::move(*sealed), std::string(base)}), 0600);
}

Result<Me> link_workspace(WorkspaceLink& link, const std::filesystem::path& data_folder, std::string_view token_text,
                          std::string_view url_text) {
  const std::string token(unicode::trim(token_text));
  if (token.empty()) return fail("Paste the workspace token from the website first.");
  if (token_has_control(token)) return fail(std::string(kBadTokenText));
  std::string_view url = unicode::trim(url_text);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (!workspace_url_allowed(url, /*exact_scheme=*/true)) return fail(std::string(kHttpsOnlyText));

  std::string old_base = std::exchange(link.base, std::string(url));
  std::string old_token = std::exchange(link.token, token);
  auto restore = [&] {
    link.base = std::move(old_base);
    link.token = std::move(old_token);
  };

  auto answer = control_request(link, "GET", "/api/me");
  if (!answer) {
    restore();
    return std::move(answer).take_error();
  }
  auto me = read_me(*answer);
  if (!me) {
    restore();
    return fail(fmt::format("The workspace answered with an unexpected shape: {}", me.error()));
  }
  if (auto st = write_credentials(data_folder, token, url); !st) {
    restore();
    return std::move(st).take_error();
  }
  link.unreadable.reset();  // the file that could not be read is replaced
  return std::move(*me);
}

void unlink_workspace(ControlWindowState& state) {
  // A file that stays behind would link the next start again, so its failure is said; an
  // absent file is what unlinking wants anyway.
  // The errors of the link just ended belong to it: the form starts clean.
  state.link_error.reset();
  std::error_code ec;
  std::filesystem::remove(credentials_path(state.store.folder), ec);
  if (ec) state.link_error = fmt::format("could not remove credentials.json: {}", ec.message());
  state.link.token.clear();
  if (!ec) state.link.unreadable.reset();
  state.control.account.linked = false;
  state.control.account.tokenPreview.clear();
  set_control_notice(state, "workspace unlinked; local cache kept");
  save_control(state);
}

bool link_and_sync(ControlWindowState& state, std::string_view token, std::string_view url) {
  auto me = link_workspace(state.link, state.store.folder, token, url);
  if (!me) {
    state.link_error = me.error();
    return false;
  }
  apply_me_to_account(state.control, *me);
  Account& a = state.control.account;
  a.linked = true;
  a.base = state.link.base;
  a.tokenPreview = token_preview(state.link.token);
  state.link_error.reset();
  sync_control(state);
  if (state.control.account.projectId.empty()) set_control_notice(state, "workspace linked \u00b7 create or select a project");
  return true;
}

}  // namespace orv
