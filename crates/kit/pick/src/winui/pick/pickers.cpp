#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "jvr_crash/logs/fault.hpp"
#include "kiln_tasks/thread.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"

namespace skerrydownloadmanager::winui {

namespace {

// Empty while the picker runs, then its answer.
struct PickSlot {
  std::mutex mutex;
  bool done = false;
  PickAnswer answer;
};

struct Queued {
  PickJob job;
  std::shared_ptr<PickSlot> slot;
  std::shared_ptr<jvr_platform::DialogStop> stop;
};

// A slot and the window that asked for it: the slot goes when that window does.
struct Asked {
  tk::Id slot_id;
  tk::Id asker;
  std::weak_ptr<PickSlot> slot;
  std::shared_ptr<jvr_platform::DialogStop> stop;
};

struct Pending {
  std::mutex mutex;
  std::vector<Queued> jobs;
  std::vector<Asked> asked;
};

tk::Id pending_id() {
  return tk::Memory::program_key(keys::kPendingSystemDialogs);
}

tk::Id slot_id(std::string_view key) {
  return tk::Id::of(keys::kPick, key);
}

std::shared_ptr<Pending> pending(tk::Memory& memory) {
  if (auto* held = memory.get_mut<std::shared_ptr<Pending>>(pending_id())) return *held;
  auto made = std::make_shared<Pending>();
  memory.set(pending_id(), made);
  return made;
}

// Slots of windows not shown in this frame: their dialogs end and a new request opens a new
// one.
void drop_orphans(tk::Context& ctx, Pending& p) {
  const std::vector<const tk::ViewportState*> shown = ctx.shown_viewports();
  const auto is_shown = [&](tk::Id id) {
    return std::ranges::any_of(shown, [id](const tk::ViewportState* v) { return v->id() == id; });
  };
  std::vector<Asked> gone;
  {
    std::lock_guard lock(p.mutex);
    std::erase_if(p.asked, [&](Asked& a) {
      const auto slot = a.slot.lock();
      const auto* held = ctx.memory().get_mut<std::shared_ptr<PickSlot>>(a.slot_id);
      if (!slot || !held || *held != slot) return true;  // collected or replaced
      if (is_shown(a.asker)) return false;
      gone.push_back(std::move(a));
      return true;
    });
  }
  for (Asked& a : gone) {
    a.stop->stop();
    ctx.memory().remove(a.slot_id);
  }
}

}  // namespace

jvr_platform::FileDialog file_dialog(std::string_view title) {
  jvr_platform::FileDialog d;
  d.set_title(i18n::os_text(title));
  return d;
}

void start_pick(tk::Ui& ui, std::string_view key, PickJob job) {
  tk::Memory& memory = ui.memory();
  const tk::Id id = slot_id(key);
  if (memory.contains(id)) return;
  auto slot = std::make_shared<PickSlot>();
  memory.set(id, slot);
  auto stop = std::make_shared<jvr_platform::DialogStop>();
  const auto p = pending(memory);
  {
    std::lock_guard lock(p->mutex);
    p->jobs.push_back({std::move(job), slot, stop});
    p->asked.push_back({id, ui.viewport_id(), slot, stop});
  }
  ui.context().add_plugin<PickStarter>();
  ui.context().request_repaint(tk::Context::root_id());
}

PickAnswer picked(tk::Ui& ui, std::string_view key) {
  std::optional<PickAnswer> answer = answered(ui, key);
  return answer ? std::move(*answer) : std::nullopt;
}

std::optional<PickAnswer> answered(tk::Ui& ui, std::string_view key) {
  tk::Memory& memory = ui.memory();
  const tk::Id id = slot_id(key);
  auto* held = memory.get_mut<std::shared_ptr<PickSlot>>(id);
  if (!held) return PickAnswer();
  PickAnswer answer;
  {
    const std::shared_ptr<PickSlot>& slot = *held;
    std::lock_guard lock(slot->mutex);
    if (!slot->done) return std::nullopt;
    answer = std::move(slot->answer);
  }
  memory.remove(id);
  return answer;
}

void PickStarter::on_end_pass(tk::Ui& ui) {
  // Every window of the frame has run by the end of the root pass.
  if (ui.viewport_id() != tk::Context::root_id()) return;
  tk::Context& ctx = ui.context();
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<Pending>>(pending_id())) {
    const std::shared_ptr<Pending> p = *held;
    drop_orphans(ctx, *p);
  }
}

PickStarter::~PickStarter() {
  // The toolkit is going: open dialogs end, and their threads with them.
  for (Running& r : running_)
    r.stop->stop();
  running_.clear();
}

void PickStarter::on_begin_pass(tk::Ui& ui) {
  if (ui.viewport_id() != tk::Context::root_id()) return;
  tk::Context& ctx = ui.context();
  std::erase_if(running_, [](Running& r) {
    // A finished thread has set its slot; joining it costs nothing.
    if (!r.finished->load()) return false;
    r.thread.join();
    return true;
  });
  auto* held = ctx.memory().get_mut<std::shared_ptr<Pending>>(pending_id());
  if (!held) return;
  const std::shared_ptr<Pending> p = *held;

  std::vector<Queued> jobs;
  {
    std::lock_guard lock(p->mutex);
    if (p->jobs.empty()) return;
    const auto menu =
        ctx.memory().get<std::uint64_t>(tk::Memory::program_key(keys::kMenuDrawnInFrame));
    // A dialog opened while a popup menu closes would lose its focus to the menu's window.
    if (menu && ui.frame_number() <= *menu + 1) {
      ui.request_repaint();
      return;
    }
    jobs = std::exchange(p->jobs, {});
  }
  const tk::RepaintHandle repaint = ctx.repaint_handle();
  for (Queued& q : jobs) {
    if (q.stop->stopped()) continue;  // its window went before it started
    auto stop = q.stop;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // A picker that throws, or gets no thread, answers that nothing was picked.
    auto failed = [slot = q.slot, repaint, finished](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      {
        std::lock_guard lock(slot->mutex);
        slot->answer.reset();
        slot->done = true;
      }
      repaint.request();
      finished->store(true);
    };
    auto picking = [q = std::move(q), repaint, finished]() mutable {
      PickAnswer answer = q.job(*q.stop);
      if (q.stop->stopped()) answer.reset();
      {
        std::lock_guard lock(q.slot->mutex);
        q.slot->answer = std::move(answer);
        q.slot->done = true;
      }
      repaint.request();
      finished->store(true);
    };
    std::jthread thread =
        kiln_tasks::start_thread("file picker", std::move(failed), std::move(picking));
    running_.push_back({std::move(stop), std::move(finished), std::move(thread)});
    ++started_;
  }
}

}  // namespace skerrydownloadmanager::winui
