// The hosted request: the address rule, the token check, path segments, headers and bodies, and
// how every answer becomes a value or one text.
#include "control/client.hpp"

#include <chrono>

#include <gtest/gtest.h>

#include "standin/hosted_workspace.hpp"

namespace orv {
namespace {

using standin::HostedWorkspace;

TEST(WorkspaceAddress, OnlyHttpsOrHttpToThisMachine) {
  struct {
    const char* url;
    bool any_case;  // the request rule
    bool exact;     // the rule for a typed URL
  } cases[] = {
      {"https://app.example.com", true, true},
      {"https://app.example.com:8443/base", true, true},
      {"http://localhost", true, true},
      {"http://localhost:8787/api", true, true},
      {"http://LocalHost:1", true, true},
      {"http://127.0.0.1:9000", true, true},
      {"http://[::1]:9000", true, true},
      {"http://user@127.0.0.1:9000", true, true},
      {"HTTPS://app.example.com", true, false},
      {"HTTP://localhost", true, false},
      {"http://example.com", false, false},
      {"http://127.0.0.2", false, false},
      {"http://localhost.example.com", false, false},
      {"http://localhost@example.com", false, false},
      {"http://a@example.com@127.0.0.1", false, false},
      {"http://example.com#@localhost", false, false},
      {"http://example.com\\@localhost", false, false},
      {"http://[::1].example.com", false, false},
      {"ftp://example.com", false, false},
      {"file:///etc/passwd", false, false},
      {"example.com", false, false},
      {"//example.com", false, false},
      {"https://", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    // Without the second argument the looser request rule applies.
    EXPECT_EQ(workspace_url_allowed(c.url), c.any_case) << c.url;
    EXPECT_EQ(workspace_url_allowed(c.url, true), c.exact) << c.url;
  }
}

// Unreserved characters stay and other bytes become %XX, so the two UTF-8 bytes of é give %C3%A9.
// An id of just "." or ".." is encoded although dots are unreserved, because it would otherwise be
// a step in the path. In "../admin" encoding the slash is enough. A percent sign is encoded too,
// so an id that is already encoded would be encoded twice.
TEST(WorkspaceAddress, IdsBecomeOnePathSegment) {
  struct {
    const char* id;
    const char* segment;
  } cases[] = {
      {"proj-1_a.b~c", "proj-1_a.b~c"},
      {"a/b", "a%2Fb"},
      {"../admin", "..%2Fadmin"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"x?y=1#z", "x%3Fy%3D1%23z"},
      {"two words", "two%20words"},
      {"caf\xC3\xA9", "caf%C3%A9"},
      {"100%", "100%25"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(path_segment(c.id), c.segment) << c.id;
}

class ClientTest : public ::testing::Test {
 protected:
  // Builds a new link on each call, and with it a new connection. A test that needs to reuse a
  // connection has to keep the link in a variable.
  WorkspaceLink link() const { return make_link(hosted.base_url(), hosted.token()); }
  // Puts either outcome into one string. The "value " prefix keeps a JSON value from being
  // mistaken for an error text.
  std::string outcome(const std::string& method, const std::string& path) {
    auto r = control_request(link(), method, path);
    return r ? "value " + json::compact(*r) : r.error();
  }

  HostedWorkspace hosted;
};

TEST_F(ClientTest, SendsTheFixedHeadersAndACompactBody) {
  auto me = control_request(link(), "GET", "/api/me");
  ASSERT_TRUE(me) << me.error();
  // The keys are given with name first and come out sorted in the body checked below.
  auto sent = control_request(link(), "POST", "/api/projects", json::Value{{"name", "N"}, {"description", ""}});
  ASSERT_TRUE(sent) << sent.error();

  auto log = hosted.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "GET");
  EXPECT_EQ(*log[0].header("accept"), "application/json");
  EXPECT_EQ(*log[0].header("authorization"), "Bearer " + hosted.token());
  EXPECT_EQ(*log[0].header("user-agent"), "Orvelant-desktop/0.1");
  EXPECT_FALSE(log[0].has_header("content-type"));
  EXPECT_EQ(log[0].body, "");
  EXPECT_EQ(log[1].method, "POST");
  EXPECT_EQ(*log[1].header("content-type"), "application/json");
  EXPECT_EQ(log[1].body, R"({"description":"","name":"N"})");
}

TEST_F(ClientTest, BaseIsJoinedWithoutItsTrailingSlashes) {
  // All the slashes at the end go, not just one. A path within the base, such as /tenant, is kept
  // in front of the request's path.
  auto r = control_request(make_link(hosted.base_url() + "///", hosted.token()), "GET", "/api/me");
  ASSERT_TRUE(r) << r.error();
  hosted.answer("GET", "/tenant/api/me", HostedWorkspace::json(200, "{}"));
  r = control_request(make_link(hosted.base_url() + "/tenant/", hosted.token()), "GET", "/api/me");
  ASSERT_TRUE(r) << r.error();
  auto log = hosted.requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].target, "/api/me");
  EXPECT_EQ(log[1].target, "/tenant/api/me");

  standin::RefusingPort closed;
  auto down = control_request(make_link(closed.base_url() + "///", "tok"), "GET", "/api/me");
  ASSERT_FALSE(down);
  // rfind from position 0 is a test for a prefix. The message repeats the base as it was given,
  // slashes included, and the system's reason after it varies.
  EXPECT_EQ(down.error().rfind("Could not reach " + closed.base_url() + "///: ", 0), 0u) << down.error();
}

TEST_F(ClientTest, RefusesBeforeSendingAnything) {
  // The token with a null byte is built with an explicit length, since a plain literal would end
  // at that byte and leave the valid "tok".
  struct {
    WorkspaceLink link;
    std::string_view error;
  } cases[] = {
      {make_link(hosted.base_url(), ""), kNotLinkedText},
      {make_link(hosted.base_url(), hosted.token() + "\r\nX-Evil: 1"), kBadTokenText},
      {make_link(hosted.base_url(), "tok\n"), kBadTokenText},
      {make_link(hosted.base_url(), std::string("tok\0x", 5)), kBadTokenText},
      {make_link("http://example.com", "tok"), kHttpsOnlyText},
      {make_link("HtTp://example.com", "tok"), kHttpsOnlyText},
      {make_link("ftp://127.0.0.1", "tok"), kHttpsOnlyText},
      {make_link("127.0.0.1", "tok"), kHttpsOnlyText},
  };
  for (const auto& c : cases) {
    auto r = control_request(c.link, "GET", "/api/me");
    ASSERT_FALSE(r) << c.link.base;
    EXPECT_EQ(r.error(), c.error) << c.link.base;
  }
  EXPECT_TRUE(hosted.requests().empty());
}

TEST_F(ClientTest, RedirectsAreCheckedAndNeverCarryTheToken) {
  auto redirect = [](std::string to) {
    standin::Reply r;
    r.status = 302;
    r.headers.push_back({"Location", std::move(to)});
    return r;
  };
  hosted.answer("GET", "/api/catalog", redirect("http://example.com/steal"));
  hosted.answer("GET", "/api/projects/p", redirect("ftp://127.0.0.1/x"));

  // A second server on a port of its own, so the redirect leaves the workspace's origin. Its log
  // shows which headers went along.
  standin::HttpServer open([](const standin::Request&) {
    standin::Reply r;
    r.body = R"({"hop":2})";
    return r;
  });
  hosted.answer("GET", "/api/projects/q", redirect(open.base_url() + "/next"));

  auto followed = control_request(link(), "GET", "/api/projects/q");
  ASSERT_TRUE(followed) << followed.error();
  EXPECT_EQ((*followed)["hop"], 2);
  ASSERT_EQ(open.requests().size(), 1u);
  EXPECT_FALSE(open.requests()[0].has_header("authorization"));
  EXPECT_EQ(*open.requests()[0].header("user-agent"), "Orvelant-desktop/0.1");

  // Both targets break the address rule, one by its host and the other by its scheme, and each
  // must end in an error instead of a second request.
  for (const char* path : {"/api/catalog", "/api/projects/p"}) {
    auto r = control_request(link(), "GET", path);
    ASSERT_FALSE(r) << path;
    EXPECT_NE(r.error().find("refused a redirect"), std::string::npos) << r.error();
  }
}

TEST_F(ClientTest, AnswersBecomeValuesOrTexts) {
  // For a success the body must be one whole JSON value; the last of two equal keys wins, and an
  // empty 204 is an error like an empty 200. For an error status the text is the "error" string if
  // there is one, else the trimmed body, else the status alone. With {"error": 5} the value is no
  // string, so the whole body is shown. Trimming removes the ideographic space at the end but
  // keeps the no-break space inside, and an invalid byte becomes U+FFFD.
  struct {
    int status;
    std::string body;
    std::string outcome;
  } cases[] = {
      {200, "null", "value null"},
      {200, " {\"a\": [1, 2.5], \"a\": {}} \n", "value {\"a\":{}}"},
      {200, "", "The workspace returned invalid JSON: EOF while parsing a value at line 1 column 0"},
      {204, "", "The workspace returned invalid JSON: EOF while parsing a value at line 1 column 0"},
      {200, "{} x", "The workspace returned invalid JSON: trailing characters at line 1 column 4"},
      {200, std::string(128, '[') + std::string(128, ']'),
       "The workspace returned invalid JSON: recursion limit exceeded at line 1 column 128"},
      {404, R"({"error": "project not found"})", "project not found (404)"},
      {500, R"({"error": ""})", "The workspace answered 500."},
      {502, " \n\t ", "The workspace answered 502."},
      {502, "", "The workspace answered 502."},
      {403, R"( {"error": 5} )", R"({"error": 5} (403))"},
      {503, "  Service\xC2\xA0Unavailable\xE3\x80\x80", "Service\xC2\xA0Unavailable (503)"},
      {400, "bad \xFF byte", "bad \xEF\xBF\xBD byte (400)"},
      {400, std::string(10 * 1024 * 1024 + 1, 'x'), "The workspace answered 400."},
  };
  for (const auto& c : cases) {
    hosted.answer("GET", "/api/me", HostedWorkspace::json(c.status, c.body));
    EXPECT_EQ(outcome("GET", "/api/me"), c.outcome) << c.status << " " << c.body.substr(0, 40);
  }
  // 127 levels are fine.
  hosted.answer("GET", "/api/me", HostedWorkspace::json(200, std::string(127, '[') + std::string(127, ']')));
  EXPECT_EQ(outcome("GET", "/api/me").substr(0, 6), "value ");
}

// "Could not reach" is for a workspace that gave no answer; an answer that arrived and could not
// be read says so, whatever stopped it.
TEST_F(ClientTest, AnAnswerThatArrivedIsNeverBlamedOnTheNetwork) {
  const auto reply = HostedWorkspace::json;
  standin::Reply cut_short = reply(200, R"({"user": {"sub")");
  cut_short.send_length = false;
  cut_short.headers.push_back({"Content-Length", "100"});
  // Copied after the false length has been added, so the error case is cut short in the same way.
  standin::Reply cut_error = cut_short;
  cut_error.status = 502;
  standin::Reply stalled = reply(200, R"({"user": {"sub": "u1"}})");
  // A stall holds back an answer that has already begun, while the delay below holds back its
  // head. Only the second counts as unreachable. Both last 20 seconds, far beyond the 400 ms
  // allowed in the loop.
  stalled.stall = std::chrono::seconds(20);
  standin::Reply silent = reply(200, "{}");
  silent.delay = std::chrono::seconds(20);
  // The two quotes bring this to 1,048,578 bytes, two more than the 1 MiB cap set below. The error
  // body is one byte over.
  standin::Reply huge = reply(200, "\"" + std::string(std::size_t{1} << 20, 'x') + "\"");
  standin::Reply huge_error = reply(500, std::string(std::size_t{1} << 20, 'x') + "x");

  const std::string invalid = "The workspace returned invalid JSON: ";
  const std::string unreachable = "Could not reach " + hosted.base_url() + ": ";
  struct {
    const char* name;
    standin::Reply reply;
    std::string starts;
  } cases[] = {
      {"cut short", cut_short, invalid + "the answer was cut short ("},
      {"stalled", stalled, invalid + "the answer timed out while it was read ("},
      {"past the cap", huge, "The workspace returned an answer longer than the limit of 1 MiB."},
      {"error cut short", cut_error, "The workspace answered 502."},
      {"error past the cap", huge_error, "The workspace answered 500."},
      {"no head in time", silent, unreachable},
  };
  for (const auto& c : cases) {
    hosted.answer("GET", "/api/me", c.reply);
    // The limits are changed on a link made for this case alone, so the large answer can be read
    // again under the default limits at the end.
    WorkspaceLink small = link();
    small.agent.options.max_body = std::size_t{1} << 20;
    small.agent.options.total_timeout = std::chrono::milliseconds(400);
    auto r = control_request(small, "GET", "/api/me");
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().rfind(c.starts, 0), 0u) << c.name << ": " << r.error();
  }
  // The shipped cap takes the large answer.
  hosted.answer("GET", "/api/me", huge);
  EXPECT_TRUE(control_request(link(), "GET", "/api/me"));
}

// The window's link keeps one connection for its requests; a link made for one call, as an MCP
// tool makes it, connects again.
TEST_F(ClientTest, OneLinkReusesItsConnection) {
  // Kept in a variable so that its connection outlives each request.
  const WorkspaceLink kept = link();
  for (const char* path : {"/api/me", "/api/catalog", "/api/me"}) ASSERT_TRUE(control_request(kept, "GET", path)) << path;
  EXPECT_EQ(hosted.connections(), 1u);
  for (const char* path : {"/api/me", "/api/catalog", "/api/me"}) ASSERT_TRUE(control_request(link(), "GET", path)) << path;
  // One connection for the kept link plus one for each of the three temporary links makes four.
  EXPECT_EQ(hosted.connections(), 4u);
  // An error answer leaves the connection to the next request as well.
  hosted.answer("GET", "/api/projects/none", HostedWorkspace::json(404, R"({"error": "no such project"})"));
  EXPECT_FALSE(control_request(kept, "GET", "/api/projects/none"));
  EXPECT_TRUE(control_request(kept, "GET", "/api/me"));
  // Still four, so the kept link went on using its first connection, even after the 404.
  EXPECT_EQ(hosted.connections(), 4u);
}

}  // namespace
}  // namespace orv
