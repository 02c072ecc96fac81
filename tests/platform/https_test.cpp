// The HTTP client over TLS, against the throwaway server of tests/standin/tls_standin.py, which
// starts this program and names its ports in the environment.
#include "platform/http.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/env.hpp"

namespace orv {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Exercises certificate checking over HTTPS against a local server with two TLS ports and a plain
// HTTP control port. The fixture reads the ports from the environment, then fetches the server's
// root certificate over the control port before each test body. A test sends to a TLS port with
// the roots it chooses, then asks the control port which requests the server read. That second
// look tells a refusal made before the request went out from one made after.
struct Standin {
  std::string port, other_port, control_port;

  static std::optional<Standin> from_env() {
    auto port = platform::get_env("ORV_TLS_PORT");
    auto other = platform::get_env("ORV_TLS_OTHER_PORT");
    auto control = platform::get_env("ORV_TLS_CONTROL_PORT");
    if (!port || !other || !control) return std::nullopt;
    return Standin{*port, *other, *control};
  }

  std::string control(const std::string& path) const {
    http::Request r;
    r.url = "http://127.0.0.1:" + control_port + path;
    auto answer = http::send(r);
    // A failed control call marks the test failed but still returns an empty string, so a lost
    // record can't pass quietly as "not seen".
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer->body : std::string();
  }
};

class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = Standin::from_env();
    // Skipping here returns from SetUp and keeps the test body from running, so no test uses empty
    // ports.
    if (!found) GTEST_SKIP() << "needs the TLS stand-in: run the program through tests/standin/tls_standin.py";
    standin = *found;
    root = standin.control("/root");
    ASSERT_THAT(root, StartsWith("-----BEGIN CERTIFICATE-----"));
  }
  Result<http::Response> send(const std::string& path, const std::string& port, const std::string& roots) {
    http::Request req;
    req.url = "https://localhost:" + port + path;
    req.headers = {{"authorization", "Bearer not-for-strangers"}};
    http::Options options;
    options.ca_pem = roots;
    return http::send(req, options);
  }
  bool seen(const std::string& path) const {
    // The trailing space ends the path: "/built-in" must not match a recorded "GET /built-in-text
    // ".
    return standin.control("/requests").find("GET " + path + " ") != std::string::npos;
  }

  Standin standin;
  std::string root;
};

TEST(BuiltInRoots, HoldThePublicAuthorities) {
  const std::string_view pem = http::builtin_roots();
  std::size_t count = 0;
  for (auto at = pem.find("-----BEGIN CERTIFICATE-----"); at != std::string_view::npos;
       at = pem.find("-----BEGIN CERTIFICATE-----", at + 1))
    ++count;
  EXPECT_GT(count, 100u);
  // No block may begin after the last end marker, which catches a list cut off inside its final
  // certificate.
  EXPECT_EQ(pem.find("-----BEGIN", pem.rfind("-----END CERTIFICATE-----")), std::string_view::npos);
}

// Every request carries a bearer token to a path of its own, so the server's record shows
// whether it read that request.
TEST_F(Https, AServerWithTheCallersRootAnswers) {
  auto r = send("/callers-root", standin.port, root);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "hello over tls");
  EXPECT_TRUE(seen("/callers-root"));
}

TEST_F(Https, TheBuiltInListDoesNotTrustASelfMadeRoot) {
  auto r = send("/built-in-text", standin.port, "");
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("the server's certificate does not chain to a trusted root"));
}

TEST_F(Https, ARefusedServerReadsNoRequest) {
  ASSERT_FALSE(send("/built-in", standin.port, "").ok());
  EXPECT_FALSE(seen("/built-in"));
}

TEST_F(Https, ACertificateForAnotherNameIsRefusedUnread) {
  // The root is the one that succeeds on the first port, so the name is what remains to refuse.
  auto r = send("/other-name", standin.other_port, root);
  ASSERT_FALSE(r.ok());
  EXPECT_THAT(r.error(), HasSubstr("the server's certificate is for another name"));
  EXPECT_FALSE(seen("/other-name"));
}

TEST_F(Https, RootsThatAreNotCertificatesAreRefused) {
  http::Request req;
  req.url = "https://localhost:" + standin.port + "/bad-roots";
  http::Options options;
  options.ca_pem = "not a certificate";
  auto r = http::send(req, options);
  EXPECT_FALSE(r.ok());
  // Matches the bare path, so a request by any method would count.
  EXPECT_EQ(standin.control("/requests").find("/bad-roots"), std::string::npos);
}

}  // namespace
}  // namespace orv
