// Formats on video servers this computer cannot reach moved onto siblings that answer and
// serve them, with the checks passed in so that a caller chooses how hosts are asked.
#include <netdb.h>
#include <sys/socket.h>

#include <asio/io_context.hpp>
#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/prober.hpp"
#include "jvr_tools/servers.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::servers {
namespace {

using Json = nlohmann::json;
using jvr_engine::url::Url;

// Gives only addresses that parse and have a host; an opaque one or an empty host gives nullopt,
// so callers use host() without a check of their own.
std::optional<Url> absolute(std::string_view text) {
  auto url = Url::parse(text);
  if (!url || url->opaque() || url->host().empty()) return std::nullopt;
  return std::move(*url);
}

// The candidates' answers: at most kMostCandidates checked on at most kMostChecks threads; a
// candidate past the limit counts as down.
std::set<std::string> answering(const std::vector<std::string>& candidates,
                                const ServerCheck& check) {
  const std::size_t count = std::min(candidates.size(), kMostCandidates);
  // Set to its full length before the workers start and never resized, so each worker writes its
  // own elements without a lock. The elements are char because vector<bool> packs neighbours into
  // one byte, where such writes would race.
  std::vector<char> up(count, 0);
  std::atomic<std::size_t> next{0};
  {
    // A check that throws counts as down; a worker the system refuses leaves its share to the
    // others, and with none every candidate counts as down.
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < std::min(count, kMostChecks); ++t) {
      workers.push_back(kiln_tasks::start_thread("server check", jvr_crash::logs::log_fault, [&] {
        // The atomic increment hands each index to one worker, so a slow host holds up only the
        // worker that asks it while the others take the rest.
        for (std::size_t i = next++; i < count; i = next++) {
          try {
            up[i] = check(candidates[i]) ? 1 : 0;
          } catch (...) {
            up[i] = 0;
          }
        }
      }));
    }
  }
  // The block above has ended and joined its threads, so nothing writes to up any more when it is
  // read here.
  std::set<std::string> out;
  for (std::size_t i = 0; i < count; ++i)
    if (up[i]) out.insert(candidates[i]);
  return out;
}

// Tries one TCP connection to port 443 on an io_context of its own and blocks the calling thread
// until it ends. The coroutine writes to the local connected by reference, which holds because
// run() returns only when the coroutine is done.
bool connects(const jvr_engine::net::IpAddr& ip, const jvr_engine::net::Route& route) {
  asio::io_context context{1};
  bool connected = false;
  auto attempt = [](asio::ip::tcp::endpoint target, jvr_engine::net::Route route,
                    bool& out) -> asio::awaitable<void> {
    auto socket = co_await jvr_engine::rt::with_timeout(
        jvr_engine::net::tcp_connect(target, std::move(route)), std::chrono::seconds(2));
    // The outer result belongs to the two-second limit and the inner one to the connection; both
    // must hold a value.
    out = socket && *socket;
  };
  // An attempt that throws has not connected.
  kiln_tasks::spawn(
      context, "server connect",
      attempt(asio::ip::tcp::endpoint(jvr_engine::net::to_asio(ip), 443), route, connected),
      jvr_crash::logs::log_fault);
  context.run();
  return connected;
}

}  // namespace

// Names a format for people: format_id "137" with height 1080 gives "137 (1080p)", and "140" with
// no height and vcodec "none" gives "140 (audio)". A usable height wins over vcodec, and a missing
// or empty id becomes "?".
std::string describe(const Json& format) {
  if (!format.is_object()) return "?";
  std::string id = "?";
  if (const auto f = format.find("format_id");
      f != format.end() && f->is_string() && !f->get<std::string>().empty())
    id = f->get<std::string>();
  if (const auto h = format.find("height");
      h != format.end() && h->is_number_integer() && h->get<std::int64_t>() >= 0)
    return id + " (" + std::to_string(h->get<std::uint64_t>()) + "p)";
  if (const auto v = format.find("vcodec"); v != format.end() && v->is_string() && *v == "none")
    return id + " (audio)";
  return id;
}

// The format's http_headers whose values are strings, in order of name. A format that is no object
// or has no such member gives an empty map, not an error.
std::map<std::string, std::string> headers_of(const Json& format) {
  std::map<std::string, std::string> out;
  if (!format.is_object()) return out;
  const auto headers = format.find("http_headers");
  if (headers == format.end() || !headers->is_object()) return out;
  for (const auto& [name, value] : headers->items())
    if (value.is_string()) out.emplace(name, value.get<std::string>());
  return out;
}

// Builds sibling hosts by swapping the part between the first "---" and the next dot for each name
// in the address's mn list. Host "r4---sn-a.video.test" with mn "sn-a,sn-b" gives
// "r4---sn-b.video.test". The host's own name is left out, the list's order is kept, and a host of
// another shape or an address without mn gives nothing.
std::vector<std::string> alternatives(std::string_view host, std::string_view address) {
  std::vector<std::string> out;
  const auto dashes = host.find("---");
  if (dashes == std::string_view::npos) return out;
  const std::string_view prefix = host.substr(0, dashes);
  const std::string_view after = host.substr(dashes + 3);
  const auto dot = after.find('.');
  if (dot == std::string_view::npos) return out;
  const std::string_view server = after.substr(0, dot);
  const std::string_view rest = after.substr(dot + 1);
  const auto url = absolute(address);
  if (!url) return out;
  const auto mn = url->query_value("mn");
  if (!mn) return out;
  std::string_view list = *mn;
  while (true) {
    // With no comma left, substr(0, npos) takes the whole rest, so the last name is handled before
    // the loop breaks.
    const auto comma = list.find(',');
    const std::string_view piece = kiln_text::trim_unicode(list.substr(0, comma));
    if (!piece.empty() && piece != server)
      out.push_back(std::string(prefix) + "---" + std::string(piece) + "." + std::string(rest));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

// Resolves the host and tries its addresses in turn until one connects. Each attempt may use up
// its whole time limit, so a dead host with several addresses blocks its thread for the sum of
// them.
bool reachable(const std::string& host) {
  addrinfo hints{};
  // Without a socket type getaddrinfo may list an address once for each type. The family stays
  // zero, which asks for both IPv4 and IPv6.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), "443", &hints, &found) != 0) return false;
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> held(found, &::freeaddrinfo);
  const auto route = proc::route().value_or(jvr_engine::net::Route{});
  for (const addrinfo* at = found; at; at = at->ai_next) {
    asio::ip::tcp::endpoint endpoint;
    // The memcpy below writes into the endpoint's fixed storage, so an address longer than that is
    // passed over.
    if (at->ai_addrlen > endpoint.capacity()) continue;
    std::memcpy(endpoint.data(), at->ai_addr, at->ai_addrlen);
    endpoint.resize(at->ai_addrlen);
    if (endpoint.address().is_unspecified()) continue;
    if (connects(jvr_engine::net::from_asio(endpoint.address()), route)) return true;
  }
  return false;
}

// Walks arrays and objects to any depth and hands each string value to visit by reference, so
// visit may change it in place. Object keys are not visited.
void strings_mut(Json& value, const std::function<void(std::string&)>& visit) {
  if (value.is_string()) {
    visit(value.get_ref<std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (auto& element : value)
      strings_mut(element, visit);
  }
}

// Collects the video hosts named anywhere in info, asks which of them and their siblings answer,
// and then rewrites or removes the formats on hosts that are down. While no such host has an
// answering sibling, info stays as it came.
Rerouted reroute(Json& info, const ServerCheck& server, const FormatCheck& format) {
  const std::string suffix = video_suffix();
  std::map<std::string, std::string> seen;
  strings_mut(info, [&](std::string& text) {
    const auto url = absolute(text);
    if (!url || !url->host().ends_with(suffix) || !url->query_value("mn")) return;
    // The first address seen for a host stays, and its mn list alone decides which siblings of
    // that host are checked.
    seen.try_emplace(url->host(), text);
  });
  // The seen hosts first, so that the limit never leaves one of them unchecked.
  std::vector<std::string> candidates;
  // Keeps a host from being checked twice: a sibling may itself be a seen host, or be the sibling
  // of several.
  std::set<std::string> listed;
  for (const auto& [host, url] : seen)
    if (listed.insert(host).second) candidates.push_back(host);
  for (const auto& [host, url] : seen)
    for (auto& sibling : alternatives(host, url))
      if (listed.insert(sibling).second) candidates.push_back(std::move(sibling));
  const std::set<std::string> up = answering(candidates, server);

  std::set<std::string> moved;
  for (const auto& [host, url] : seen) {
    if (up.contains(host)) continue;
    const auto siblings = alternatives(host, url);
    // A host that is down with no sibling up is not moved, so its formats keep their addresses.
    if (std::ranges::any_of(siblings, [&](const std::string& s) { return up.contains(s); }))
      moved.insert(host);
  }
  if (moved.empty()) return {};
  const auto formats = info.is_object() ? info.find("formats") : info.end();
  if (!info.is_object() || formats == info.end() || !formats->is_array()) return {};

  // Formats whose protocol begins with "m3u8" go first and are not named in left_out. The
  // positions recorded below count the array after this step, so it must stay ahead of them.
  Json kept = Json::array();
  for (auto& f : *formats) {
    const auto protocol = f.is_object() ? f.find("protocol") : f.end();
    if (f.is_object() && protocol != f.end() && protocol->is_string() &&
        protocol->get<std::string>().starts_with("m3u8"))
      continue;
    kept.push_back(std::move(f));
  }
  *formats = std::move(kept);

  // The decision for one format on a moved host. An empty replacement means that no sibling serves
  // it and it is to be removed.
  struct Change {
    std::size_t position;
    std::string host;
    std::optional<std::string> replacement;
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < formats->size(); ++i) {
    const Json& f = (*formats)[i];
    const auto url_member = f.is_object() ? f.find("url") : f.end();
    if (!f.is_object() || url_member == f.end() || !url_member->is_string()) continue;
    const std::string text = url_member->get<std::string>();
    const auto url = absolute(text);
    if (!url || !moved.contains(url->host())) continue;
    const auto map = headers_of(f);
    const std::vector<std::pair<std::string, std::string>> headers(map.begin(), map.end());
    Change change{i, url->host(), std::nullopt};
    for (const auto& sibling : alternatives(url->host(), text)) {
      if (!up.contains(sibling)) continue;
      // The host is looked for right after "://", so the same name later in the address, as in a
      // query, is not taken for it. If it isn't there, no sibling can be tried and the format is
      // left out.
      const auto at = text.find("://" + url->host());
      if (at == std::string::npos) continue;
      std::string moved_text = text;
      moved_text.replace(at + 3, url->host().size(), sibling);
      if (!absolute(moved_text)) continue;
      // A sibling that answers need not hold this stream, so the changed address itself is asked
      // for, with the format's headers. The first sibling that serves it wins.
      if (format(moved_text, headers)) {
        change.replacement = sibling;
        break;
      }
    }
    changes.push_back(std::move(change));
  }

  Rerouted out;
  std::set<std::size_t> dropped;
  for (const auto& change : changes) {
    Json& f = (*formats)[change.position];
    if (change.replacement) {
      std::string& text = f["url"].get_ref<std::string&>();
      const std::string from = "://" + change.host + "/";
      if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), "://" + *change.replacement + "/");
      // Formats often share a host, so each pair of hosts is listed once.
      const std::pair pair{change.host, *change.replacement};
      if (std::ranges::find(out.moves, pair) == out.moves.end()) out.moves.push_back(pair);
    } else {
      out.left_out.push_back(describe(f));
      dropped.insert(change.position);
    }
  }
  // Removal waits until all changes are applied, because erasing earlier would shift the positions
  // still to come.
  if (!dropped.empty()) {
    Json left = Json::array();
    for (std::size_t i = 0; i < formats->size(); ++i)
      if (!dropped.contains(i)) left.push_back(std::move((*formats)[i]));
    *formats = std::move(left);
  }
  // In yt-dlp's output this member repeats the chosen formats with addresses of their own, which
  // were not rewritten above.
  info.erase("requested_formats");
  return out;
}

}  // namespace jvr_tools::servers

namespace jvr_tools::video {

// Runs reroute with real network checks; when not enabled, no host is asked and info is left
// alone. Hosts in unreachable count as down without a connection. The host check is called from
// several threads at once and only reads that set, while the prober is used on the calling thread
// alone.
servers::Rerouted moved(nlohmann::json& info, const std::set<std::string>& unreachable,
                        bool enabled) {
  if (!enabled) return {};
  servers::Prober prober;
  return servers::reroute(
      info,
      [&](const std::string& host) {
        return !unreachable.contains(host) && servers::reachable(host);
      },
      [&](const std::string& address,
          const std::vector<std::pair<std::string, std::string>>& headers) {
        return prober.serves(address, headers);
      });
}

}  // namespace jvr_tools::video
