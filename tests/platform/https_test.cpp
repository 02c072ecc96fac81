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
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? answer->body : std::string();
  }
};

class Https : public ::testing::Test {
 protected:
  void SetUp() override {
    auto found = Standin::from_env();
    if (!found) GTEST_SKIP() << "needs the TLS stand-in: run the program through tests/standin/tls_standin.py";
    standin = *found;
    root = standin.control("/root");
    ASSERT_THAT(root, StartsWith("-----BEGIN CERTIFICATE-----"));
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
  EXPECT_EQ(pem.find("-----BEGIN", pem.rfind("-----END CERTIFICATE-----")), std::string_view::npos);
}

// Each case sends a bearer token to a path of its own; a refused server must not have seen it.
TEST_F(Https, TheServerCertificateMustChainToTheRootsInUse) {
  struct Case {
    const char* what;
    bool other_name;     // the server's certificate names another host
    bool callers_roots;  // the test's root in place of the built-in list
    const char* path;
    const char* refusal;  // empty: the answer arrives
  } cases[] = {
      {"the caller's root", false, true, "/callers-root", ""},
      {"the built-in list, which lacks a self-made root", false, false, "/built-in",
       "the server's certificate does not chain to a trusted root"},
      {"a certificate for another name", true, true, "/other-name", "the server's certificate is for another name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    http::Request req;
    req.url = "https://localhost:" + (c.other_name ? standin.other_port : standin.port) + c.path;
    req.headers = {{"authorization", "Bearer not-for-strangers"}};
    http::Options options;
    if (c.callers_roots) options.ca_pem = root;
    auto r = http::send(req, options);
    const bool seen = standin.control("/requests").find(std::string("GET ") + c.path + " ") != std::string::npos;
    if (*c.refusal == '\0') {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->status, 200);
      EXPECT_EQ(r->body, "hello over tls");
      EXPECT_TRUE(seen);
    } else {
      ASSERT_FALSE(r.ok());
      EXPECT_THAT(r.error(), HasSubstr(c.refusal));
      EXPECT_FALSE(seen) << "the server read the request";
    }
  }
}

TEST_F(Https, RootsThatAreNotCertificatesAreRefused) {
  http::Request req;
  req.url = "https://localhost:" + standin.port + "/bad-roots";
  http::Options options;
  options.ca_pem = "not a certificate";
  auto r = http::send(req, options);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(standin.control("/requests").find("/bad-roots"), std::string::npos);
}

}  // namespace
}  // namespace orv
