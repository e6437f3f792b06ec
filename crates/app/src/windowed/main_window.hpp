#pragma once
// The main window's hooks around the controller, and what its creation step needs.

#include <memory>
#include <mutex>
#include <optional>

#include "jvr_ipc/server.hpp"
#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::windowed {

// Written once when the window exists; until then nothing can be asked for a frame.
struct ContextCell {
  std::mutex lock;
  std::optional<tk::RepaintHandle> repaint;

  void wake() {
    std::lock_guard guard(lock);
    if (repaint) repaint->request();
  }
};

// Everything the controller is built from; taken once by the creation step.
struct Inputs {
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  jvr_ipc::Receiver<jvr_ipc::Incoming> incoming;
  jvr_ipc::Sink sink;
  store::Loaded loaded;
  std::shared_ptr<ContextCell> cell;
  float scale = 1;
  bool hidden = false;
  bool maximized = false;
};

// The creation step: the controller in its window.
std::expected<std::unique_ptr<tk::App>, std::string> make_main_window(
    tk::CreationContext& cc, std::optional<Inputs>& inputs);

}  // namespace skerrydownloadmanager::windowed
