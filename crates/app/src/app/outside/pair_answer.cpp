// The answer to "pair": a new code, where the page is, and a QR code to get there.
#include "jvr_ipc/api.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/remote/remote.hpp"

#include "app/outside/error_line.hpp"

namespace skerrydownloadmanager::app {

std::string App::pair_answer(const std::optional<jvr_remote::Remote>& service) {
  std::vector<std::string> urls;
  if (service) urls = service->urls();
  if (!urls.empty()) {
    if (auto url = remote::public_url()) urls.insert(urls.begin(), *url);
  }
  if (urls.empty()) {
    return error_line("the remote control isn't listening (Options → Remote)", "remote-off");
  }
  return jvr_ipc::api::line(jvr_ipc::api::pair_answer(service->start_pairing(), std::move(urls)));
}

}  // namespace skerrydownloadmanager::app
