// A page's links from the browser in the real program under Xvfb: the parts come over the
// command channel, are joined, and the grabber looks the links up at the servers.
#include <gtest/gtest.h>

#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "program_fixture.hpp"

namespace {

using program_test::Json;
using program_test::ProgramTest;

class GrabberLinks : public ProgramTest {};

TEST_F(GrabberLinks, LinksInTwoPartsAreJoinedAndLookedUp) {
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = "data";
  server.on_file("/a.bin", file);
  server.on_file("/b.bin", file);
  start(Json{{"show_progress", false}, {"grabber_check", true}});
  const auto send = [&](std::string link, std::uint32_t index) {
    jvr_ipc::Command part;
    part.links = {std::move(link)};
    part.links_part = jvr_ipc::LinksPart{"p-1", index, 2};
    return jvr_ipc::send_at(data() / "ipc.json", part).has_value();
  };
  ASSERT_TRUE(send(server.url("/b.bin"), 1));
  ASSERT_TRUE(send(server.url("/a.bin"), 0));
  EXPECT_TRUE(log_has("browser integration: a page's 2 links came in 2 parts")) << log();
  const auto asked = [&](const std::string& path) {
    return jvr_test::until([&] {
      const auto seen = server.requests();
      return std::ranges::any_of(seen, [&](const auto& r) { return r.path() == path; });
    });
  };
  EXPECT_TRUE(asked("/a.bin"));
  EXPECT_TRUE(asked("/b.bin"));
  close();
}

}  // namespace
