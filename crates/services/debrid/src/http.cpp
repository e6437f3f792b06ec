/*
 * Awaits the client's creation and hands its result on unchanged, so a failure reaches the caller
 * as the error text.
 */
#include "skerrydownloadmanager/debrid/http.hpp"

#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::debrid {

asio::awaitable<std::expected<std::shared_ptr<jvr_debrid::Http>, std::string>> http() {
  co_return co_await jvr_debrid::Http::create(settings::own_net(),
                                              jvr_debrid::Services::defaults());
}

}  // namespace skerrydownloadmanager::debrid
