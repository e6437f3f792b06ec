#include "jvr_toolkit/text/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <strings.h>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "kiln_tasks/thread.hpp"

namespace tk::text {
namespace {

bool generic(std::string_view family) {
  return family == "sans-serif" || family == "sans" || family == "serif" || family == "monospace" ||
         family == "mono";
}

bool has_family(FcPattern* p, std::string_view want) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    const std::string_view got(reinterpret_cast<const char*>(value));
    if (got.size() == want.size() && strncasecmp(got.data(), want.data(), want.size()) == 0)
      return true;
  }
  return false;
}

std::optional<FontRef> ref_of(FcPattern* p) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  if (FcPatternGetInteger(p, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return FontRef{reinterpret_cast<const char*>(file), static_cast<unsigned>(std::max(index, 0))};
}

void init_fontconfig() {
  static const bool once = FcInit() != 0;
  (void)once;
}

}  // namespace

std::optional<FontRef> find_system_font(const Query& q) {
  init_fontconfig();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(q.family.c_str()));
  if (!q.style.empty())
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(q.style.c_str()));
  if (!q.lang.empty())
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(q.lang.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FontRef> out;
  int weight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  const bool bold_asked = strcasecmp(q.style.c_str(), "bold") == 0;
  // fontconfig always answers something; a stand-in of another family is no answer here.
  if ((generic(q.family) || has_family(match, q.family)) &&
      (!bold_asked || weight >= FC_WEIGHT_BOLD))
    out = ref_of(match);
  FcPatternDestroy(match);
  return out;
}

struct SystemFontList::State {
  struct Entry {
    std::string family;
    FontRef ref;
    FcCharSet* chars = nullptr;
  };
  mutable std::mutex lock;
  mutable std::condition_variable done_cv;
  bool done = false;
  std::vector<Entry> entries;  // regular upright faces first, then by file
  ~State() {
    for (auto& e : entries)
      FcCharSetDestroy(e.chars);
  }
};

SystemFontList::SystemFontList(std::function<void()> ready) : state_(std::make_shared<State>()) {
  init_fontconfig();
  // A listing that throws, or gets no thread, has found no system fonts: the owner sees the
  // list done and empty. A refusal is told here, where the owner may hold the lock its ready
  // call takes: it reads the list's end instead.
  auto none = [state = state_, ready](const kiln_tasks::Fault& fault) {
    {
      std::lock_guard g(state->lock);
      state->done = true;
    }
    state->done_cv.notify_all();
    if (ready && fault.kind == kiln_tasks::Fault::Kind::Threw) ready();
  };
  auto listing = [state = state_, ready = std::move(ready)] {
    std::vector<State::Entry> entries;
    FcPattern* all = FcPatternCreate();
    FcObjectSet* fields =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_CHARSET, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(nullptr, all, fields);
    struct Found {
      bool regular;
      State::Entry entry;
    };
    std::vector<Found> found;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      FcChar8* family = nullptr;
      FcCharSet* chars = nullptr;
      auto ref = ref_of(p);
      if (!ref || FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetCharSet(p, FC_CHARSET, 0, &chars) != FcResultMatch)
        continue;
      int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
      FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      found.push_back({weight == FC_WEIGHT_REGULAR && slant == FC_SLANT_ROMAN,
                       {reinterpret_cast<const char*>(family), *ref, FcCharSetCopy(chars)}});
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(fields);
    FcPatternDestroy(all);
    // The same character finds the same family on every run.
    std::ranges::sort(found, [](const Found& a, const Found& b) {
      if (a.regular != b.regular) return a.regular;
      if (a.entry.ref.file != b.entry.ref.file) return a.entry.ref.file < b.entry.ref.file;
      return a.entry.ref.face < b.entry.ref.face;
    });
    for (auto& f : found)
      entries.push_back(std::move(f.entry));
    {
      std::lock_guard g(state->lock);
      state->entries = std::move(entries);
      state->done = true;
    }
    state->done_cv.notify_all();
    if (ready) ready();
  };
  thread_ = kiln_tasks::start_thread("system fonts", std::move(none), std::move(listing));
}

SystemFontList::~SystemFontList() {
  // The ready call may drop the list's last owner: the thread cannot wait for itself, and it
  // keeps the state it uses alive on its own.
  if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
}

bool SystemFontList::ready() const {
  std::lock_guard g(state_->lock);
  return state_->done;
}

bool SystemFontList::wait(std::chrono::milliseconds limit) const {
  std::unique_lock g(state_->lock);
  return state_->done_cv.wait_for(g, limit, [&] { return state_->done; });
}

std::optional<SystemFace> SystemFontList::font_for(char32_t c) const {
  std::lock_guard g(state_->lock);
  if (!state_->done) return std::nullopt;
  for (const auto& e : state_->entries)
    if (FcCharSetHasChar(e.chars, c)) return SystemFace{e.family, e.ref};
  return std::nullopt;
}

}  // namespace tk::text

// fontconfig keeps its configuration until exit and cannot be finished safely while static
// objects still hold fonts it listed; its blocks are not leaks of ours. Defined here, in the
// file every fontconfig user links, so the sanitizer build always sees it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif
