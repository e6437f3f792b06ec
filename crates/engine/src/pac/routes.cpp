#include "jvr_engine/pac/routes.hpp"

#include <optional>
#include <utility>

#include "answer.hpp"
#include "cache.hpp"
#include "jvr_engine/pac/wire.hpp"
#include "jvr_engine/url/url.hpp"
#include "my_ip.hpp"
#include "runner.hpp"

namespace jvr_engine::pac {
namespace {

struct ScriptInput {
  std::string address;
  std::string host;
};

// What FindProxyForURL is called with. An https address loses its path and query: a script
// fetched from the network must not learn which files are fetched over a secure connection.
// No address carries its user name and password to the script.
ScriptInput script_input(std::string_view address) {
  const auto url = url::Url::parse(address);
  if (!url) return {std::string(address), {}};
  if (url->scheme() == "https") {
    const auto bare = url->without_credentials()
                          .with_path("/")
                          .with_query(std::nullopt)
                          .with_fragment(std::nullopt);
    return {bare.str(), url->host()};
  }
  if (!url->username().empty() || url->password()) {
    return {url->without_credentials().str(), url->host()};
  }
  return {std::string(address), url->host()};
}

}  // namespace

std::expected<std::vector<Route>, std::string> routes(std::string_view script,
                                                      std::string_view address) {
  ScriptInput input = script_input(address);
  const std::uint64_t hash = script_hash(script);
  if (auto kept = answer_cache().find(hash, input.address)) return std::move(*kept);

  const auto runner = find_runner();
  if (!runner) return std::unexpected("the PAC script runner cannot be found");
  wire::Request request{std::string(script), input.address, std::move(input.host), my_ip()};
  const auto answer = run_script(*runner, request);
  if (!answer) return std::unexpected(answer.error());

  std::vector<Route> found = parse_answer(*answer);
  if (found.empty()) found.emplace_back(Route::Direct{});
  answer_cache().store(hash, std::move(input.address), found);
  return found;
}

}  // namespace jvr_engine::pac
