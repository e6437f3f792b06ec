// The program's one reader and one watcher, made on first use from the set-up.
#include <cstdlib>

#include "jvr_platform/clipboard.hpp"

namespace jvr_platform::clipboard {
namespace {

struct Program {
  std::mutex mutex;
  Setup setup;
  std::shared_ptr<Source> source;
};

Program& program() {
  static Program p;
  return p;
}

Watcher& watcher() {
  static Watcher w(reader(), program_source(), Watcher::Timing{}, program().setup.log);
  return w;
}

}  // namespace

void set_up(Setup setup) {
  std::lock_guard lock(program().mutex);
  program().setup = std::move(setup);
}

std::shared_ptr<Source> program_source() {
  Program& p = program();
  std::lock_guard lock(p.mutex);
  if (!p.source) {
    if (p.setup.offscreen) {
      // The real clipboard is never read in this mode.
      const char* file = std::getenv("JVR_TEST_CLIPBOARD");
      p.source = file_source(file ? std::optional<std::filesystem::path>(file) : std::nullopt);
    } else {
      p.source = x11_source(p.setup.display, p.setup.log);
    }
  }
  return p.source;
}

Reader& reader() {
  static Reader r(program_source(), program().setup.log);
  return r;
}

void watch(bool on) {
  watcher().watch(on);
}

std::optional<std::string> copied() {
  return watcher().copied();
}

void set_window(UiPass pass) {
  reader().set_ui_pass(pass);
  watcher().set_ui_pass(std::move(pass));
}

}  // namespace jvr_platform::clipboard
