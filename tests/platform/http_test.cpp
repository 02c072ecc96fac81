#include "platform/http.hpp"

#include <chrono>
#include <cstdlib>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env.hpp"
#include "standin/http_server.hpp"

#include "../support/wait.hpp"

namespace orv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using standin::HttpServer;
using standin::Reply;
using standin::Request;

// A server that answers each path from a table; unknown paths get 404.
struct Site {
  // The handler keeps a pointer to this Site and reads routes_ through it, so a Site has to stay
  // where it was built; a moved or copied one would leave the server answering from the old
  // object.
  explicit Site(std::map<std::string, Reply> routes)
      : routes_(std::move(routes)), server([this](const Request& r) {
          // The key is the whole request target, query included: "/v1/x?q=1" is found only under
          // that exact text, not under "/v1/x".
          auto it = routes_.find(r.target);
          return it == routes_.end() ? Reply{404, {}, "missing"} : it->second;
        }) {}
  // The path is appended as it is, so it has to begin with its own slash.
  std::string url(const std::string& path) const { return server.base_url() + path; }
  // Keeps the order of the server's record, which lets the redirect tests compare it with the
  // expected chain of hops.
  std::vector<std::string> targets() const {
    std::vector<std::string> out;
    for (const Request& r : server.requests()) out.push_back(r.target);
    return out;
  }

  // Declared before the server so that it is built first and destroyed last: the handler reads
  // this table for as long as the server runs.
  std::map<std::string, Reply> routes_;
  HttpServer server;
};

// The location is sent unchanged, so a test can give a full URL, an absolute path or a relative
// one.
Reply redirect(int status, std::string location) { return Reply{status, {{"Location", std::move(location)}}, ""}; }

// Leaves the method and the body at their defaults, which makes it a plain GET without a body.
http::Request get(std::string url) {
  http::Request r;
  r.url = std::move(url);
  return r;
}

TEST(HttpClient, SendsTheRequestAsGivenAndReturnsTheAnswer) {
  Site site({{"/v1/x?q=1", Reply{201, {{"X-Reply", "yes"}}, "created"}}});
  ASSERT_TRUE(site.server.running());

  http::Request req;
  req.method = "PUT";
  req.url = site.url("/v1/x?q=1");
  // The lower-case "user-agent" must replace the client's default, and the header with an empty
  // value must still be sent rather than dropped.
  req.headers = {{"Accept", "application/json"}, {"user-agent", "custom/2"}, {"X-Empty", ""}};
  // Some HTTP libraries announce a body of a few kilobytes with "Expect: 100-continue" by
  // themselves; the last check of this test requires that none is added.
  req.body = std::string(3000, 'b');
  auto r = http::send(req);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, "created");
  // header() ignores case and gives a null pointer for a missing name, so this has to stop the
  // test before the pointer is followed.
  ASSERT_NE(r->header("x-REPLY"), nullptr);
  EXPECT_EQ(*r->header("x-reply"), "yes");
  EXPECT_EQ(r->url, req.url);

  const auto seen = site.server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "PUT");
  EXPECT_EQ(seen[0].target, "/v1/x?q=1");
  EXPECT_EQ(seen[0].body, *req.body);
  EXPECT_EQ(*seen[0].header("accept"), "application/json");
  EXPECT_EQ(*seen[0].header("user-agent"), "custom/2");
  ASSERT_TRUE(seen[0].has_header("x-empty"));
  EXPECT_EQ(*seen[0].header("x-empty"), "");
  // No content type or expectation that the caller did not ask for.
  EXPECT_FALSE(seen[0].has_header("content-type"));
  EXPECT_FALSE(seen[0].has_header("expect"));
}

TEST(HttpClient, GetSendsNoBodyAndTheDefaultUserAgent) {
  Site site({{"/", Reply{200, {}, ""}}});
  auto r = http::send(get(site.url("/")));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "");
  const auto seen = site.server.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(*seen[0].header("user-agent"), http::kDefaultUserAgent);
  EXPECT_FALSE(seen[0].has_header("content-type"));
  // Not even a length of 0 is sent when the request has no body.
  EXPECT_FALSE(seen[0].has_header("content-length"));
}

TEST(HttpClient, ErrorStatusesAreAnswersUnlessTheCallerRefusesThem) {
  Site site({{"/", Reply{500, {}, "broken"}}});
  auto answered = http::send(get(site.url("/")));
  ASSERT_TRUE(answered.ok()) << answered.error();
  EXPECT_EQ(answered->status, 500);
  EXPECT_EQ(answered->body, "broken");

  http::Options strict;
  strict.fail_on_error_status = true;
  auto failed = http::send(get(site.url("/")), strict);
  ASSERT_FALSE(failed.ok());
  EXPECT_THAT(failed.error(), HasSubstr("500"));
}

TEST(HttpClient, RefusesMalformedRequestsBeforeSending) {
  Site site({{"/", Reply{}}});
  // A line break in a value would start a second header on the wire; a name with a space and an
  // empty name are not valid header names.
  for (auto bad : {http::Header{"X-A", "1\r\nX-Injected: 2"}, http::Header{"Bad Name", "1"}, http::Header{"", "1"}}) {
    http::Request req = get(site.url("/"));
    req.headers.push_back(bad);
    EXPECT_FALSE(http::send(req).ok()) << bad.name;
  }
  http::Request req = get(site.url("/"));
  req.method = "GET /other HTTP/1.1\r\n";
  EXPECT_FALSE(http::send(req).ok());
  // Covers all four refused requests at once: a failure reported after sending would leave an
  // entry here.
  EXPECT_TRUE(site.server.requests().empty());
}

TEST(HttpClient, OnlyHttpAndHttpsAreSpoken) {
  auto r = http::send(get("file:///etc/hostname"));
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());

  // The scheme rule holds for redirect targets too, so a server's answer cannot turn a web request
  // into a read of a local file.
  Site site({{"/", redirect(302, "file:///etc/hostname")}});
  auto hop = http::send(get(site.url("/")));
  EXPECT_FALSE(hop.ok());
}

TEST(HttpClient, ConnectionRefusedIsAnError) {
  standin::RefusingPort port;
  ASSERT_NE(port.port(), 0);
  auto r = http::send(get(port.base_url() + "/"));
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().empty());
}

TEST(HttpClient, OverallTimeOutCoversASlowAnswer) {
  // An answer held back far longer than any run of this test: the client must hang up on it.
  Reply slow{200, {}, "late"};
  slow.delay = std::chrono::seconds(120);
  Site site({{"/", slow}});
  http::Options opt;
  opt.total_timeout = std::chrono::milliseconds(200);
  auto r = http::send(get(site.url("/")), opt);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("timed out"));
  // The server notices the closed connection some time after send has returned, so the count is
  // polled instead of read once.
  EXPECT_TRUE(testing::wait_until([&] { return site.server.hang_ups() == 1; })) << "the client never hung up";
}

TEST(HttpClient, BodyCapFailsPastTheLimitWithOrWithoutALength) {
  // With a length the excess can be known from the head; without one it shows only by counting the
  // bytes as they arrive. Both ways must give the same result.
  for (bool send_length : {true, false}) {
    SCOPED_TRACE(send_length ? "with Content-Length" : "until close");
    Reply exact{200, {}, std::string(1000, 'x')};
    Reply over{200, {}, std::string(1001, 'x')};
    Reply large{200, {}, std::string(3 << 20, 'x')};
    exact.send_length = over.send_length = large.send_length = send_length;
    Site site({{"/exact", exact}, {"/over", over}, {"/large", large}});
    http::Options opt;
    // The limit is inclusive: 1000 bytes pass, 1001 fail.
    opt.max_body = 1000;

    auto ok = http::send(get(site.url("/exact")), opt);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok->body.size(), 1000u);
    EXPECT_FALSE(ok->body_too_long);
    for (const char* path : {"/over", "/large"}) {
      auto r = http::send(get(site.url(path)), opt);
      ASSERT_FALSE(r.ok()) << path;
      EXPECT_EQ(r.error(), "the answer is longer than the limit of 1000 bytes");
    }

    // A caller that wants the status of an over-long answer still gets it, without the body.
    Reply error_page{400, {}, std::string(5000, 'e')};
    error_page.send_length = send_length;
    Site errors({{"/", error_page}});
    // The cap of 1000 still applies, so the 5000-byte page is too long; only the way this is
    // reported changes, from a failed result to an answer with body_too_long and read_error set.
    opt.answer_unread_body = true;
    auto kept = http::send(get(errors.url("/")), opt);
    ASSERT_TRUE(kept.ok()) << kept.error();
    EXPECT_EQ(kept->status, 400);
    EXPECT_TRUE(kept->body_too_long);
    EXPECT_EQ(kept->body, "");
    EXPECT_EQ(kept->read_error, "the answer is longer than the limit of 1000 bytes");
  }
}

TEST(HttpClient, AClientKeepsItsConnectionAndSendConnectsEachTime) {
  Reply closing{200, {}, "bye"};
  closing.close = true;
  Site site({{"/a", Reply{200, {}, "a"}}, {"/closing", closing}});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(http::send(get(site.url("/a"))).ok());
  // One connection for each call to http::send; the counts below build on these three.
  EXPECT_EQ(site.server.connections(), 3u);

  http::Client client;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.send(get(site.url("/a"))).ok());
  // Three requests through one Client add a single connection, 3 + 1 = 4.
  EXPECT_EQ(site.server.connections(), 4u);
  // A connection the server closed is not used again; the next request connects afresh.
  ASSERT_TRUE(client.send(get(site.url("/closing"))).ok());
  auto after = client.send(get(site.url("/a")));
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_EQ(after->body, "a");
  EXPECT_EQ(site.server.connections(), 5u);
  // A copy starts with no connection of its own.
  const http::Client copy = client;
  ASSERT_TRUE(copy.send(get(site.url("/a"))).ok());
  EXPECT_EQ(site.server.connections(), 6u);
  const auto seen = site.server.requests();
  // Three by http::send, three by the client, then "/closing", the request after it and the
  // copy's: 3 + 3 + 1 + 1 + 1 = 9. Index 3 is the client's first request and index 6 is
  // "/closing", which still went over the kept connection.
  ASSERT_EQ(seen.size(), 9u);
  EXPECT_EQ(seen[3].connection, seen[6].connection);
}

// Once the head has arrived, a body that does not come whole is the answer's own failure, for a
// caller that asks; nothing in time, or before the head, stays a failed request.
TEST(HttpClient, AnUnreadBodyIsAnAnswerWhenAsked) {
  // Promises 100 bytes but delivers 10, so the connection ends in the middle of the body.
  Reply cut{200, {{"Content-Length", "100"}}, "{\"partial\""};
  // Keeps the server from adding a length of its own beside the false one above.
  cut.send_length = false;
  Reply stalled{200, {}, std::string(64, 'x')};
  // A stall holds back the body after the head has gone out, while the delay below holds back the
  // whole answer. Both far exceed the 400 ms time-out.
  stalled.stall = std::chrono::seconds(20);
  Reply silent{200, {}, "late"};
  silent.delay = std::chrono::seconds(20);
  Site site({{"/cut", cut}, {"/stalled", stalled}, {"/silent", silent}});
  http::Options opt;
  opt.total_timeout = std::chrono::milliseconds(400);
  for (const char* path : {"/cut", "/stalled", "/silent"}) EXPECT_FALSE(http::send(get(site.url(path)), opt).ok()) << path;

  opt.answer_unread_body = true;
  auto short_body = http::send(get(site.url("/cut")), opt);
  ASSERT_TRUE(short_body.ok()) << short_body.error();
  EXPECT_EQ(short_body->status, 200);
  EXPECT_THAT(short_body->read_error, StartsWith("the answer was cut short ("));
  auto slow_body = http::send(get(site.url("/stalled")), opt);
  ASSERT_TRUE(slow_body.ok()) << slow_body.error();
  EXPECT_THAT(slow_body->read_error, StartsWith("the answer timed out while it was read ("));
  // No status has arrived when the time runs out, so there is no answer to hand over, even with
  // answer_unread_body set.
  auto no_head = http::send(get(site.url("/silent")), opt);
  ASSERT_FALSE(no_head.ok());
  EXPECT_THAT(no_head.error(), HasSubstr("timed out"));
  // An answer read whole says nothing.
  Site whole({{"/", Reply{200, {}, "{}"}}});
  auto fine = http::send(get(whole.url("/")), opt);
  ASSERT_TRUE(fine.ok()) << fine.error();
  EXPECT_EQ(fine->read_error, "");
}

TEST(HttpClient, FollowsRedirectsUpToTheLimit) {
  Site site({{"/a", redirect(301, "/b")},
             {"/b", redirect(302, "c")},  // relative to /b
             {"/c", redirect(307, "/d")},
             {"/d", Reply{200, {}, "done"}}});
  auto r = http::send(get(site.url("/a")));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->body, "done");
  // The answer carries the address of the last hop, not the one first asked for.
  EXPECT_EQ(r->url, site.url("/d"));
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/a", "/b", "/c", "/d"}));

  http::Options three;
  // The chain has exactly three redirects, so a limit of three passes and a limit of two fails.
  three.max_redirects = 3;
  EXPECT_TRUE(http::send(get(site.url("/a")), three).ok());
  http::Options two;
  two.max_redirects = 2;
  // Forgets the earlier runs, so that the list checked below holds only the hops of this one.
  site.server.clear_requests();
  auto too_many = http::send(get(site.url("/a")), two);
  ASSERT_FALSE(too_many.ok());
  EXPECT_THAT(too_many.error(), HasSubstr("redirect"));
  // "/c" is still fetched as the second hop; its own redirect would be the third, so "/d" is never
  // asked for.
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/a", "/b", "/c"}));
}

TEST(HttpClient, RedirectStatusesDecideWhetherTheBodyTravels) {
  struct Case {
    int status;
    std::string method;  // expected at the target
    bool body;
  };
  // After 301, 302 and 303 the POST becomes a GET without its body; 307 and 308 repeat the method
  // and the body unchanged.
  for (const Case& c : {Case{301, "GET", false}, Case{302, "GET", false}, Case{303, "GET", false},
                        Case{307, "POST", true}, Case{308, "POST", true}}) {
    SCOPED_TRACE(c.status);
    Site site({{"/from", redirect(c.status, "/to")}, {"/to", Reply{200, {}, "ok"}}});
    http::Request req;
    req.method = "POST";
    req.url = site.url("/from");
    req.headers = {{"Content-Type", "application/json"}};
    req.body = "{}";
    auto r = http::send(req);
    ASSERT_TRUE(r.ok()) << r.error();
    const auto seen = site.server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].method, c.method);
    EXPECT_EQ(seen[1].body, c.body ? "{}" : "");
    // The content type goes with the body, since a GET without one has nothing to describe.
    EXPECT_EQ(seen[1].has_header("content-type"), c.body);
  }
}

TEST(HttpClient, EachHopIsCheckedBeforeItIsFollowed) {
  Site site({{"/a", redirect(302, "/b")}, {"/b", redirect(302, "/c")}, {"/c", Reply{200, {}, "c"}}});
  std::vector<std::pair<std::string, std::string>> asked;
  http::Options opt;
  // Both addresses arrive as full URLs, although the Location headers hold only paths. A failure
  // returned here ends the request and becomes its error text.
  opt.allow_redirect = [&](std::string_view from, std::string_view to) -> Status {
    // Stored as strings, because the views need not outlive the call.
    asked.emplace_back(from, to);
    if (to.ends_with("/c")) return fail("hop to /c refused");
    return {};
  };
  auto r = http::send(get(site.url("/a")), opt);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "hop to /c refused");
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{site.url("/a"), site.url("/b")},
                                                                     {site.url("/b"), site.url("/c")}}));
  // The hop to "/c" was put to the callback but never requested, so the check comes before the
  // connection.
  EXPECT_EQ(site.targets(), (std::vector<std::string>{"/a", "/b"}));
}

TEST(HttpClient, AuthorizationStaysWithItsOrigin) {
  // A second server has an address of its own, which makes it another origin for the redirect from
  // "/away".
  Site other({{"/there", Reply{200, {}, "there"}}});
  Site site({{"/same", redirect(302, "/here")},
             {"/here", Reply{200, {}, "here"}},
             {"/away", redirect(302, other.url("/there"))}});
  http::Request same = get(site.url("/same"));
  same.headers = {{"Authorization", "Bearer t0k"}, {"X-Keep", "1"}};
  http::Request away = same;
  away.url = site.url("/away");

  ASSERT_TRUE(http::send(same).ok());
  ASSERT_TRUE(http::send(away).ok());
  http::Options always;
  always.redirect_auth = http::RedirectAuth::DropAlways;
  ASSERT_TRUE(http::send(same, always).ok());

  const auto seen = site.server.requests();
  // Two requests for "/same" and "/here", one for "/away", whose second hop went to the other
  // server, then two more with DropAlways.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(*seen[0].header("authorization"), "Bearer t0k");
  EXPECT_EQ(*seen[1].header("authorization"), "Bearer t0k");  // same origin
  EXPECT_EQ(*seen[2].header("authorization"), "Bearer t0k");  // the first hop always has it
  EXPECT_FALSE(seen[4].has_header("authorization"));          // same origin, but dropped always
  // Only the Authorization header is dropped; the caller's other headers go on with the redirect.
  EXPECT_TRUE(seen[4].has_header("x-keep"));
  const auto there = other.server.requests();
  ASSERT_EQ(there.size(), 1u);
  EXPECT_FALSE(there[0].has_header("authorization"));
  EXPECT_EQ(*there[0].header("x-keep"), "1");
}

// Proxy variables in the environment must not route a request anywhere else.
TEST(HttpClient, NeverUsesAProxy) {
  // Answers every request with a text of its own, so a request that took the wrong way shows in
  // the body as well as in this server's record.
  HttpServer proxy([](const Request&) { return Reply{200, {}, "from the proxy"}; });
  Site site({{"/direct", Reply{200, {}, "direct"}}});
  const char* vars[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                        "NO_PROXY"})
    saved.emplace_back(v, platform::get_env(v));
  for (const char* v : vars) platform::set_env(v, proxy.base_url());
  // An exemption left in the environment could keep the request off the proxy by itself, and the
  // test would pass without proving anything.
  platform::set_env("no_proxy", std::nullopt);
  platform::set_env("NO_PROXY", std::nullopt);
  auto r = http::send(get(site.url("/direct")));
  // Restored before the first ASSERT, which leaves the test on failure and would otherwise pass
  // the changed environment on to later tests. A variable that was not set before is saved as an
  // empty optional.
  for (const auto& [k, v] : saved) platform::set_env(k.c_str(), v);

  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->body, "direct");
  EXPECT_TRUE(proxy.requests().empty());
}

}  // namespace
}  // namespace orv
