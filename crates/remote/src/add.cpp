// "/api/list", "/api/add" and "/api/torrent": a paired phone sees and fills the list.
#include <algorithm>

#include "kiln_text/space.hpp"
#include "routes.hpp"

namespace jvr_remote::http {
namespace {

// In bytes, counted after trimming: 8192 pass, 8193 answer "bad-address".
constexpr std::size_t kMaxAddress = 8192;

// An empty text means the same as none.
std::optional<std::string> given(std::optional<std::string> text) {
  // Only a text of no length counts as none; a single space is kept as it is.
  if (text && text->empty()) return std::nullopt;
  return text;
}

// What both adds share: where the download goes and whether it starts.
jvr_ipc::Command adding(std::optional<std::string> category, std::optional<std::string> queue,
                        bool start) {
  // Each caller adds its own source to the result, `url` or `torrent_file`, before handing it to
  // `ask`.
  jvr_ipc::Command command;
  command.category = given(std::move(category));
  command.queue = given(std::move(queue));
  // The flag is the reverse of the phone's: a request that leaves out "start" arrives as false and
  // so becomes `later` = true.
  command.later = !start;
  command.silent = true;
  return command;
}

}  // namespace

// Nothing in the request besides its pairing is looked at; the controller's answer line becomes
// the response body.
asio::awaitable<jvr_http::Response> list(const State& state, jvr_http::Request request) {
  if (auto device = paired(state, request); !device) co_return std::move(device.error());
  jvr_ipc::Command command;
  command.query = "list";
  auto asking = ask(state, std::move(command));
  co_return co_await std::move(asking);
}

asio::awaitable<jvr_http::Response> add(const State& state, jvr_http::Request request) {
  if (auto device = paired(state, request); !device) co_return std::move(device.error());
  const auto value = json_body(
      request,
      kiln_json::Shape::only({{"url", {}}, {"category", {}}, {"queue", {}}, {"start", {}}}));
  if (!value) co_return value.error();
  if (!value->is_object()) co_return jvr_http::plain(422);
  kiln_json::ObjectReader reader(*value);
  const std::string url = reader.text("url");
  auto category = reader.opt_text("category");
  auto queue = reader.opt_text("queue");
  // Optional, unlike "start" in `queue`: when it is missing the download is added without being
  // started.
  const bool start = reader.boolean_or("start", false);
  if (!reader.ok()) co_return jvr_http::plain(422);

  // A view into `url`, which therefore has to live until the copy into the command below. Trimming
  // comes before the checks so that an address of nothing but spaces counts as empty.
  const std::string_view address = kiln_text::trim_unicode(url);
  if (address.empty() || address.size() > kMaxAddress) co_return error(400, "bad-address");
  jvr_ipc::Command command = adding(std::move(category), std::move(queue), start);
  command.url = std::string(address);
  auto asking = ask(state, std::move(command));
  co_return co_await std::move(asking);
}

// The body is the torrent file itself, so the category, queue and start choice travel in the query
// string instead of in JSON.
asio::awaitable<jvr_http::Response> torrent(const State& state, jvr_http::Request request) {
  if (auto device = paired(state, request); !device) co_return std::move(device.error());
  const auto query = query_pairs(request.query);
  if (!query) co_return jvr_http::plain(400);
  // Returns a copy, or none for a missing key. An empty value is passed on as it is, and `adding`
  // turns it into none.
  auto text = [&](std::string_view key) -> std::optional<std::string> {
    const auto it = query->find(key);
    if (it == query->end()) return std::nullopt;
    return it->second;
  };
  const auto start = text("start");
  // Just the two exact words are taken: "start=1" or "start=True" answers 400, while a missing key
  // is accepted.
  if (start && *start != "true" && *start != "false") co_return jvr_http::plain(400);

  // Only the opening of a bencoded dictionary is looked at: the torrent look-up reads the rest.
  if (request.body.empty() || request.body.front() != 'd') co_return error(400, "not-a-torrent");
  // Comparing an optional that holds nothing with "true" gives false, so a missing "start" adds
  // the torrent for later.
  jvr_ipc::Command command = adding(text("category"), text("queue"), start == "true");
  command.torrent_file.emplace(request.body.begin(), request.body.end());
  auto asking = ask(state, std::move(command));
  co_return co_await std::move(asking);
}

}  // namespace jvr_remote::http
