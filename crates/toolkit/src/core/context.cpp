#include "jvr_toolkit/context.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "jvr_toolkit/ui.hpp"

namespace tk {

std::vector<std::string> PasteInbox::take_for(Id viewport) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  std::erase_if(answers_, [&](Answer& a) {
    if (a.viewport != viewport) return false;
    out.push_back(std::move(a.text));
    return true;
  });
  return out;
}

Context::Context(LogSink log)
    : owner_(std::this_thread::get_id()),
      log_(std::move(log)),
      waker_(std::make_shared<RepaintHandle::Waker>()),
      paste_inbox_(std::make_shared<PasteInbox>()),
      textures_in_(std::make_shared<TextureQueue>(RepaintHandle(waker_))) {
  const auto start = std::chrono::steady_clock::now();
  clock_ = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  if (!log_)
    log_ = [](LogLevel level, std::string_view text) {
      if (level != LogLevel::Debug)
        std::fprintf(stderr, "toolkit: %.*s\n", static_cast<int>(text.size()), text.data());
    };
}

Context::~Context() {
  cut_off_waker();
}

void Context::check_thread() const {
  assert(std::this_thread::get_id() == owner_ && "toolkit used off the UI thread");
}

Memory& Context::memory() {
  check_thread();
  return memory_;
}

void Context::log(LogLevel level, std::string_view text) const {
  log_(level, text);
}

std::function<void(const kiln_tasks::Fault&)> Context::fault_log() const {
  return [sink = log_](const kiln_tasks::Fault& fault) {
    sink(LogLevel::Warning, std::string(fault.place.name()) + ": " + fault.text());
  };
}

ViewportState& Context::viewport(Id id) {
  check_thread();
  auto& slot = viewports_[id];
  if (!slot) slot = std::make_unique<ViewportState>(id);
  return *slot;
}

ViewportState* Context::find_viewport(Id id) {
  auto it = viewports_.find(id);
  return it == viewports_.end() ? nullptr : it->second.get();
}

std::optional<Id> Context::viewport_by_title(std::string_view title) const {
  for (const auto& [id, vp] : viewports_)
    if (vp->info().title == title) return id;
  return std::nullopt;
}

std::vector<const ViewportState*> Context::shown_viewports() const {
  std::vector<const ViewportState*> out;
  for (Id id : run_order_) {
    auto it = viewports_.find(id);
    if (it != viewports_.end() && it->second->shown_in_frame == frame_ &&
        std::ranges::find(out, it->second.get()) == out.end())
      out.push_back(it->second.get());
  }
  return out;
}

void Context::change_zoom(float factor) {
  zoom_ = factor;
  ++zoom_changes_;
  for (const auto& [id, vp] : viewports_)
    request_repaint(id);
}

void Context::queue_event(Id viewport, Event e) {
  check_thread();
  queued_[viewport].push_back(std::move(e));
}

bool Context::has_queued_events() const {
  return std::ranges::any_of(queued_, [](const auto& q) { return !q.second.empty(); });
}

void Context::request_repaint(Id viewport, std::chrono::duration<double> after,
                              std::optional<double> from) {
  const double at = from.value_or(time()) + std::max(0.0, after.count());
  auto [it, fresh] = deadlines_.try_emplace(viewport, at);
  if (!fresh) it->second = std::min(it->second, at);
}

std::optional<double> Context::next_repaint() const {
  std::optional<double> best;
  for (const auto& [id, at] : deadlines_)
    if (!best || at < *best) best = at;
  return best;
}

void Context::set_waker(std::function<void(std::chrono::milliseconds)> wake) {
  std::lock_guard lock(waker_->mutex);
  waker_->wake = std::move(wake);
}

void Context::cut_off_waker() {
  set_waker({});
}

void Context::request_discard(std::string reason) {
  if (!discard_) discard_ = std::move(reason);
}

std::optional<std::uintptr_t> Context::texture(Id key) const {
  auto it = textures_.find(key);
  if (it == textures_.end()) return std::nullopt;
  return it->second;
}

void Context::set_paste_source(std::shared_ptr<PasteSource> source) {
  check_thread();
  if (!paste_source_) paste_source_ = std::move(source);
}

std::vector<Event> Context::prepare(ViewportState& viewport) {
  std::vector<Event> events;
  // Answers to earlier requests come before the new input.
  for (std::string& text : paste_inbox_->take_for(viewport.id()))
    events.emplace_back(ev::Paste{std::move(text)});
  auto it = queued_.find(viewport.id());
  if (it == queued_.end()) return events;
  for (Event& e : it->second) {
    if (paste_source_ && is_paste_key(e)) {
      paste_source_->request(PasteAnswer(paste_inbox_, viewport.id(), repaint_handle()));
      continue;
    }
    events.push_back(translate_shortcut(std::move(e)));
  }
  queued_.erase(it);
  return events;
}

void Context::end_pass(ViewportState& vp) {
  const std::optional<Id> before = vp.focused();
  vp.end_pass();
  // Controls learn of a focus moved after them only in a pass of their own, and a click or
  // key acted on after its control drew (a branch opened, a page chosen) shows only in the
  // next pass: both ask for it at once rather than waiting for the next input or timer.
  if (vp.focused() != before || vp.acted()) request_repaint(vp.id());
}

void Context::run_frame(ViewportHost* host, const ViewportBuilder& root,
                        const std::function<void(Ui&)>& body) {
  check_thread();
  ++frame_;
  deadlines_.clear();
  run_order_.clear();
  discard_.reset();
  ViewportState& vp = viewport(root_id());
  vp.shown_in_frame = frame_;
  run_order_.push_back(root_id());
  if (host) host->open(vp, root);
  vp.begin_pass(prepare(vp), time());
  for (int run = 0;; ++run) {
    Ui ui(*this, vp, host);
    for (Plugin* p : plugin_order_)
      p->on_begin_pass(ui);
    body(ui);
    for (Plugin* p : plugin_order_)
      p->on_end_pass(ui);
    end_pass(vp);
    if (!discard_ || run > 0) break;
    log(LogLevel::Debug, "pass discarded: " + *std::exchange(discard_, std::nullopt));
    vp.redo_pass();
  }
  if (host) host->done(vp);
  std::vector<Id> gone;
  for (const auto& [id, state] : viewports_)
    if (state->shown_in_frame != frame_) gone.push_back(id);
  for (Id id : gone) {
    viewports_.erase(id);
    queued_.erase(id);
    if (host) host->forget(id);
  }
}

void Context::run_viewport(ViewportHost* host, Id id, const ViewportBuilder& builder,
                           const std::function<void(Ui&)>& body) {
  check_thread();
  ViewportState& vp = viewport(id);
  vp.shown_in_frame = frame_;
  run_order_.push_back(id);
  if (host) host->open(vp, builder);
  vp.begin_pass(prepare(vp), time());
  Ui ui(*this, vp, host);
  body(ui);
  end_pass(vp);
  if (host) host->done(vp);
}

void Ui::hover_text(Response& r, std::string_view text) {
  double wait = -1;
  vp_.hover_text(r, text, &wait);
  if (wait >= 0) request_repaint(std::chrono::duration<double>(wait));
}

AccessNode& Ui::describe(const Response& r, const WidgetInfo& info) {
  AccessNode& n = vp_.access().node(r.id, r.rect);
  vp_.access().fill(r.id, info);
  n.rect = r.rect;
  n.focused = r.has_focus;
  return n;
}

void Ui::command_to(Id viewport, ViewportCommand c) {
  if (ViewportState* vp = ctx_.find_viewport(viewport)) vp->command(std::move(c));
}

}  // namespace tk
