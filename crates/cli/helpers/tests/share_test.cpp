// The command line's network choices reach the next helper command.
#include "jvr_cli/helpers/share.hpp"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "jvr_cli/download/opts.hpp"
#include "jvr_tools/commands.hpp"

namespace jvr_cli {
namespace {

using jvr_engine::download::Proxy;
using jvr_engine::net::Route;

// The route through the loopback adapter, made by hand: the adapter list of a container may
// leave it out.
Route through_lo() {
  jvr_engine::net::Binding binding;
  binding.label = binding.name = "lo";
  binding.index = ::if_nametoindex("lo");
  binding.ipv4 = jvr_engine::net::Ipv4Addr::parse("127.0.0.1");
  return Route::Bound{std::make_shared<const jvr_engine::net::Binding>(binding)};
}

std::optional<std::string> variable(const jvr_tools::proc::Command& command,
                                    std::string_view name) {
  const auto found =
      std::ranges::find_if(command.env, [&](const auto& pair) { return pair.first == name; });
  if (found == command.env.end()) return std::nullopt;
  return found->second;
}

TEST(ShareWithHelpers, TheNextHelperCommandGoesTheCommandLinesWay) {
  // What the window's settings had published is gone once the command line shares its own.
  jvr_tools::proc::set_proxy(Proxy::Manual{"http://127.0.0.1:3128", std::nullopt, true, true});
  jvr_engine::download::Options options = opts(8);
  share_with_helpers(options);
  jvr_tools::proc::Command plain;
  auto args = jvr_tools::proc::through_adapter(plain, false, "https://a.org/v");
  ASSERT_TRUE(args.has_value()) << args.error().message();
  EXPECT_TRUE(args->empty());
  EXPECT_FALSE(variable(plain, "HTTPS_PROXY"));

  // Through an adapter the helper goes by the relay, whose password stays off its arguments.
  options.route = through_lo();
  share_with_helpers(options);
  jvr_tools::proc::Command bound;
  args = jvr_tools::proc::through_adapter(bound, false, "https://a.org/v");
  ASSERT_TRUE(args.has_value()) << args.error().message();
  const auto relay = variable(bound, "HTTPS_PROXY");
  ASSERT_TRUE(relay.has_value());
  EXPECT_TRUE(relay->starts_with("http://jvr:")) << *relay;
  EXPECT_EQ(std::ranges::find(*args, *relay), args->end());

  options.route = adapter_route("jvr-none9");
  share_with_helpers(options);
  jvr_tools::proc::Command missing;
  args = jvr_tools::proc::through_adapter(missing, false, "https://a.org/v");
  ASSERT_FALSE(args.has_value());
  EXPECT_EQ(args.error().message(), "the network adapter jvr-none9 is not connected");

  share_with_helpers(opts(8));
  jvr_tools::proc::Command again;
  EXPECT_TRUE(jvr_tools::proc::through_adapter(again, false, "https://a.org/v").has_value());
  EXPECT_FALSE(variable(again, "HTTPS_PROXY"));
}

}  // namespace
}  // namespace jvr_cli
