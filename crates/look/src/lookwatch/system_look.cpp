// The "system look" watcher: reads the platform's look values each round and sleeps until
// the source says they may have changed, two seconds at most.

#include <memory>

#include "lookwatch/internal.hpp"
#include "lookwatch/watcher.hpp"
#include "skerrydownloadmanager/lookwatch/lookwatch.hpp"
#include "skerrydownloadmanager/theme/native.hpp"

namespace skerrydownloadmanager::lookwatch {
namespace {

Colour opaque(jvr_platform::Rgb c) {
  return Colour::rgb(c.r, c.g, c.b);
}

// What a high-contrast switch without colours of its own shows.
HighContrast builtin_contrast() {
  const auto& p = palette::builtin("high-contrast")->light;
  using palette::Role;
  return {p[Role::window],         p[Role::text], p[Role::selection],
          p[Role::selection_text], p[Role::link], p[Role::text_disabled]};
}

struct SystemWatch {
  // Chosen once, before the thread starts: JVR_PERSONALIZE_KEY is read here.
  std::unique_ptr<jvr_platform::SystemLook> source = jvr_platform::SystemLook::open();
  Watcher<SystemLook> watcher{"system look"};
};

SystemWatch& system_watch() {
  // Built before the watch, so gone only after its thread has been joined.
  palette::builtins();
  keep_registration();
  static SystemWatch w;
  return w;
}

std::atomic<SystemWatch*> started_watch{nullptr};

void rounds(jvr_platform::SystemLook& source, Watched<SystemLook>& slot) {
  while (true) {
    switch (slot.publish(look_of(source.read()))) {
      case Published::Closed:
        return;
      case Published::New:
        ask_repaint();
        break;
      case Published::Same:
        break;
    }
    source.wait(kRound);
    if (slot.closed()) return;
  }
}

}  // namespace

SystemLook look_of(const jvr_platform::LookValues& v) {
  SystemLook out;
  out.dark = v.apps_use_light_theme == 0u;
  if (const auto& p = v.accent_palette; p.size() >= 28) {
    auto entry = [&](std::size_t i) { return Colour::rgb(p[4 * i], p[4 * i + 1], p[4 * i + 2]); };
    out.accent = entry(3);
    out.shades = {entry(2), entry(1), entry(0), entry(4), entry(5), entry(6)};
  } else if (v.accent) {
    out.accent = opaque(*v.accent);
    out.shades = native::accent_shades(*out.accent);
  }
  if (v.high_contrast) {
    if (const auto& c = v.contrast_colours) {
      out.high_contrast = HighContrast{opaque((*c)[0]), opaque((*c)[1]), opaque((*c)[2]),
                                       opaque((*c)[3]), opaque((*c)[4]), opaque((*c)[5])};
    } else {
      out.high_contrast = builtin_contrast();
    }
  }
  return out;
}

SystemLook system(const tk::Context& context) {
  auto& w = system_watch();
  w.watcher.start_once(
      context, [&w](Watched<SystemLook>& slot) { rounds(*w.source, slot); },
      [&w] { w.source->interrupt(); });
  started_watch = &w;
  static std::once_flag waited;
  std::optional<SystemLook> look = w.watcher.slot().get();
  if (!look) std::call_once(waited, [&] { look = w.watcher.slot().wait_first(kFirstWait); });
  return look.value_or(SystemLook{});
}

std::uint64_t system_generation() {
  SystemWatch* w = started_watch;
  return w ? w->watcher.slot().generation() : 0;
}

}  // namespace skerrydownloadmanager::lookwatch
