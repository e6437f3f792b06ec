// The install behind the video window's "Install yt-dlp" and "Install ffmpeg": one run of the
// installer on the runtime, its end put into the window's slot.
#include <asio/strand.hpp>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/install.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

asio::awaitable<void> install_body(std::filesystem::path tools, jvr_tools::Kind kind,
                                   std::shared_ptr<InstallSlot> slot, tk::RepaintHandle repaint,
                                   jvr_engine::download::Options options) {
  std::optional<std::expected<jvr_tools::Installed, jvr_tools::Error>> got;
  // One awaited install per branch: GCC 12 miscompiles co_await inside a conditional expression.
  if (kind == jvr_tools::Kind::Ffmpeg)
    got = co_await jvr_tools::ffmpeg::install_latest(tools, options);
  else
    got = co_await jvr_tools::install_latest(tools, options);
  InstallAnswer answer = std::string();
  if (*got)
    answer = std::move(**got);
  else
    answer = errors::tools_and_advice(got->error(), jvr_tools::program_name(kind));
  {
    std::lock_guard hold(slot->lock);
    slot->answer = std::move(answer);
  }
  repaint.request();
}

}  // namespace

void install(jvr_engine::rt::Runtime& runtime, std::filesystem::path tools, jvr_tools::Kind kind,
             std::shared_ptr<InstallSlot> slot, tk::RepaintHandle repaint,
             jvr_engine::download::Options options) {
  // An install that throws answers with the fault, so that the window never waits for it.
  auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(slot->lock);
      slot->answer.emplace(std::in_place_type<std::string>, fault.text());
    }
    repaint.request();
  };
  kiln_tasks::spawn(
      asio::make_strand(runtime.context()), "video install",
      install_body(std::move(tools), kind, std::move(slot), std::move(repaint), std::move(options)),
      std::move(failed));
}

}  // namespace skerrydownloadmanager::videodlg
