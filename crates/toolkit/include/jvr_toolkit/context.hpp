#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jvr_toolkit/memory.hpp"
#include "jvr_toolkit/paste.hpp"
#include "jvr_toolkit/plugin.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "jvr_toolkit/texture.hpp"
#include "jvr_toolkit/viewport_state.hpp"
#include "jvr_toolkit/visuals.hpp"
#include "kiln_tasks/fault.hpp"

struct ImDrawList;

namespace tk {

class Ui;

enum class LogLevel : std::uint8_t { Debug, Info, Warning };
using LogSink = std::function<void(LogLevel, std::string_view)>;

// What the native-window shell does for the frame core.
class ViewportHost {
 public:
  virtual ~ViewportHost() = default;
  // Before the viewport's pass: its window exists and is current, its info is filled.
  virtual void open(ViewportState& viewport, const ViewportBuilder& builder) = 0;
  // After its pass: its commands are carried out and the caller's window is current again.
  virtual void done(ViewportState& viewport) = 0;
  // A viewport that was not shown in the last frame.
  virtual void forget(Id viewport) = 0;
  virtual ImDrawList* painter(Id viewport, Layer layer) = 0;
};

// The program-wide side of the toolkit: temporary memory, viewports, repaint deadlines,
// paste, copy, plug-ins and the frames. UI thread only, checked in debug builds.
class Context {
 public:
  static Id root_id() { return Id::of("root"); }

  explicit Context(LogSink log = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Memory& memory();
  void log(LogLevel level, std::string_view text) const;
  // The fault handler of a thread: the fault as a warning of this log, "<place>: <what
  // happened>". It keeps its own copy of the sink, so it may outlive the context.
  std::function<void(const kiln_tasks::Fault&)> fault_log() const;

  ViewportState& viewport(Id id);
  ViewportState* find_viewport(Id id);
  // The viewport whose window has this title, among those shown.
  std::optional<Id> viewport_by_title(std::string_view title) const;
  // Input routed to a viewport, waiting for its next pass.
  void queue_event(Id viewport, Event e);
  bool has_queued_events() const;

  std::uint64_t frame_number() const { return frame_; }
  // The viewports run in the current frame, the root first, then in the order they ran.
  std::vector<const ViewportState*> shown_viewports() const;

  // The interface zoom: points are monitor pixels times this factor.
  float zoom() const { return zoom_; }
  // Before the first frame: the factor the first frame is drawn with, no change announced.
  void set_zoom_option(float factor) { zoom_ = factor; }
  // The normal zoom change: every window is drawn again at the new size.
  void change_zoom(float factor);
  // How many normal zoom changes were made.
  std::uint64_t zoom_changes() const { return zoom_changes_; }
  double time() const { return clock_(); }
  void set_clock(std::function<double()> seconds) { clock_ = std::move(seconds); }

  // A frame `after` from `from` (a clock time; now when none).
  void request_repaint(Id viewport, std::chrono::duration<double> after = {},
                       std::optional<double> from = std::nullopt);
  // The earliest clock time at which some viewport wants a frame.
  std::optional<double> next_repaint() const;
  RepaintHandle repaint_handle() const { return RepaintHandle(waker_); }
  void set_waker(std::function<void(std::chrono::milliseconds)> wake);
  // Repaint handles do nothing from now on.
  void cut_off_waker();

  // The current frame runs once more with the same held state and no events.
  void request_discard(std::string reason);

  // Threads keep the queue; it outlives the host harmlessly.
  std::shared_ptr<TextureQueue> texture_queue() const { return textures_in_; }
  // The drawable texture made from the image uploaded under the key, once the host made it.
  std::optional<std::uintptr_t> texture(Id key) const;
  void set_texture(Id key, std::uintptr_t texture) { textures_[key] = texture; }

  void set_paste_source(std::shared_ptr<PasteSource> source);
  void copy_text(std::string text) { copied_ = std::move(text); }
  std::optional<std::string> take_copied_text() { return std::exchange(copied_, std::nullopt); }

  template <typename T, typename... Args>
  T& add_plugin(Args&&... args) {
    check_thread();
    if (Plugin* known = known_plugin(typeid(T))) return static_cast<T&>(*known);
    auto& slot = plugins_[std::type_index(typeid(T))];
    if (!slot) {
      slot = std::make_unique<T>(std::forward<Args>(args)...);
      plugin_order_.push_back(slot.get());
    }
    known_plugins_.emplace_back(&typeid(T), slot.get());
    return static_cast<T&>(*slot);
  }
  template <typename T>
  T* plugin() {
    if (Plugin* known = known_plugin(typeid(T))) return static_cast<T*>(known);
    auto it = plugins_.find(std::type_index(typeid(T)));
    return it == plugins_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // One frame of the root viewport (and of the immediate viewports it shows); then the
  // viewports it did not show are forgotten.
  void run_frame(ViewportHost* host, const ViewportBuilder& root,
                 const std::function<void(Ui&)>& body);
  void run_viewport(ViewportHost* host, Id id, const ViewportBuilder& builder,
                    const std::function<void(Ui&)>& body);

  // The light and dark looks the host draws its own parts with, and the one in use.
  Look& look() {
    check_thread();
    return look_;
  }
  const Look& look() const { return look_; }

  void check_thread() const;

 private:
  std::vector<Event> prepare(ViewportState& viewport);
  void end_pass(ViewportState& viewport);

  std::thread::id owner_;
  LogSink log_;
  Memory memory_;
  std::function<double()> clock_;
  std::unordered_map<Id, std::unique_ptr<ViewportState>> viewports_;
  std::unordered_map<Id, std::vector<Event>> queued_;
  std::unordered_map<Id, double> deadlines_;
  std::shared_ptr<RepaintHandle::Waker> waker_;
  std::shared_ptr<PasteInbox> paste_inbox_;
  std::shared_ptr<TextureQueue> textures_in_;
  std::unordered_map<Id, std::uintptr_t> textures_;
  std::shared_ptr<PasteSource> paste_source_;
  std::optional<std::string> copied_;
  std::optional<std::string> discard_;
  std::unordered_map<std::type_index, std::unique_ptr<Plugin>> plugins_;
  std::vector<Plugin*> plugin_order_;
  // Every text of a frame asks for the text layer, and a type's index hashes its whole name:
  // the few plugins are found first by the address of their type's record, then by the map.
  Plugin* known_plugin(const std::type_info& type) const {
    for (const auto& [t, p] : known_plugins_)
      if (t == &type) return p;
    return nullptr;
  }
  std::vector<std::pair<const std::type_info*, Plugin*>> known_plugins_;
  std::uint64_t frame_ = 0;
  Look look_;
  std::vector<Id> run_order_;
  float zoom_ = 1;
  std::uint64_t zoom_changes_ = 0;
};

}  // namespace tk
