// The file information window's look at the server, as a task of its own on the runtime.
#include <asio/strand.hpp>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

// Runs the probe and leaves its result in slot. The parameters are taken by value because the
// coroutine can go on after start_probe has returned; the shared slot stays alive even if the
// window drops its own pointer.
asio::awaitable<void> probe_into(std::shared_ptr<ProbeSlot> slot, tk::RepaintHandle repaint,
                                 jvr_engine::url::Url url, jvr_engine::http::Headers headers,
                                 jvr_engine::download::Options options) {
  auto asked =
      jvr_engine::download::probe_kept(std::move(url), std::move(headers), std::move(options));
  auto got = co_await std::move(asked);
  Probed result = std::string();
  if (got) {
    ProbeAnswer answer{{got->info.size, got->info.url, got->info.name, std::nullopt}, nullptr};
    if (got->info.server) answer.facts.server = whereis::Seen::from(*got->info.server);
    if (got->kept)
      answer.kept = std::make_shared<jvr_engine::download::KeptAnswer>(std::move(*got->kept));
    result = std::move(answer);
  } else {
    // A string in the slot is what the window shows as the error.
    result = errors::describe(got.error());
  }
  {
    // The lock covers just the assignment, and the repaint is requested after it, so the frame it
    // brings finds the result in place.
    std::lock_guard lock(slot->lock);
    slot->result = std::move(result);
  }
  repaint.request();
}

}  // namespace

// Returns the slot without waiting for the task that fills it. Without a runtime no task starts
// and the slot comes back empty.
std::shared_ptr<ProbeSlot> start_probe(const std::shared_ptr<jvr_engine::rt::Runtime>& runtime,
                                       tk::RepaintHandle repaint, const jvr_engine::url::Url& url,
                                       const model::RequestParts& request) {
  auto slot = std::make_shared<ProbeSlot>();
  if (!runtime) return slot;
  // A probe that throws answers with a sentence, so that the window never waits for it.
  auto failed = [slot, repaint](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard lock(slot->lock);
      slot->result = Probed(std::string(i18n::t("Skerry Download Manager hit an internal error")));
    }
    repaint.request();
  };
  // The handler above holds its own copies of slot and repaint, so moving repaint into the task
  // takes nothing from it.
  kiln_tasks::spawn(asio::make_strand(runtime->context()), "file probe",
                    probe_into(slot, std::move(repaint), url, request.headers, request.options),
                    std::move(failed));
  return slot;
}

}  // namespace skerrydownloadmanager::dialogs
