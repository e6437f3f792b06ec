// The clipboard watch and the taskbar progress of the tick.
#include "app/frame/desktop_steps.hpp"

#include <algorithm>
#include <cmath>

#include "app/core/app_log.hpp"
#include "app/core/has_job.hpp"
#include "jvr_browser/capture.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

// Rows of unknown size raise the count but stay out of both sums. One row at 300 of 1000 bytes and
// one of unknown size give a count of 2 and 300 thousandths.
jvr_platform::TaskbarProgress taskbar_state(std::span<const model::Item> items,
                                            std::span<const std::size_t> live) {
  std::uint64_t total = 0, done = 0;
  jvr_platform::TaskbarProgress out;
  for (const std::size_t at : live) {
    const model::Item& item = items[at];
    if (!has_job(item)) continue;
    ++out.count;
    if (!item.size) continue;
    total += *item.size;
    // Without the cap, surplus bytes of one row would hide what another still lacks: 1200 of 1000
    // and 0 of 1000 give 500 thousandths, not 600.
    done += std::min(item.downloaded, *item.size);
  }
  // Also keeps the division below from dividing by zero; the count is still reported.
  if (total == 0) return out;
  const double fraction = std::min(1.0, static_cast<double>(done) / static_cast<double>(total));
  out.thousandths =
      static_cast<std::uint32_t>(std::clamp(std::round(fraction * 1000), 0.0, 1000.0));
  return out;
}

std::optional<std::string> copied_address(std::string_view text, std::string_view auto_types) {
  const auto words = kiln_text::unicode_words(text);
  if (words.size() != 1 || words.front().size() != text.size()) return std::nullopt;
  auto address = jvr_engine::url::Url::parse(text);
  if (!address || !jvr_engine::download::supported(*address)) return std::nullopt;
  const std::string name = jvr_engine::naming::answer_name(*address, {});
  if (!jvr_browser::capture::clipboard_type(auto_types, name)) return std::nullopt;
  return std::string(text);
}

void App::watch_clipboard() {
  if (!copied_text) return;
  const bool on = list.settings.clipboard_autostart;
  // Called even while the setting is off, because the callback is told the setting; what it
  // returns then is dropped.
  const std::optional<std::string> text = copied_text(on);
  if (!text || !on) return;
  const auto address = copied_address(*text, list.settings.auto_types);
  if (!address) return;
  // The address may carry a password: the log names its length only.
  log().info("clipboard: a copied address of {} characters handed on", address->size());
  jvr_ipc::Command command;
  command.url = *address;
  handle_command(std::move(command));
}

void App::taskbar_progress() {
  if (!taskbar) return;
  const jvr_platform::TaskbarProgress now = taskbar_state(list.items, live_rows());
  // Progress is kept in thousandths, so most frames of a large download compare equal and make no
  // call to the taskbar.
  if (taskbar_shown == now) return;
  taskbar->show(now);
  taskbar_shown = now;
}

}  // namespace skerrydownloadmanager::app
