/*
 * Tests the request checks both as a plain function over hand-built facts and through real HTTP on
 * a loopback port. The table test calls RefusalOf with a fixed token and port and opens no socket.
 * Tests that bind ask for port 0 and so get a free one. For the HTTP test a helper keeps Run on a
 * second thread while the client calls from the test's own, and it must ask for the stop before
 * joining, because Run returns only after Stop.
 */
#include "serve/loopback_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <set>
#include <thread>

namespace {

// Nothing listens here: the number only has to agree with the Host and Origin strings of the
// table.
constexpr int kPort = 8765;
const std::string kToken = "0123456789abcdef0123456789abcdef";

struct RefusalCase {
  const char* what;
  RequestFacts request;
  bool refused;
};

TEST(LoopbackServerTest, RefusesWhatDoesNotComeFromThePageWithTheToken) {
  const std::string own = "http://127.0.0.1:8765";
  // Each refused row breaks a single condition, so a wrong result points at one check. The shifted
  // token still has 32 characters and reaches the byte comparison, while the one with an added 0
  // has 33 and fails on length.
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
    // Four bits to a hex digit: 32 digits make 128. A draw printed without its leading zeros would
    // come out short here.
    EXPECT_EQ(token.size() * 4, kTokenBits);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
  }
  EXPECT_EQ(seen.size(), 20u);
}

// Ctrl-C may come before the server has begun to listen: a stop asked for
// then still ends the run, which would otherwise serve for ever.
TEST(LoopbackServerTest, AStopAskedBeforeItRunsEndsTheRun) {
  std::string error;
  const std::unique_ptr<LoopbackServer> server = LoopbackServer::Bind(0, kToken, {}, error);
  ASSERT_NE(server, nullptr) << error;
  // Stop leaves a flag that Run tests before it sleeps, so no second thread is needed to wake it.
  server->Stop();
  server->Run();
}

// The server on a free port, served on a thread of its own until the test
// ends.
class RunningServer {
 public:
  RunningServer() {
    std::vector<ServeRoute> routes{
        {"GET", "/hello",
         [](const ServeRequest&) {
           return ServeResponse{200, "text/plain", "hi"};
         }},
        {"POST", "/echo",
         [](const ServeRequest& r) {
           return ServeResponse{200, "text/plain", r.body};
         }},
    };
    std::string error;
    server_ = LoopbackServer::Bind(0, kToken, std::move(routes), error);
    // ASSERT_NE returns from its function and cannot be used in a constructor; after a failure no
    // thread starts and Port gives 0, which the test asserts on.
    EXPECT_NE(server_, nullptr) << error;
    if (server_) thread_ = std::thread([this] { server_->Run(); });
  }
  ~RunningServer() {
    if (server_) server_->Stop();
    // Joined here because destroying a joinable std::thread ends the program, and because the
    // thread still uses server_.
    if (thread_.joinable()) thread_.join();
  }
  int Port() const { return server_ ? server_->Port() : 0; }

 private:
  std::unique_ptr<LoopbackServer> server_;
  std::thread thread_;
};

TEST(LoopbackServerTest, ServesItsRoutesAndRefusesTheRestOverHttp) {
  RunningServer server;
  ASSERT_NE(server.Port(), 0);
  httplib::Client client("127.0.0.1", server.Port());
  const std::string own = "http://127.0.0.1:" + std::to_string(server.Port());
  const std::string token = "?token=" + kToken;
  struct Case {
    const char* what;
    std::string path;
    bool post;
    std::string body;
    httplib::Headers headers;
    int status;
  };
  // The token is checked before routing, so /hello without it gives 403 and only a request with it
  // can reach 404. The oversized body, one byte past the limit, carries the right token and Origin
  // so that its size alone decides.
  const Case cases[] = {
      {"a route", "/hello" + token, false, "", {}, 200},
      {"no token", "/hello", false, "", {}, 403},
      {"no such route", "/nothing" + token, false, "", {}, 404},
      {"a change from the page", "/echo" + token, true, "x", {{"Origin", own}}, 200},
      {"a change without Origin", "/echo" + token, true, "x", {}, 403},
      {"an oversized change",
       "/echo" + token,
       true,
       std::string(kMaxRequestBodyBytes + 1, 'x'),
       {{"Origin", own}},
       413},
  };
  for (const Case& c : cases) {
    const httplib::Result result =
        c.post ? client.Post(c.path.c_str(), c.headers, c.body, "text/plain")
               : client.Get(c.path.c_str(), c.headers);
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(result->status, c.status) << c.what;
    EXPECT_FALSE(result->body.empty()) << c.what;
  }
  // The connection and token are both right, so only the replaced Host header can cause the
  // refusal.
  httplib::Client foreign("127.0.0.1", server.Port());
  const httplib::Result rebound =
      foreign.Get(("/hello" + token).c_str(), {{"Host", "evil.example"}});
  ASSERT_TRUE(rebound);
  EXPECT_EQ(rebound->status, 403);
}

}  // namespace
