/*
 * Plays a web service from scripted answers. Nginx, where installed, takes TLS connections and
 * proxies them to an HttpServer in this process, whose requests all go to Impl::answer. That
 * method records the call, waits while its route is held, picks the best matching route and gives
 * that route's next answer. One mutex guards routes, calls and holds, and one condition variable
 * announces both new calls and released holds.
 */
#include "jvr_test/debrid_stand_in.hpp"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_text/base64.hpp"

namespace jvr_test {
namespace {

// Method and path must match exactly, and every pair listed must occur in the request; extra pairs
// in the request do no harm. The counter next moves on with each request the route answers.
struct Route {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> pairs;  // the query pairs it asks for
  std::vector<nlohmann::json> answers;
  std::size_t next = 0;
};

// Splits without decoding percent escapes. Empty pieces are dropped and a missing equals sign
// gives an empty value: "a=1&&b" becomes (a, 1) and (b, "").
std::vector<std::pair<std::string, std::string>> pairs_of(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  while (at <= query.size() && !query.empty()) {
    // For the last piece find gives npos, which min turns into the query's length; at then becomes
    // length + 1 and ends the loop.
    const auto end = std::min(query.find('&', at), query.size());
    const std::string pair = query.substr(at, end - at);
    const auto eq = pair.find('=');
    if (!pair.empty()) {
      out.emplace_back(pair.substr(0, eq),
                       eq == std::string::npos ? std::string() : pair.substr(eq + 1));
    }
    at = end + 1;
  }
  return out;
}

// "GET /a?x=1" becomes method GET, path /a and the pair (x, 1).
Route route_of(const std::string& name, const nlohmann::json& value) {
  Route r;
  const auto space = name.find(' ');
  if (space == std::string::npos) throw std::invalid_argument("a route needs a method: " + name);
  r.method = name.substr(0, space);
  std::string target = name.substr(space + 1);
  const auto q = target.find('?');
  r.path = target.substr(0, q);
  if (q != std::string::npos) r.pairs = pairs_of(target.substr(q + 1));
  // An array is a sequence of answers for successive requests, and any other value is a single
  // answer. An empty array is refused, because answer() relies on there being at least one.
  if (value.is_array()) {
    for (const auto& a : value)
      r.answers.push_back(a);
  } else {
    r.answers.push_back(value);
  }
  if (r.answers.empty()) throw std::invalid_argument("a route needs an answer: " + name);
  return r;
}

// The status defaults to 200. A string body goes out as it is, marked as HTML; any other body is
// serialised as JSON. The script's own headers are set last.
HttpResponse response_of(const nlohmann::json& answer) {
  HttpResponse out;
  out.status = answer.value("status", 200);
  const auto body = answer.find("body");
  if (body != answer.end() && body->is_string()) {
    out.body = body->get<std::string>();
    out.headers.set("Content-Type", "text/html");
  } else if (body != answer.end()) {
    out.body = body->dump();
    out.headers.set("Content-Type", "application/json");
  }
  if (const auto headers = answer.find("headers"); headers != answer.end()) {
    for (auto it = headers->begin(); it != headers->end(); ++it)
      out.headers.set(it.key(), it.value().get<std::string>());
  }
  return out;
}

}  // namespace

struct DebridStandIn::Impl {
  TempDir dir;
  std::unique_ptr<Nginx> nginx;
  mutable std::mutex lock;
  mutable std::condition_variable arrived;
  std::map<std::string, Route> routes;
  std::vector<DebridCall> calls;
  std::set<std::string> held;  // "METHOD /path"
  bool ending = false;
  // Last, so that it goes first: its connections may wait on the members above.
  HttpServer server;

  HttpResponse answer(const HttpRequest& request) {
    // The time is taken before the lock and before any hold, so it marks the arrival of the
    // request, not its answer.
    DebridCall call{request.method,
                    request.path(),
                    request.query(),
                    request.body,
                    request.headers.get("Authorization").value_or(""),
                    std::chrono::steady_clock::now()};
    const auto asked = pairs_of(call.query);
    std::unique_lock guard(lock);
    // Recorded before the hold below, so wait_for_calls can see a request that is still being
    // held.
    calls.push_back(call);
    arrived.notify_all();
    const std::string route = call.method + " " + call.path;
    // Waiting releases the lock, so a test can script new routes meanwhile; the route is chosen
    // after the release and sees them.
    arrived.wait(guard, [&] { return ending || !held.contains(route); });
    Route* best = nullptr;
    // The route with the most matching pairs wins: for /a?x=1&y=2, "GET /a?x=1" beats "GET /a".
    // Equal counts go to the first in the map's key order.
    for (auto& [name, r] : routes) {
      if (r.method != call.method || r.path != call.path) continue;
      const bool takes = std::all_of(r.pairs.begin(), r.pairs.end(), [&](const auto& p) {
        return std::find(asked.begin(), asked.end(), p) != asked.end();
      });
      if (takes && (best == nullptr || r.pairs.size() > best->pairs.size())) best = &r;
    }
    if (best == nullptr) {
      return HttpResponse::text(404, "no answer scripted for " + call.method + " " + call.path);
    }
    // The last answer repeats once the list is used up: with two answers, successive requests get
    // index 0, 1, 1 and so on.
    const nlohmann::json& a = best->answers[std::min(best->next, best->answers.size() - 1)];
    ++best->next;
    return response_of(a);
  }
};

DebridStandIn::DebridStandIn(const std::filesystem::path& scenario)
    : impl_(std::make_unique<Impl>()) {
  // The handler reaches impl_ through this, so the object has to stay at its address while the
  // server runs.
  impl_->server.on_prefix("/", [this](const HttpRequest& r) { return impl_->answer(r); });
  std::filesystem::create_directories(impl_->dir / "www");
  Nginx::Options options;
  options.root = impl_->dir / "www";
  options.tls = true;
  options.server_extra =
      "location / { proxy_pass http://127.0.0.1:" + std::to_string(impl_->server.port()) +
      "; proxy_http_version 1.1; proxy_set_header Connection \"\";"
      " proxy_buffering off; }";
  // Without nginx the inner server still runs, but base() and root_der() come back empty and no
  // certificate file is written.
  if (available()) {
    impl_->nginx = std::make_unique<Nginx>(options);
    const std::string base64 = kiln_text::base64_encode(impl_->nginx->root_der());
    // PEM is the base64 text of the DER bytes in lines of 64 characters: 100 characters make one
    // line of 64 and one of 36.
    std::string pem = "-----BEGIN CERTIFICATE-----\n";
    for (std::size_t at = 0; at < base64.size(); at += 64)
      pem += base64.substr(at, 64) + "\n";
    write_file(ca_file(), pem + "-----END CERTIFICATE-----\n");
  }
  if (!scenario.empty()) script(nlohmann::json::parse(read_file(scenario)));
}

// Lets held requests go before impl_ is destroyed; otherwise their handlers would go on waiting
// while the server is being taken down.
DebridStandIn::~DebridStandIn() {
  {
    std::lock_guard guard(impl_->lock);
    impl_->ending = true;
  }
  impl_->arrived.notify_all();
}

bool DebridStandIn::available() {
  return Nginx::installed();
}

bool DebridStandIn::up() const {
  return impl_->nginx && impl_->nginx->up();
}

// A route with the same key text is replaced and starts again at its first answer; other routes
// stay. If an entry is malformed the exception leaves the entries before it in force.
void DebridStandIn::script(const nlohmann::json& routes) {
  std::lock_guard guard(impl_->lock);
  for (auto it = routes.begin(); it != routes.end(); ++it)
    impl_->routes[it.key()] = route_of(it.key(), it.value());
}

std::string DebridStandIn::base() const {
  return impl_->nginx ? impl_->nginx->url("/") : std::string();
}

std::filesystem::path DebridStandIn::ca_file() const {
  return impl_->dir / "ca.pem";
}

std::vector<std::uint8_t> DebridStandIn::root_der() const {
  return impl_->nginx ? impl_->nginx->root_der() : std::vector<std::uint8_t>{};
}

// The text is compared with method and path alone, so a route given here with a query string would
// match no request.
void DebridStandIn::hold(const std::string& route) {
  std::lock_guard guard(impl_->lock);
  impl_->held.insert(route);
}

void DebridStandIn::let_go(const std::string& route) {
  {
    std::lock_guard guard(impl_->lock);
    impl_->held.erase(route);
  }
  impl_->arrived.notify_all();
}

std::vector<DebridCall> DebridStandIn::calls() const {
  std::lock_guard guard(impl_->lock);
  return impl_->calls;
}

// The count covers all calls since construction, held ones included.
bool DebridStandIn::wait_for_calls(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock guard(impl_->lock);
  return impl_->arrived.wait_for(guard, limit, [&] { return impl_->calls.size() >= count; });
}

}  // namespace jvr_test
