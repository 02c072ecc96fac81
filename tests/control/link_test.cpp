// Linking a hosted workspace, credentials.json, and unlinking.
#include "support/file_size_limit.hpp"
#include "control/link.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "control/control_file.hpp"
#include "control/settings.hpp"
#include "control/window_state.hpp"
#include "fixtures.hpp"
#include "platform/protect.hpp"
#include "standin/hosted_workspace.hpp"

namespace orv {
namespace {

// Follows a workspace link through its life: the typed token and address are checked, the hosted
// server is asked whose token it is, the token is sealed into credentials.json, and later loads
// unseal it or say why they cannot. A link attempt that fails at any tested step must leave both
// the link in memory and the stored one as they were. Each test has its own data folder, config
// folder and hosted server, so request counts and the sealing key do not carry over. Unlinking
// deletes the credentials but keeps the cached project data.
class LinkTest : public testing::ControlTest {
 protected:
  std::string credentials() const { return data_.read("credentials.json"); }
  // The mask keeps the permission bits and drops the file type. A failed stat is recorded as a
  // test failure and yields 0, since st starts zeroed; ASSERT cannot be used in a function that
  // returns a value.
  unsigned credentials_mode() const {
    struct stat st {};
    EXPECT_EQ(::stat((data() / "credentials.json").c_str(), &st), 0);
    return st.st_mode & 0777;
  }

  standin::HostedWorkspace hosted;
};

TEST_F(LinkTest, LinkStoresTheTokenProtectedAndLoadsItBack) {
  WorkspaceLink link = load_workspace_link(data());
  EXPECT_FALSE(link.linked());
  EXPECT_EQ(link.base, kBuiltinWorkspaceBase);

  // The spaces and line break around the token, and the spaces and trailing slashes of the
  // address, must be gone from what is kept: base comes out equal to base_url().
  auto me = link_workspace(link, data(), "  " + hosted.token() + "\n", "  " + hosted.base_url() + "///  ");
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(me->user.name, "Ada");
  EXPECT_EQ(link.base, hosted.base_url());
  EXPECT_EQ(link.token, hosted.token());

  const std::string file = credentials();
  EXPECT_EQ(file.find(hosted.token()), std::string::npos) << file;
  EXPECT_NE(file.find(std::string("\"token\": \"") + std::string(platform::kProtectedPrefix)), std::string::npos);
  EXPECT_NE(file.find("\",\n  \"base\": \"" + hosted.base_url() + "\"\n}"), std::string::npos) << file;
  EXPECT_EQ(credentials_mode(), 0600u);

  WorkspaceLink loaded = load_workspace_link(data());
  EXPECT_EQ(loaded.token, hosted.token());
  EXPECT_EQ(loaded.base, hosted.base_url());

  // One request for the whole test: linking asks once, and neither load contacts the server.
  ASSERT_EQ(hosted.requests().size(), 1u);
  EXPECT_EQ(hosted.requests()[0].target, "/api/me");
}

TEST_F(LinkTest, LinkOverALocalNameWithAPort) {
  WorkspaceLink link = load_workspace_link(data());
  // Cuts off the numeric host and keeps what follows it, such as :8080, so the same server is
  // reached by name. Plain http is accepted for this host, while the next test sees it refused for
  // example.com.
  const std::string local = "http://localhost" + hosted.base_url().substr(std::string("http://127.0.0.1").size());
  auto me = link_workspace(link, data(), hosted.token(), local);
  ASSERT_TRUE(me) << me.error();
  EXPECT_EQ(link.base, local);
}

TEST_F(LinkTest, TypedValuesAreCheckedBeforeAnythingIsSent) {
  // The odd addresses test which part is taken for the host: with localhost before the @,
  // localhost is only the user part and example.com is the host. A line break inside a token is
  // refused, though one at its end is trimmed when linking.
  struct {
    const char* token;
    std::string url;
    const char* error;
  } cases[] = {
      {"   ", hosted.base_url(), "Paste the workspace token from the website first."},
      {"tok\r\nX-Injected: 1", hosted.base_url(), kBadTokenText.data()},
      {"tok", "example.com", kHttpsOnlyText.data()},
      {"tok", "ftp://example.com", kHttpsOnlyText.data()},
      {"tok", "https://", kHttpsOnlyText.data()},
      {"tok", "HTTPS://example.com", kHttpsOnlyText.data()},
      {"tok", "http://example.com", kHttpsOnlyText.data()},
      {"tok", "http://localhost@example.com", kHttpsOnlyText.data()},
      {"tok", "http://example.com\\@localhost", kHttpsOnlyText.data()},
  };
  for (const auto& c : cases) {
    // The link starts out filled, so a refusal that cleared it or replaced half of it would show.
    WorkspaceLink link = make_link("https://before.example", "old-token");
    auto me = link_workspace(link, data(), c.token, c.url);
    ASSERT_FALSE(me) << c.url;
    EXPECT_EQ(me.error(), c.error) << c.url;
    EXPECT_EQ(link.base, "https://before.example");
    EXPECT_EQ(link.token, "old-token");
  }
  EXPECT_TRUE(hosted.requests().empty());
  EXPECT_FALSE(std::filesystem::exists(data() / "credentials.json"));
}

TEST_F(LinkTest, FailedLinkKeepsThePreviousLink) {
  ASSERT_TRUE(write_credentials(data(), "old-token", "https://before.example"));
  const std::string before = credentials();

  // Makes one attempt from a freshly loaded link and checks that memory and file are unchanged. An
  // attempt that went through returns "ok", which then fails the comparison with the expected
  // error.
  auto attempt = [&](const std::string& token) {
    WorkspaceLink link = load_workspace_link(data());
    auto me = link_workspace(link, data(), token, hosted.base_url());
    EXPECT_EQ(link.base, "https://before.example");
    EXPECT_EQ(link.token, "old-token");
    EXPECT_EQ(credentials(), before);
    return me ? std::string("ok") : me.error();
  };

  EXPECT_EQ(attempt("wrong-token"), "invalid token (401)");

  // Here the token is right and only the answer is wrong, so the reply must be parsed before
  // anything is stored.
  hosted.set_me(R"({"projects": null})");
  EXPECT_EQ(attempt(hosted.token()),
            "The workspace answered with an unexpected shape: invalid type: null, expected a sequence");

}

TEST_F(LinkTest, TokenThatCannotBeProtectedIsNotSaved) {
  // A regular file used as the config home: no key folder can be created beneath it, so sealing
  // fails, and the plain token must not be written in its place.
  config_.write("not-a-folder", "x");
  ::setenv("XDG_CONFIG_HOME", (config_.path() / "not-a-folder").c_str(), 1);  // no key can be kept
  WorkspaceLink link = make_link("https://before.example", "old-token");
  auto me = link_workspace(link, data(), hosted.token(), hosted.base_url());
  ASSERT_FALSE(me);
  EXPECT_EQ(me.error().rfind("The token was not saved: the token could not be protected: ", 0), 0u) << me.error();
  EXPECT_FALSE(std::filesystem::exists(data() / "credentials.json"));
  EXPECT_EQ(link.token, "old-token");
  EXPECT_EQ(link.base, "https://before.example");
}

TEST_F(LinkTest, FailedCredentialsWriteKeepsThePreviousLink) {
  // A file cannot replace a folder; error 21 is EISDIR on Linux. The link in memory must keep its
  // old values, so it may change only after the write has succeeded.
  std::filesystem::create_directory(data() / "credentials.json");
  WorkspaceLink link = make_link("https://before.example", "old-token");
  auto me = link_workspace(link, data(), hosted.token(), hosted.base_url());
  ASSERT_FALSE(me);
  EXPECT_NE(me.error().find("(os error 21)"), std::string::npos) << me.error();
  EXPECT_EQ(link.base, "https://before.example");
  EXPECT_EQ(link.token, "old-token");
}

// The link on disk survives a write that fails half way: the file is replaced whole or not at all.
TEST_F(LinkTest, AFailedWriteKeepsTheLinkOnDisk) {
  ASSERT_TRUE(write_credentials(data(), "old-token", "https://before.example"));
  const std::string before = credentials();
  {
    orv::testing::FileSizeLimit full_disk(64);
    EXPECT_FALSE(write_credentials(data(), "new-token", "https://after.example"));
  }
  EXPECT_EQ(credentials(), before);
  EXPECT_EQ(credentials_mode(), 0600u);
  // Equal bytes are not the whole check: the old token must still unseal, so the failed write must
  // not have changed the key either.
  const WorkspaceLink loaded = load_workspace_link(data());
  EXPECT_EQ(loaded.token, "old-token");
  EXPECT_EQ(loaded.base, "https://before.example");
  for (const auto& e : std::filesystem::directory_iterator(data())) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

// A non-empty base in the file comes first, then the environment variable, then the built-in base.
// Blanks are judged after that choice: a stored base of three spaces gives the built-in one even
// with the variable set, while an empty one gives way to the variable. A file that does not read
// counts as having no base, but one whose token merely fails to unseal keeps its own. Trailing
// slashes stay as stored.
TEST_F(LinkTest, LoadChoosesTokenAndBase) {
  struct {
    const char* file;  // nullptr: no file
    const char* env;   // nullptr: unset
    const char* token;
    std::string base;
    const char* unreadable = nullptr;  // how the cause begins; nullptr: no cause
  } cases[] = {
      {nullptr, nullptr, "", std::string(kBuiltinWorkspaceBase)},
      {nullptr, "https://env.example/", "", "https://env.example/"},
      {nullptr, "   ", "", std::string(kBuiltinWorkspaceBase)},
      {R"({"token": "legacy-plain", "base": "https://stored.example/"})", "https://env.example", "legacy-plain",
       "https://stored.example/"},
      {R"({"token": "legacy-plain", "base": ""})", "https://env.example", "legacy-plain", "https://env.example"},
      {R"({"token": "legacy-plain"})", nullptr, "legacy-plain", std::string(kBuiltinWorkspaceBase)},
      {R"({"token": "t", "base": "   "})", "https://env.example", "t", std::string(kBuiltinWorkspaceBase)},
      {R"(["t", "https://array.example"])", nullptr, "t", "https://array.example"},
      {R"({"token": null, "base": "https://stored.example"})", "https://env.example", "", "https://env.example",
       "credentials.json does not read as a workspace link ("},
      {R"({"token": "orv-sealed-v1:AAAA", "base": "https://stored.example"})", nullptr, "", "https://stored.example",
       "credentials.json holds a workspace token this machine cannot unseal (the protected value is damaged"},
      {"not json", nullptr, "", std::string(kBuiltinWorkspaceBase), "credentials.json does not read as a workspace link ("},
      {R"({"token": "", "base": "https://stored.example"})", nullptr, "", "https://stored.example"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(data() / "credentials.json");
    if (c.file) data_.write("credentials.json", c.file);
    if (c.env) ::setenv(kWorkspaceBaseVariable, c.env, 1);
    else ::unsetenv(kWorkspaceBaseVariable);
    WorkspaceLink link = load_workspace_link(data());
    EXPECT_EQ(link.token, c.token) << (c.file ? c.file : "(no file)");
    EXPECT_EQ(link.base, c.base) << (c.file ? c.file : "(no file)");
    if (c.unreadable) {
      ASSERT_TRUE(link.unreadable) << c.file;
      EXPECT_EQ(link.unreadable->rfind(c.unreadable, 0), 0u) << *link.unreadable;
    } else {
      // The streamed message is evaluated only when the check fails, that is when unreadable holds
      // a value to dereference.
      EXPECT_FALSE(link.unreadable) << *link.unreadable;
    }
  }
}

// A token an older version stored in the clear, in a file others may read: sealed and the file
// made the owner's at the first read; when no key can be kept it stays usable, the file is made
// private and the owner is told.
TEST_F(LinkTest, APlainTokenIsSealedAtRest) {
  const struct {
    const char* what;
    bool key_can_be_kept;
  } cases[] = {{"a key can be kept", true}, {"no key can be kept", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string plain = R"({"token": "legacy-plain", "base": "https://stored.example"})";
    data_.write("credentials.json", plain);
    // Opened to others on purpose, so that the 0600 expected below can only come from the load.
    ASSERT_EQ(::chmod((data() / "credentials.json").c_str(), 0644), 0);
    if (!c.key_can_be_kept) {
      config_.write("not-a-folder", "x");
      ::setenv("XDG_CONFIG_HOME", (config_.path() / "not-a-folder").c_str(), 1);
    }
    std::vector<std::string> notices;
    const WorkspaceLink link = load_workspace_link(data(), &notices);
    EXPECT_EQ(link.token, "legacy-plain");
    EXPECT_EQ(link.base, "https://stored.example");
    EXPECT_EQ(credentials_mode(), 0600u);
    // read_credentials_text gives the token as the file holds it, still sealed, whereas
    // load_workspace_link gives it in the clear; using both shows what is on disk.
    auto stored = read_credentials_text(credentials());
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(stored->base, "https://stored.example");
    if (c.key_can_be_kept) {
      // notices.front() runs only if the check fails, so it is not called on an empty list.
      EXPECT_TRUE(notices.empty()) << notices.front();
      EXPECT_TRUE(platform::is_protected(stored->token)) << stored->token;
      EXPECT_EQ(credentials().find("legacy-plain"), std::string::npos);
    } else {
      EXPECT_EQ(credentials(), plain);
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].rfind("credentials.json holds the workspace token in the clear and it could not be sealed (", 0),
                0u) << notices[0];
      EXPECT_NE(notices[0].find("the file was made readable by its owner only"), std::string::npos) << notices[0];
    }
    // Read again, it gives the same link.
    const WorkspaceLink again = load_workspace_link(data());
    EXPECT_EQ(again.token, "legacy-plain");
    EXPECT_EQ(again.base, "https://stored.example");
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(data() / "credentials.json.lock"));
}

// A link stored here that cannot be read is not taken for none: the cause is said with what to
// do, nothing is sent, the file stays, and linking again replaces it.
TEST_F(LinkTest, AnUnreadableLinkSaysWhyAndStaysUntilLinkedAgain) {
  const std::string again = ": nothing is sent to the hosted workspace until you link the workspace again on this machine";
  const std::string unseal = "credentials.json holds a workspace token this machine cannot unseal (";
  const struct {
    const char* what;
    std::function<void()> spoil;
    std::string cause;
  } cases[] = {
      {"the key is gone", [&] { std::filesystem::remove_all(key_folder()); },
       unseal + "the protection key is not available: "},
      {"another key", [&] {
         // As another user's or machine's: a key of its own, made by a seal under another folder.
         testing::TempFolder elsewhere;
         // Sealing any text creates token.key in the given folder. That gives a well-formed key
         // which did not seal the stored token.
         ASSERT_TRUE(platform::protect("x", elsewhere.path()));
         std::filesystem::copy_file(elsewhere.path() / "token.key", key_folder() / "token.key",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       unseal + "the protected value was made for another user or machine, or is damaged; its key is looked for under "
                "XDG_CONFIG_HOME="},
      {"a FIFO", [&] {
         std::filesystem::remove(data() / "credentials.json");
         // Opening a FIFO for reading normally waits for a writer, and none comes here; a load
         // that simply opened it would hang the test.
         ASSERT_EQ(::mkfifo((data() / "credentials.json").c_str(), 0600), 0);
       },
       "credentials.json is not a regular file"},
      {"a folder", [&] {
         std::filesystem::remove(data() / "credentials.json");
         std::filesystem::create_directory(data() / "credentials.json");
       },
       "credentials.json could not be read ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all also clears a FIFO or a folder left by the previous case. Dropping the key folder
    // makes the write below create a new key.
    std::filesystem::remove_all(data() / "credentials.json");
    std::filesystem::remove_all(key_folder());
    ASSERT_TRUE(write_credentials(data(), hosted.token(), hosted.base_url()));
    ASSERT_EQ(load_workspace_link(data()).token, hosted.token());
    c.spoil();
    const auto before = std::filesystem::status(data() / "credentials.json").type();
    // Only a regular file has text to compare, and reading the FIFO here would block. For the
    // other kinds the unchanged file type is the check.
    const std::string text = std::filesystem::is_regular_file(data() / "credentials.json") ? credentials() : "";

    WorkspaceLink link = load_workspace_link(data());
    EXPECT_FALSE(link.linked());
    ASSERT_TRUE(link.unreadable);
    EXPECT_EQ(link.unreadable->rfind(c.cause, 0), 0u) << *link.unreadable;
    // Tests that the cause ends with these words: if it were 200 characters long and the ending
    // 90, the last match would have to begin at 110.
    EXPECT_EQ(link.unreadable->size() - link.unreadable->rfind(again), again.size()) << *link.unreadable;
    EXPECT_EQ(std::filesystem::status(data() / "credentials.json").type(), before);
    if (!text.empty()) {
      EXPECT_EQ(credentials(), text);
    }

    // A folder stays in the way of any link; the rest is replaced by the next one.
    if (std::string(c.what) == "a folder") continue;
    // Linking again needs nothing from the link that could not be read; where the key was removed,
    // sealing makes a new one.
    auto me = link_workspace(link, data(), hosted.token(), hosted.base_url());
    ASSERT_TRUE(me) << me.error();
    EXPECT_FALSE(link.unreadable);
    const WorkspaceLink relinked = load_workspace_link(data());
    EXPECT_EQ(relinked.token, hosted.token());
    EXPECT_FALSE(relinked.unreadable);
  }
  EXPECT_EQ(hosted.requests().size(), 3u);  // the links again, and nothing else
}

TEST_F(LinkTest, UnlinkKeepsTheCache) {
  ControlWindowState state;
  state.store.folder = data();
  state.control = default_control();
  state.control.account = {true, "Ada", "ada@x", "team", "p1", "One", 4, 5, "tok-0123…", "https://x"};
  state.control.contract.summary = "kept";
  ASSERT_TRUE(write_credentials(data(), "tok", "https://x"));
  state.link = load_workspace_link(data());

  for (int i = 0; i < 2; ++i) {  // the second delete finds nothing and the unlink goes on
    // Cleared so that the notice checked below comes from this pass.
    state.control_notice.reset();
    state.link_error = "Could not read the project: timed out";  // an earlier sync's failure
    unlink_workspace(state);
    EXPECT_FALSE(state.link_error) << "the failure went with the link";
    EXPECT_FALSE(std::filesystem::exists(data() / "credentials.json"));
    EXPECT_EQ(state.link.token, "");
    // The address stays although the file that held it is gone, in the second pass as well.
    EXPECT_EQ(state.link.base, "https://x");
    EXPECT_EQ(state.control_notice, "workspace unlinked; local cache kept");
  }
  // Read back from disk: unlinking must save the record, with linked and the token preview cleared
  // while the project id and contract summary stay.
  LoadedControl saved = load_control(data());
  EXPECT_FALSE(saved.control.account.linked);
  EXPECT_EQ(saved.control.account.tokenPreview, "");
  EXPECT_EQ(saved.control.account.projectId, "p1");
  EXPECT_EQ(saved.control.contract.summary, "kept");
  EXPECT_TRUE(hosted.requests().empty());
}

}  // namespace
}  // namespace orv
