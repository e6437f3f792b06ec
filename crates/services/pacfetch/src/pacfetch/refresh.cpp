#include "skerrydownloadmanager/pacfetch/refresh.hpp"

#include <string>
#include <utility>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/pacfetch/fetch.hpp"
#include "skerrydownloadmanager/pacfetch/table.hpp"

namespace skerrydownloadmanager::pacfetch {
namespace {

asio::awaitable<void> fetch_and_store(std::string address, jvr_engine::net::Route route) {
  auto script = co_await fetch_script(address, std::move(route));
  if (script) store(address, std::move(*script));
}

}  // namespace

void refresh(std::string_view address, jvr_engine::net::Route route,
             jvr_engine::rt::Runtime& runtime) {
  const std::string_view trimmed = kiln_text::trim_ascii(address);
  if (trimmed.empty()) return;
  // A fetch that throws is a failed fetch: the stored script stays.
  kiln_tasks::spawn(asio::make_strand(runtime.context()), "pac fetch",
                    fetch_and_store(std::string(trimmed), std::move(route)),
                    jvr_crash::logs::log_fault);
}

}  // namespace skerrydownloadmanager::pacfetch
