#include <asio/io_context.hpp>
#include <optional>

#include "hooks.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/clients/client_builder.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/prober.hpp"
#include "jvr_tools/streams.hpp"
#include "kiln_tasks/spawn.hpp"

namespace jvr_tools::servers {
namespace {

namespace http = jvr_engine::http;

// The main host of the video servers, for choosing the probe's proxy and route.
constexpr std::string_view kVideoBase = "https://redirector.googlevideo.com";
constexpr std::string_view kVideoSuffix = ".googlevideo.com";
constexpr auto kProbeLimit = std::chrono::seconds(8);

}  // namespace

std::string video_base() {
  return hooks::video_base().value_or(std::string(kVideoBase));
}

std::string video_suffix() {
  return hooks::video_suffix().value_or(std::string(kVideoSuffix));
}

struct Prober::Inner {
  asio::io_context context{1};
  std::shared_ptr<http::Client> client;

  ~Inner() {
    // The client's clean-up runs on its runtime, before the runtime goes.
    client.reset();
    context.restart();
    context.poll();
  }
};

Prober::Prober() : inner_(std::make_unique<Inner>()) {
  const auto route = proc::route().value_or(jvr_engine::net::Route{});
  auto config = jvr_engine::net::client_builder(jvr_engine::dns::DnsChoice{}, route, video_base());
  if (!config) return;
  config->connect_timeout = kProbeLimit;
  config->read_timeout = kProbeLimit;
  inner_->client =
      std::make_shared<http::Client>(inner_->context.get_executor(), std::move(*config));
}

Prober::~Prober() = default;

bool Prober::serves(std::string_view address,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
  if (!inner_->client) return false;
  std::string probe(address);
  probe += probe.find('?') != std::string::npos ? "&" : "?";
  probe += "range=0-1023";
  auto url = jvr_engine::url::Url::parse(probe);
  if (!url) return false;
  http::Request request;
  request.url = *url;
  for (const auto& [name, value] : headers) {
    // A header HTTP cannot carry makes the probe fail, as a request the client refused would.
    if (streams::header_map({{name, value}}).empty()) return false;
    request.headers.append(name, value);
  }
  std::optional<bool> answer;
  auto ask = [](std::shared_ptr<http::Client> client, http::Request request,
                std::optional<bool>& out) -> asio::awaitable<void> {
    auto sent =
        co_await jvr_engine::rt::with_timeout(client->send(std::move(request)), kProbeLimit);
    out = sent && *sent && (*sent)->status() >= 200 && (*sent)->status() <= 299;
  };
  // A probe that throws has failed, as one the server refused.
  auto failed = [&answer](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    answer = false;
  };
  kiln_tasks::spawn(inner_->context, "server probe",
                    ask(inner_->client, std::move(request), answer), std::move(failed));
  inner_->context.restart();
  // Only until the answer: the client's own timers outlive the request.
  while (!answer && inner_->context.run_one() > 0) {
  }
  return answer.value_or(false);
}

}  // namespace jvr_tools::servers
