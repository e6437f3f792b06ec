// The remote control's own routes behind its guard, as its listener serves them once the TLS is
// through: a client's bytes read as requests and answered until they end, with one device
// paired anew for each input (its token is in the dictionary) and no controller behind, so that
// every command is answered at once. The first byte sets how many bytes each read gives. The same
// bytes are also read as the plain-HTTP head the listener answers with a redirect.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include <asio.hpp>

#include "inner.hpp"
#include "jvr_fuzz/input.hpp"
#include "jvr_fuzz/input_stream.hpp"
#include "jvr_fuzz/serve.hpp"
#include "jvr_fuzz/temp_file.hpp"
#include "jvr_http/http.hpp"
#include "jvr_ipc/channel.hpp"
#include "listener.hpp"
#include "routes.hpp"

namespace {

// The paired device's token: 64 hex digits, as pairing hands them out.
constexpr std::string_view kToken =
    "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

std::string devices_json() {
  return R"([{"id":"a1b2c3d4","name":"Phone","added":1,"seen":1,"hash":")" +
         jvr_remote::devices::hash(kToken) + "\"}]";
}

// No controller reads the commands: each is answered "no-answer" at once.
jvr_ipc::Sink no_controller() {
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  return jvr_ipc::Sink(std::move(sender), {});
}

// The remote control as it starts with one device paired. Made again for each input: a
// mutated /api/forget removes the device, which would leave every later input at the guard.
struct Service {
  asio::io_context home;
  std::string devices = devices_json();
  jvr_fuzz::TempFile devices_file{
      "devices.json", reinterpret_cast<const std::uint8_t*>(devices.data()), devices.size()};

  std::shared_ptr<const jvr_http::Router> paired() {
    std::ofstream(devices_file.path(), std::ios::binary | std::ios::trunc) << devices;
    auto inner = std::make_shared<jvr_remote::Inner>(home.get_executor(), no_controller(),
                                                     devices_file.folder());
    inner->texts = [](std::string_view lang) {
      return jvr_remote::PageTexts{std::string(lang), {{"title", "Skerry"}}, false};
    };
    return jvr_remote::http::router(jvr_remote::http::State{{"skerry.test"}, inner, 0});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Service service;
  const std::string_view text = jvr_fuzz::text_of(data + 1, size - 1);
  (void)jvr_remote::tls::redirect_answer(
      text, [](std::string_view host) { return host == "127.0.0.1"; }, 8443);
  jvr_fuzz::InputStream stream(text, 1 + data[0] * 64u);
  jvr_fuzz::serve(stream, service.paired(),
                  jvr_http::Peer(asio::ip::make_address("192.168.1.20"), 40000));
  return 0;
}
