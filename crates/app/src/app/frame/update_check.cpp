// The automatic update check of the tick.
#include <chrono>

#include "app/core/app_log.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/install_kind.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::app {
namespace {

constexpr auto kFirstCheckAfter = std::chrono::seconds(5);
constexpr std::int64_t kCheckEvery = 86'400;

}  // namespace

void App::auto_update_check() {
  const std::int64_t now = unix_now();
  const bool due = frames.last_update_check ? now - *frames.last_update_check >= kCheckEvery
                                            : Clock::now() - frames.created >= kFirstCheckAfter;
  if (due && list.settings.update_check) {
    const jvr_tools::update::FeedSource feed = jvr_tools::update::feed_source();
    // A build without a site has no feed to ask: the check counts as made, logged once a run
    // outside the off-screen test mode. Test runs ask only a feed of their own, never the
    // makers' server.
    if (feed.address.empty()) {
      if (!frames.last_update_check && !offscreen())
        log().info("update check: this build has no update feed; skipped");
      frames.last_update_check = now;
    } else if (!work.update_found && links.runtime &&
               (feed.given || (!offscreen() && !jvr_tools::test_hooks_built()))) {
      frames.last_update_check = now;
      list.settings.update_checked = now;
      links.list_dirty = true;
      log().info("update check: asking the update feed");
      work.update_found = help::check(
          *links.runtime, links.ctx ? links.ctx->repaint_handle() : tk::RepaintHandle{});
    }
  }
  // The Updates window raises itself when it is drawn; a closed one needs no raising.
  if (frames.focus_updates && !windows.updates) frames.focus_updates = false;
  // The first check comes even while nothing else asks for a frame.
  if (!frames.last_update_check && list.settings.update_check)
    next_frame_ = std::min<Clock::duration>(next_frame_, kFirstCheckAfter);

  if (!work.update_found) return;
  auto result = work.update_found->take();
  if (!result) return;
  work.update_found.reset();
  if (!*result || !(*result)->newer) return;
  const help::Release& release = *(*result)->newer;
  log().info("update available: {}", release.version);
  if (windows.updates) return;
  windows.updates = help::found(release);
  frames.focus_updates = true;
}

}  // namespace skerrydownloadmanager::app
