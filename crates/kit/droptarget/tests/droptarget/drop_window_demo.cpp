// Test-only: a root window and the floating drop window, printing the drop window's events and
// its log lines, one a line.
#include <cstdio>

#include "jvr_toolkit/host.hpp"
#include "skerrydownloadmanager/droptarget/drop_target.hpp"

namespace {

namespace dt = skerrydownloadmanager::droptarget;

class Demo : public tk::App {
 public:
  void ui(tk::Ui& ui) override {
    // An event is a variant and holds one alternative at a time, so at most one of these four
    // tests prints a line for it.
    for (const dt::Event& e : target_.show(ui)) {
      if (const auto* l = std::get_if<dt::Link>(&e)) std::printf("link %s\n", l->text.c_str());
      if (std::holds_alternative<dt::Open>(e)) std::printf("open\n");
      if (const auto* m = std::get_if<dt::Menu>(&e)) std::printf("menu %.0f %.0f\n", m->x, m->y);
      if (const auto* m = std::get_if<dt::Moved>(&e)) std::printf("moved %.0f %.0f\n", m->x, m->y);
    }
    // Stdout is fully buffered when it is a pipe, so without the flush a test reading these lines
    // would wait until the buffer filled or the demo ended.
    std::fflush(stdout);
  }

 private:
  // A string_view promises no terminating null, so its length goes along as the precision of %.*s.
  dt::DropTarget target_{{200, 200}, [](jvr_platform::LogLevel, std::string_view line) {
                           std::printf("%.*s\n", int(line.size()), line.data());
                           std::fflush(stdout);
                         }};
};

}  // namespace

int main() {
  tk::RunOptions options;
  options.root = tk::window_builder()
                     .with_title("drop demo")
                     .with_position({20, 20})
                     .with_inner_size({160, 100});
  auto result = tk::run(
      options, [](tk::CreationContext&) -> std::expected<std::unique_ptr<tk::App>, std::string> {
        return std::make_unique<Demo>();
      });
  if (!result) {
    std::fprintf(stderr, "drop-window-demo: %s\n", result.error().c_str());
    // A failed run puts its reason on stderr, which keeps stdout to events and log lines.
    return 3;
  }
  return 0;
}
