/*
 * When switched on, compares each text handed to audit_text with its clip and with the texts drawn
 * before it in the same window and pass, and appends a tab-separated line for each new finding.
 * One lock covers both the per-window lists and the file, so callers on different threads take
 * turns. Findings are remembered for the whole run, which stops a constantly redrawn window from
 * repeating them.
 */
#include "fit_audit.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace skerrydownloadmanager::winui {
namespace {

struct Drawn {
  tk::Layer layer;
  tk::Rect visible;
  std::string text;
};

struct Audit {
  std::mutex lock;
  std::FILE* out = nullptr;
  std::set<std::string> written;  // reported texts and lines
  std::map<tk::Id, std::pair<std::uint64_t, std::vector<Drawn>>,
           decltype([](tk::Id a, tk::Id b) { return a.value() < b.value(); })>
      windows;

  void write(const std::string& line) {
    std::fputs(line.c_str(), out);
    std::fflush(out);  // write errors are ignored
  }
};

// Null when the audit is off; decided once per run.
Audit* audit() {
  static Audit* const a = []() -> Audit* {
    const char* path = std::getenv("JVR_FIT_AUDIT");
    if (!path || !*path) return nullptr;
    std::FILE* f = std::fopen(path, "a");
    if (!f) return nullptr;
    auto* made = new Audit;  // lives until the program ends
    made->out = f;
    return made;
  }();
  return a;
}

std::string flat(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c == '\n')
      out += " / ";
    else
      out += c;
  return out;
}

std::string whole(float v) {
  return std::to_string(std::lround(v));
}

}  // namespace

void audit_text(const AuditedText& t) {
  Audit* a = audit();
  if (!a) return;
  std::lock_guard g(a->lock);
  const std::string text(t.text);
  // Only the horizontal extent counts, with one unit of slack on each side: a box 10..150 in a
  // clip 8..128 is logged because 150 > 129. The insert comes last, so a text that fits is not
  // marked as reported.
  if ((t.box.min.x < t.clip.min.x - 1 || t.box.max.x > t.clip.max.x + 1) &&
      a->written.insert(text).second)
    a->write(std::string(t.code) + "\t" + whole(t.box.min.x) + ".." + whole(t.box.max.x) + " in " +
             whole(t.clip.min.x) + ".." + whole(t.clip.max.x) + "\t" + flat(text) + "\n");
  const tk::Rect visible{
      {std::max(t.box.min.x, t.clip.min.x), std::max(t.box.min.y, t.clip.min.y)},
      {std::min(t.box.max.x, t.clip.max.x), std::min(t.box.max.y, t.clip.max.y)}};
  // A text wholly outside its clip shows nothing, so it cannot overlap anything.
  if (visible.width() <= 0 || visible.height() <= 0) return;
  auto& [pass, drawn] = a->windows[t.window];
  // A new pass number empties the window's list; otherwise texts would be compared with positions
  // from earlier frames.
  if (pass != t.pass) {
    drawn.clear();
    pass = t.pass;
  }
  for (const Drawn& d : drawn) {
    if (d.layer != t.layer || d.text == text) continue;
    const float across =
        std::min(d.visible.max.x, visible.max.x) - std::max(d.visible.min.x, visible.min.x);
    const float down =
        std::min(d.visible.max.y, visible.max.y) - std::max(d.visible.min.y, visible.min.y);
    if (across <= 2 || down <= std::min(d.visible.height(), visible.height()) / 2) continue;
    std::string line =
        std::string(t.code) + "\toverlap\t" + flat(d.text) + " | " + flat(text) + "\n";
    if (a->written.insert(line).second) a->write(line);
  }
  drawn.push_back({t.layer, visible, text});
}

}  // namespace skerrydownloadmanager::winui
