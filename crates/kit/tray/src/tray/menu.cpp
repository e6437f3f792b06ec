/*
 * Builds the notification-area menu as a tree of entries and then changes it in place. The
 * constructor fixes the top-level structure; later calls only change labels, check marks, enabled
 * flags and the children of the in-progress submenu. The English source text doubles as the key:
 * setters find their entry by it, and relabel translates from it again.
 */
#include "skerrydownloadmanager/tray/menu.hpp"

#include <algorithm>

#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::tray {
namespace {

// Indexed by the numeric value of TrayCmd::Kind in debug, so the order must match the enum and a
// new kind needs its name at the same position.
constexpr const char* kNames[] = {"Show",           "Toggle",    "AddUrl",     "Batch",
                                  "BatchClipboard", "LimiterOn", "LimiterOff", "Scheduler",
                                  "StartQueue",     "StopQueue", "Options",    "Exit",
                                  "ShowDownload"};
constexpr const char* kInProgress = "Downloads in progress";
constexpr const char* kLimiter = "Speed Limiter";

Entry item(const char* source, TrayCmd::Kind kind, Entry::Kind entry = Entry::Kind::Item) {
  return Entry{.kind = entry,
               .source = source,
               .label = std::string(i18n::t(source)),
               .cmd = TrayCmd{.kind = kind}};
}

Entry submenu(const char* source, bool enabled, std::vector<Entry> children = {}) {
  return Entry{.kind = Entry::Kind::Submenu,
               .source = source,
               .label = std::string(i18n::t(source)),
               .enabled = enabled,
               .children = std::move(children)};
}

Entry separator() {
  return Entry{.kind = Entry::Kind::Separator};
}

// The entries with a label of ours, submenus before their children; the downloads of the
// in-progress submenu are names, not labels.
template <class Entries, class Fn>
void each_labelled(Entries& entries, const Fn& fn) {
  // auto& lets one body serve both the const walk of labelled and the writing walk of relabel.
  for (auto& e : entries) {
    // Downloads carry no source text, which marks them as names that must not be translated.
    if (e.kind == Entry::Kind::Separator || e.source.empty()) continue;
    fn(e);
    if (e.source != kInProgress) each_labelled(e.children, fn);
  }
}

}  // namespace

std::string TrayCmd::debug() const {
  std::string name = kNames[static_cast<std::size_t>(kind)];
  if (kind == Kind::ShowDownload) name += "(" + std::to_string(download) + ")";
  return name;
}

Menu::Menu(bool limiter_on) {
  using K = TrayCmd::Kind;
  entries_ = {
      item("Open Skerry Download Manager", K::Show),
      separator(),
      item("Add new download", K::AddUrl),
      item("Add batch download", K::Batch),
      item("Add batch download from clipboard", K::BatchClipboard),
      submenu(kInProgress, false),
      separator(),
      submenu(kLimiter, true,
              {item("Turn on", K::LimiterOn, Entry::Kind::Check),
               item("Turn off", K::LimiterOff, Entry::Kind::Check)}),
      item("Scheduler", K::Scheduler),
      item("Start main download queue", K::StartQueue),
      item("Stop main download queue", K::StopQueue),
      item("Options", K::Options),
      separator(),
      item("Exit", K::Exit),
  };
  // Has to come after the entries are built, because it looks up the limiter submenu and writes to
  // its children.
  set_limiter(limiter_on);
}

std::vector<const Entry*> Menu::labelled() const {
  std::vector<const Entry*> out;
  // The pointers lead into entries_, which is not resized after construction, so they hold until
  // the Menu is destroyed or assigned to.
  each_labelled(entries_, [&](const Entry& e) { out.push_back(&e); });
  return out;
}

void Menu::relabel() {
  each_labelled(entries_, [](Entry& e) { e.label = std::string(i18n::t(e.source)); });
}

// Searches the top level only, so "Turn on" gives null. The setters use the result unchecked and
// rely on their texts matching the constructor's exactly.
Entry* Menu::find(std::string_view source) {
  for (Entry& e : entries_)
    if (e.source == source) return &e;
  return nullptr;
}

void Menu::set_limiter(bool on) {
  Entry* limiter = find(kLimiter);
  // The positions follow the constructor: 0 is "Turn on", 1 is "Turn off", and exactly one of them
  // is checked.
  limiter->children[0].checked = on;
  limiter->children[1].checked = !on;
}

void Menu::set_queue_running(bool running) {
  // Until the first call both items are enabled, as the constructor leaves them.
  find("Start main download queue")->enabled = !running;
  find("Stop main download queue")->enabled = running;
}

void Menu::set_in_progress(const std::vector<std::pair<std::uint64_t, std::string>>& downloads) {
  Entry* in_progress = find(kInProgress);
  // The list is rebuilt from scratch in the order given, so pointers to the former children become
  // invalid.
  in_progress->children.clear();
  // File names are shown as they are, never translated.
  for (const auto& [id, name] : downloads)
    in_progress->children.push_back(
        Entry{.label = name, .cmd = TrayCmd{.kind = TrayCmd::Kind::ShowDownload, .download = id}});
  in_progress->enabled = !downloads.empty();
}

std::string shorten(std::string_view name) {
  constexpr std::size_t kShown = 48;
  std::string out;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < name.size() && characters < kShown) {
    const auto c = static_cast<unsigned char>(name[i]);
    // The first byte gives the length of the UTF-8 sequence: 0xE6 means three bytes. Code points
    // are counted, so a combining mark counts as a character of its own.
    std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence broken off at the end of the name is limited to the bytes that are left.
    len = std::min(len, name.size() - i);
    out.append(name.substr(i, len));
    i += len;
    ++characters;
  }
  // True only when the limit stopped the loop: 48 characters come back unchanged, 49 become 48 and
  // the ellipsis.
  if (i < name.size()) out += "\u2026";
  return out;
}

}  // namespace skerrydownloadmanager::tray
