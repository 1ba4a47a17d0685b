#include "serve/loopback_server.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr int kPort = 8765;
const std::string kToken = "0123456789abcdef0123456789abcdef";

struct RefusalCase {
  const char* what;
  RequestFacts request;
  bool refused;
};

TEST(LoopbackServerTest, RefusesWhatDoesNotComeFromThePageWithTheToken) {
  const std::string own = "http://127.0.0.1:8765";
  const RefusalCase cases[] = {
      {"the page", {"GET", "127.0.0.1:8765", std::nullopt, kToken}, false},
      {"the page by its IPv6 name", {"GET", "[::1]:8765", std::nullopt, kToken}, false},
      {"a change from the page", {"POST", "localhost:8765", own, kToken}, false},
      {"no token", {"GET", "127.0.0.1:8765", std::nullopt, ""}, true},
      {"a token one letter off",
       {"GET", "127.0.0.1:8765", std::nullopt, kToken.substr(1) + "0"},
       true},
      {"the token and more", {"GET", "127.0.0.1:8765", std::nullopt, kToken + "0"}, true},
      {"a rebound name", {"GET", "evil.example:8765", std::nullopt, kToken}, true},
      {"another port", {"GET", "127.0.0.1:8766", std::nullopt, kToken}, true},
      {"no Host", {"GET", "", std::nullopt, kToken}, true},
      {"a change without Origin", {"POST", "127.0.0.1:8765", std::nullopt, kToken}, true},
      {"a change from another site",
       {"POST", "127.0.0.1:8765", "http://evil.example", kToken},
       true},
      {"a change from another port",
       {"POST", "127.0.0.1:8765", "http://127.0.0.1:9000", kToken},
       true},
      {"a change from a null origin", {"POST", "127.0.0.1:8765", "null", kToken}, true},
  };
  for (const RefusalCase& c : cases) {
    const std::optional<Refusal> refusal = RefusalOf(c.request, kToken, kPort);
    EXPECT_EQ(refusal.has_value(), c.refused) << c.what;
    if (refusal) {
      EXPECT_EQ(refusal->status, 403) << c.what;
      EXPECT_FALSE(refusal->reason.empty()) << c.what;
    }
  }
}

TEST(LoopbackServerTest, TokensAreLongHexAndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string token = NewToken();
    EXPECT_EQ(token.size() * 4, kTokenBits);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
