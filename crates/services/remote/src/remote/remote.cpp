#include "skerrydownloadmanager/remote/remote.hpp"

#include <cstdlib>
#include <mutex>

#include "jvr_platform/data_dir.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/remote/page_texts.hpp"

namespace skerrydownloadmanager::remote {
namespace {

// Set once at the start of a run, before the service reads it.
struct HostSlot {
  std::mutex lock;
  std::optional<std::string> text;
};

HostSlot& host_slot() {
  static HostSlot slot;
  return slot;
}

std::string host_text() {
  HostSlot& slot = host_slot();
  {
    std::lock_guard held(slot.lock);
    if (slot.text) return *slot.text;
  }
  const char* variable = std::getenv("JVR_REMOTE_HOSTS");
  return variable ? variable : "";
}

}  // namespace

void set_hosts(std::string_view text) {
  HostSlot& slot = host_slot();
  std::lock_guard held(slot.lock);
  if (!slot.text) slot.text = std::string(text);
}

std::vector<std::string> host_list(std::string_view text) {
  std::vector<std::string> names;
  while (true) {
    const auto comma = text.find(',');
    const auto piece = kiln_text::trim_ascii(text.substr(0, comma));
    if (!piece.empty()) names.push_back(kiln_text::ascii_lower(piece));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return names;
}

jvr_remote::Config config(const settings::Settings& settings) {
  return jvr_remote::Config{.on = settings.remote_on,
                            .port = settings.remote_port,
                            .listen = settings.remote_listen,
                            .hosts = host_list(host_text())};
}

std::optional<std::string> public_url() {
  const char* variable = std::getenv("JVR_REMOTE_URL");
  if (!variable) return std::nullopt;
  const std::string_view url = kiln_text::trim_ascii(variable);
  if (!url.starts_with("https://")) return std::nullopt;
  return std::string(url);
}

std::optional<jvr_remote::Remote> start(const settings::Settings& settings, jvr_ipc::Sink sink,
                                        std::shared_ptr<jvr_engine::rt::Runtime> runtime) {
  const auto data = jvr_platform::data_dir();
  if (!data) return std::nullopt;
  auto texts = [](std::string_view lang) { return page_texts(i18n::i18n(), i18n::lang(), lang); };
  auto service =
      jvr_remote::Remote::make(*data / "remote", std::move(sink), std::move(runtime), texts);
  service.apply(config(settings));
  return service;
}

}  // namespace skerrydownloadmanager::remote
