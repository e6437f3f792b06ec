#pragma once
// A stand-in for the five debrid services, written from their API as this program uses it:
// https on 127.0.0.1 (nginx with a certificate of its own test CA in front of a scripted
// server), every service's base a path below one address ("realdebrid/rest/1.0/",
// "realdebrid/oauth/v2/", "alldebrid/", "premiumize/api/", "torbox/v1/api/",
// "megadebrid/api.php"), answers scripted per route, and a log of every request.
//
// A script is a JSON object of routes. A route is "METHOD /path", or "METHOD /path?k=v&…",
// which takes only requests whose query holds those pairs; the most specific route wins.
// Its value is an answer or a list of answers, given in turn, the last one again and again.
// An answer: {"status": 200, "body": <JSON value, or a text sent as it is>, "headers": {…}}.
// A request no route takes gets 404.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace jvr_test {

// One request as the stand-in saw it.
struct DebridCall {
  std::string method;
  std::string path;   // "/torbox/v1/api/webdl/hosters"
  std::string query;  // without "?"
  std::string body;   // the form or JSON as sent
  std::string authorization;
  std::chrono::steady_clock::time_point at;
};

class DebridStandIn {
 public:
  // The scenario file holds one script; none: nothing is scripted yet.
  explicit DebridStandIn(const std::filesystem::path& scenario = {});
  ~DebridStandIn();
  DebridStandIn(const DebridStandIn&) = delete;
  DebridStandIn& operator=(const DebridStandIn&) = delete;

  // Whether the stand-in can run here (nginx is installed).
  static bool available();
  bool up() const;

  // Adds routes, replacing those of the same name (their turn starts again).
  void script(const nlohmann::json& routes);

  // "https://127.0.0.1:<port>/", the value for JVR_TEST_DEBRID_BASE.
  std::string base() const;
  // The CA certificate as a PEM file, for SSL_CERT_FILE.
  std::filesystem::path ca_file() const;
  // The CA certificate (DER), for a client's extra roots.
  std::vector<std::uint8_t> root_der() const;

  // Requests of a route ("METHOD /path", any query) are logged at once but answered only once
  // the route is let go (or the stand-in ends): a service that is slow to answer.
  void hold(const std::string& route);
  void let_go(const std::string& route);

  std::vector<DebridCall> calls() const;
  // True once at least count requests arrived within the limit.
  bool wait_for_calls(std::size_t count, std::chrono::milliseconds limit) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace jvr_test
