#include "serve/loopback_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace {

// The names the loopback address goes by in a Host header, at `port`.
std::array<std::string, 3> LoopbackHosts(int port) {
  std::array<std::string, 3> hosts{"127.0.0.1", "[::1]", "localhost"};
  for (std::string& host : hosts) {
    host += ':';
    host += std::to_string(port);
  }
  return hosts;
}

bool IsLoopbackHost(std::string_view host, int port) {
  for (const std::string& name : LoopbackHosts(port)) {
    if (host == name) return true;
  }
  return false;
}

// Compares the whole token whatever the first difference, so that the time
// of a refusal tells nothing of how much of a guess was right.
bool SameToken(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

RequestFacts FactsOf(const httplib::Request& request) {
  RequestFacts facts;
  facts.method = request.method;
  facts.host = request.get_header_value("Host");
  if (request.has_header("Origin")) facts.origin = request.get_header_value("Origin");
  facts.token = request.get_param_value("token");
  return facts;
}

void Answer(httplib::Response& response, int status, const std::string& reason) {
  response.status = status;
  response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

// Only this process may listen on the port: no SO_REUSEPORT, which would let
// another program share it and take its requests.
void OwnSocketOptions(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

std::string NewToken() {
  std::random_device device;
  std::string token;
  constexpr std::size_t kBitsPerDraw = 32;
  for (std::size_t bits = 0; bits < kTokenBits; bits += kBitsPerDraw) {
    std::array<char, 9> hex{};
    std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(device()));
    token += hex.data();
  }
  return token;
}

std::optional<Refusal> RefusalOf(const RequestFacts& request, std::string_view token, int port) {
  if (!SameToken(request.token, token)) {
    return Refusal{403, "the address lacks the token the server printed"};
  }
  if (!IsLoopbackHost(request.host, port)) {
    return Refusal{403, "the Host header must name this machine's loopback address and port"};
  }
  if (request.method != "GET" && request.method != "HEAD") {
    if (!request.origin) return Refusal{403, "a change must come from the designer's own page"};
    bool own = false;
    for (const std::string& host : LoopbackHosts(port))
      own = own || *request.origin == "http://" + host;
    if (!own) return Refusal{403, "a change must come from the designer's own page"};
  }
  return std::nullopt;
}

std::string PageAddress(int port, std::string_view token) {
  return "http://127.0.0.1:" + std::to_string(port) + "/?token=" + std::string(token);
}

// One server for each loopback address, on the same port.
struct LoopbackServer::Listeners {
  httplib::Server v4;
  httplib::Server v6;
  bool hasV6 = false;
  // Stop only asks; Run stops the listeners itself, once each has begun
  // to listen: the library forgets a stop that comes before.
  std::mutex mutex;
  std::condition_variable asked;
  bool stopAsked = false;
};

LoopbackServer::LoopbackServer() : listeners_(std::make_unique<Listeners>()) {}
LoopbackServer::~LoopbackServer() = default;

namespace {

void Configure(httplib::Server& server, const std::vector<ServeRoute>& routes,
               const std::string& token, const int& port) {
  // The library takes its queue of work as a new pointer that it owns.
  server.new_task_queue = [] { return new httplib::ThreadPool(kServeThreads); };
  server.set_socket_options(OwnSocketOptions);
  server.set_payload_max_length(kMaxRequestBodyBytes);
  server.set_keep_alive_max_count(kMaxRequestsPerConnection);
  server.set_read_timeout(kConnectionIdleSeconds, 0);
  server.set_write_timeout(kConnectionIdleSeconds, 0);
  server.set_pre_routing_handler(
      [&token, &port](const httplib::Request& request, httplib::Response& response) {
        if (const std::optional<Refusal> refusal = RefusalOf(FactsOf(request), token, port)) {
          Answer(response, refusal->status, refusal->reason);
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  for (const ServeRoute& route : routes) {
    const auto serve = [handler = route.handler](const httplib::Request& request,
                                                 httplib::Response& response) {
      const ServeResponse answer = handler(ServeRequest{request.body});
      response.status = answer.status;
      response.set_header("Cache-Control", "no-store");
      response.set_header("X-Content-Type-Options", "nosniff");
      // The token is in the page's address: no other page may frame it or
      // be told it.
      response.set_header("Referrer-Policy", "no-referrer");
      response.set_header("X-Frame-Options", "DENY");
      response.set_header("Content-Security-Policy", "frame-ancestors 'none'");
      response.set_content(answer.body, answer.contentType.c_str());
    };
    if (route.method == "POST") {
      server.Post(route.path, serve);
    } else {
      server.Get(route.path, serve);
    }
  }
  server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    switch (response.status) {
      case 404:
        Answer(response, 404, "no such page");
        break;
      case 413:
        Answer(response, 413, "the request is larger than the server takes");
        break;
      default:
        Answer(response, response.status, "the request cannot be served");
    }
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Answer(response, 500, "the request could not be answered");
      });
}

}  // namespace

std::unique_ptr<LoopbackServer> LoopbackServer::Bind(int port, std::string token,
                                                     std::vector<ServeRoute> routes,
                                                     std::string& error) {
  auto server = std::make_unique<LoopbackServer>();
  server->token_ = std::move(token);
  Listeners& l = *server->listeners_;
  Configure(l.v4, routes, server->token_, server->port_);
  Configure(l.v6, routes, server->token_, server->port_);
  if (port == 0) {
    server->port_ = l.v4.bind_to_any_port("127.0.0.1");
    if (server->port_ <= 0) {
      error = "cannot listen on 127.0.0.1";
      return nullptr;
    }
  } else if (l.v4.bind_to_port("127.0.0.1", port)) {
    server->port_ = port;
  } else {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + " (is it in use?)";
    return nullptr;
  }
  // A machine without IPv6 is served on 127.0.0.1 alone.
  l.hasV6 = l.v6.bind_to_port("::1", server->port_);
  return server;
}

namespace {

// One address listened on, on a thread of its own.
class Listening {
 public:
  explicit Listening(httplib::Server& server)
      : server_(server), thread_([this] {
          server_.listen_after_bind();
          done_ = true;
        }) {}
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;
  // Stops it once it listens (or has given up) and waits for its thread.
  ~Listening() {
    // The wait is as short as the library's start of listening.
    while (!server_.is_running() && !done_) std::this_thread::yield();
    server_.stop();
    thread_.join();
  }

 private:
  httplib::Server& server_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace

void LoopbackServer::Run() {
  Listeners& l = *listeners_;
  const Listening v4(l.v4);
  std::optional<Listening> v6;
  if (l.hasV6) v6.emplace(l.v6);
  std::unique_lock<std::mutex> lock(l.mutex);
  l.asked.wait(lock, [&l] { return l.stopAsked; });
}

void LoopbackServer::Stop() {
  {
    const std::lock_guard<std::mutex> lock(listeners_->mutex);
    listeners_->stopAsked = true;
  }
  listeners_->asked.notify_all();
}
