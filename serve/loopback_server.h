#ifndef RACE_SERVE_LOOPBACK_SERVER_H_
#define RACE_SERVE_LOOPBACK_SERVER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest body a request may carry: an edited race file of many cars
// fits many times over.
inline constexpr std::size_t kMaxRequestBodyBytes = 1024 * 1024;
// Requests served at once; a connection beyond waits for a free one.
inline constexpr std::size_t kServeThreads = 4;
// Requests one connection may make before it is closed.
inline constexpr std::size_t kMaxRequestsPerConnection = 100;
// How long a connection may stay silent before it is closed, in s.
inline constexpr int kConnectionIdleSeconds = 5;
// Bits of the token that every request must carry.
inline constexpr std::size_t kTokenBits = 128;

// A request as the handlers see it, once it has passed every check.
struct ServeRequest {
  std::string body;
};

struct ServeResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
};

using ServeHandler = std::function<ServeResponse(const ServeRequest&)>;

// One address the server answers: its method ("GET" or "POST"), its path
// ("/api/race"), and what answers it. A POST changes something, so it must
// come from the server's own page.
struct ServeRoute {
  std::string method;
  std::string path;
  ServeHandler handler;
};

// What of a request the checks look at.
struct RequestFacts {
  std::string method;
  std::string host;  // the Host header, empty when absent
  std::optional<std::string> origin;
  std::string token;  // the "token" of the query, empty when absent
};

// Why a request is refused: the status and a sentence for the reader.
struct Refusal {
  int status = 403;
  std::string reason;
};

// A fresh token: kTokenBits from std::random_device, as lower-case hex.
std::string NewToken();

// The refusal of a request to the server on `port` holding `token`, or
// none when it may be served: the token must match; the Host must name the
// loopback address at that port, so that a page of another site whose name
// was made to point at this machine is refused; a request that changes
// something must come from the server's own page (its Origin).
std::optional<Refusal> RefusalOf(const RequestFacts& request, std::string_view token, int port);

// The address of the page to open, with the token.
std::string PageAddress(int port, std::string_view token);

// A web server on the loopback addresses alone (127.0.0.1, and ::1 where
// the machine has it), serving the routes and nothing else: no file is
// served from the disk. Every request passes RefusalOf first; a bad one
// gets a 4xx with its reason.
class LoopbackServer {
 public:
  // Binds nothing; Bind makes a server that listens.
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds the port (0: a free one); none, with the reason in `error`, when
  // it cannot be bound on 127.0.0.1.
  static std::unique_ptr<LoopbackServer> Bind(int port, std::string token,
                                              std::vector<ServeRoute> routes, std::string& error);
  int Port() const { return port_; }
  const std::string& Token() const { return token_; }
  // Serves until Stop, even one called before Run; returns when both
  // addresses have stopped.
  void Run();
  // From any thread, at any time, as often as wanted.
  void Stop();

 private:
  struct Listeners;

  std::unique_ptr<Listeners> listeners_;
  int port_ = 0;
  std::string token_;
};

#endif  // RACE_SERVE_LOOPBACK_SERVER_H_
