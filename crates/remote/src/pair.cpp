// POST "/api/pair": a phone trades the code on offer for a device token.
#include <mutex>
#include <nlohmann/json.hpp>

#include "inner.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

struct PairBody {
  std::string code;
  std::string name;
};

// Passes json_body's refusal through and adds 422 for a value that is no object or has no readable
// "code"; "name" may be missing and is then empty. The reader gathers failures, so one ok() after
// both reads decides.
std::expected<PairBody, jvr_http::Response> pair_body(const jvr_http::Request& request) {
  auto value = json_body(request, kiln_json::Shape::only({{"code", {}}, {"name", {}}}));
  if (!value) return std::unexpected(std::move(value.error()));
  if (!value->is_object()) return std::unexpected(jvr_http::plain(422));
  kiln_json::ObjectReader reader(*value);
  PairBody body{reader.text("code"), reader.text_or("name", "")};
  if (!reader.ok()) return std::unexpected(jvr_http::plain(422));
  return body;
}

}  // namespace

asio::awaitable<jvr_http::Response> pair(const State& state, jvr_http::Request request,
                                         jvr_http::Peer peer) {
  // The body is read before the code is checked, so a malformed request spends none of the
  // address's attempts.
  const auto body = pair_body(request);
  if (!body) co_return body.error();
  const auto inner = state.inner.lock();
  if (!inner) co_return error(503, "stopped");
  const auto address = ip_of(peer.address());

  pairing::Outcome outcome;
  {
    // The lock covers the check alone. An accepted code is used up inside it, so two phones
    // sending the same code at once cannot both get past.
    std::lock_guard lock(inner->pairing_lock);
    outcome = inner->pairing.check(address, body->code, pairing::Clock::now());
  }
  auto& log = jvr_crash::logs::logger("jvr_remote");
  if (std::holds_alternative<pairing::outcome::TooSoon>(outcome)) {
    co_return error(429, "too-soon");
  }
  if (std::holds_alternative<pairing::outcome::NoCode>(outcome)) co_return error(410, "no-code");
  if (const auto* wrong = std::get_if<pairing::outcome::Wrong>(&outcome)) {
    log.info("remote control: a wrong pairing code ({})", address.to_string());
    nlohmann::ordered_json answer{
        {"code", "wrong-code"}, {"error", "wrong code"}, {"left", wrong->left}};
    co_return json(403, answer.dump());
  }

  devices::Added added;
  {
    // Taken after the pairing lock is released: this handler never holds both locks, so it sets no
    // order between them.
    std::lock_guard lock(inner->devices_lock);
    added = inner->devices.add(body->name, devices::now_seconds());
  }
  {
    std::lock_guard lock(inner->pairing_lock);
    inner->pairing.done(added.device.name);
  }
  log.info("remote control: {} paired ({})", added.device.name, address.to_string());
  if (inner->sink.wake) inner->sink.wake();
  // The phone gets its token here and sends it with later requests, where paired() looks it up.
  nlohmann::ordered_json answer{
      {"id", added.device.id}, {"name", added.device.name}, {"token", added.token}};
  co_return json(200, answer.dump());
}

}  // namespace jvr_remote::http
