// The look-ups under their tokens: starting or sharing one, the answers to polls, and the
// limits on how many are kept.
#include "skerrydownloadmanager/videolookup/lookups.hpp"

#include <algorithm>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_ipc/endpoint.hpp"
#include "jvr_tools/pages.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"
#include "videolookup/run.hpp"

namespace skerrydownloadmanager::videolookup {
namespace {

namespace api = jvr_ipc::api;
// Counted in characters, not bytes: it is passed to cut, which turns it into a byte length.
constexpr std::size_t kMaxTitle = 300;
// One below the number kept, because start trims to this size before it adds its own entry, so
// recent never holds more than 20.
constexpr std::size_t kMaxRecent = 19;

// 600 whole seconds or more before now; a time after now is never old.
bool old(Clock::time_point made, Clock::time_point now) {
  return now > made && now - made >= kKeep;
}

// The limit counts characters while resize takes bytes, so the byte length of the prefix is worked
// out first; resizing to the limit itself could split a multi-byte character.
std::string cut(std::string text, std::size_t chars) {
  text.resize(kiln_text::utf8_prefix_bytes(text, chars));
  return text;
}

api::VideoChoice browser_choice(const jvr_tools::resolve::Choice& choice) {
  api::VideoChoice out;
  out.label = videodlg::choice_label(choice.label);
  out.ext = choice.ext;
  out.size = choice.size;
  out.audio = jvr_tools::resolve::sound_only(choice.format, choice.ext);
  out.height = choice.height;
  out.fps = choice.fps;
  out.kbps = choice.kbps;
  out.original = jvr_tools::resolve::original_sound(choice.format);
  out.codec = choice.codec;
  out.range = choice.range;
  // Without a size there is nothing to be approximate about, so the flag is sent only along with
  // one.
  out.approx = choice.size.has_value() && choice.approx;
  return out;
}

api::VideoLookupAnswer ready(const Search& search, std::string_view token,
                             const Found::Ready& found) {
  api::VideoLookupAnswer out = api::VideoLookupAnswer::of("ready");
  out.token = std::string(token);
  const auto own = videodlg::page_title(search.context, found.video.title, search.address);
  out.title = cut(own.value_or(found.video.title), kMaxTitle);
  // Lines go out in the menu's own order because a pick comes back as an index into found.choices.
  // Of 80 choices the browser gets 0 to 63, and pick refuses 64 and up by the same limit.
  const std::size_t count = std::min(found.choices.size(), kMaxChoices);
  for (std::size_t i = 0; i < count; ++i)
    out.choices.push_back(browser_choice(found.choices[i]));
  out.notice = notice(found.video.js_runtime_needed);
  return out;
}

api::VideoLookupAnswer failed(const Search& search, const std::string& text) {
  // Blank cookies count as none. Only when the request carried none is the browser setting asked
  // for, so the error text can tell the two cases apart.
  const bool carried =
      search.context.cookies && !kiln_text::trim_unicode(*search.context.cookies).empty();
  const auto browser = carried ? std::nullopt : jvr_tools::proc::browser_cookies();
  return api::VideoLookupAnswer::failed("error", videodlg::lookup_error(text, carried, browser));
}

}  // namespace

std::unique_lock<std::mutex> lock(const SharedFound& slot) {
  return std::unique_lock<std::mutex>(slot->lock);
}

// A video without one usable choice still becomes Ready with an empty menu; poll is what turns
// that into "no-choices". Failed is kept for look-ups that returned an error.
Found Found::of(const jvr_tools::proc::Result<jvr_tools::resolve::Looked>& result, bool ffmpeg) {
  if (!result) return Found{Failed{result.error().message()}};
  if (std::holds_alternative<jvr_tools::resolve::List>(*result)) return Found{List{}};
  const auto& video = std::get<jvr_tools::resolve::Video>(*result);
  return Found{Ready{video, jvr_tools::resolve::choices(video, ffmpeg)}};
}

Key Key::of(const jvr_ipc::Command& context, const std::optional<std::string>& store_id,
            bool ffmpeg) {
  // The values are matched to Key's fields by position, so their order must follow the
  // declaration. The title is left out on purpose of the comparison: two requests that differ only
  // in title can share a look-up.
  return Key{context.is_private, ffmpeg,          context.video_page.value_or(""),
             store_id,           context.cookies, context.cookie_jar,
             context.referer,    context.origin,  context.user_agent};
}

jvr_ipc::Command context_of(const jvr_ipc::VideoLookup& request, const jvr_ipc::Command& command) {
  // Starts from an empty command and copies only what a look-up needs, so nothing else in the
  // browser's request reaches the search or the later download.
  jvr_ipc::Command out;
  out.video_page = jvr_tools::pages::video_address(request.address);
  if (request.title) {
    std::string title = cut(std::string(kiln_text::trim_unicode(*request.title)), kMaxTitle);
    // A title of nothing but spaces leaves video_title unset rather than set to an empty text.
    if (!title.empty()) out.video_title = std::move(title);
  }
  out.cookie_jar = command.cookie_jar;
  out.referer = command.referer;
  out.origin = command.origin;
  out.cookies = command.cookies;
  out.user_agent = command.user_agent;
  out.is_private = command.is_private;
  return out;
}

// Makes absent and blank ids the same value and drops outer spaces, so " 1 " equals "1". Both
// start and pick pass ids through here; comparing a raw id with a stored one would refuse good
// picks.
std::optional<std::string> store(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = kiln_text::trim_unicode(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<api::VideoNotice> notice(bool js_runtime_needed) {
  if (!js_runtime_needed) return std::nullopt;
  return api::VideoNotice{
      std::string(i18n::t("YouTube needs a JavaScript runtime to list its video qualities: "
                          "install Node.js or Deno, then look it up again")),
      std::string(i18n::t("How to install one")),
      help::help_address("video.md#javascript-runtime").value_or("")};
}

// Each list goes by its own times, so a search that shares an older look-up can outlive its entry
// in recent. The found slot is reference-counted and stays alive for whoever still holds it, a
// running thread included.
void Lookups::prune(Clock::time_point now) {
  std::erase_if(searches, [&](const auto& entry) { return old(entry.second.started, now); });
  std::erase_if(recent, [&](const Recent& entry) { return old(entry.made, now); });
}

// Call it just before adding a search: it leaves at most 19, so the new one makes 20. The search
// dropped is the one started first, and its token then polls as "gone"; its thread, if still
// running, is not stopped.
void Lookups::make_room() {
  while (searches.size() >= kMaxSearches) {
    auto oldest = searches.begin();
    for (auto it = searches.begin(); it != searches.end(); ++it) {
      if (it->second.started < oldest->second.started) oldest = it;
    }
    searches.erase(oldest);
  }
}

// Expired, pushed out, already picked and unknown tokens all answer "gone". Polling does not renew
// a search: its 600 s run from started.
api::VideoLookupAnswer Lookups::poll(std::string_view token, Clock::time_point now) {
  prune(now);
  const auto it = searches.find(std::string(token));
  if (it == searches.end()) return api::VideoLookupAnswer::of("gone");
  const Search& search = it->second;
  // Held until the answer is built, since found and menu are references into the slot that a
  // look-up thread may write.
  auto hold = lock(search.found);
  const Found& found = search.found->found;
  if (found.looking()) return api::VideoLookupAnswer::pending(std::string(token));
  if (std::holds_alternative<Found::List>(found.value)) return api::VideoLookupAnswer::of("list");
  if (const auto* failure = std::get_if<Found::Failed>(&found.value)) {
    return failed(search, failure->text);
  }
  const auto& menu = std::get<Found::Ready>(found.value);
  if (menu.choices.empty()) {
    auto out = api::VideoLookupAnswer::failed("no-choices");
    out.notice = notice(menu.video.js_runtime_needed);
    return out;
  }
  return ready(search, token, menu);
}

std::optional<Picked> Lookups::pick(const jvr_ipc::Command& request, Clock::time_point now) {
  prune(now);
  if (!request.video_pick) return std::nullopt;
  const jvr_ipc::VideoPick& asked = *request.video_pick;
  const auto it = searches.find(asked.token);
  if (it == searches.end()) return std::nullopt;
  const Search& search = it->second;
  // A refusal here, or for a look-up without a menu, leaves the search in place, so its token can
  // still be polled and picked.
  if (search.context.is_private != request.is_private || search.store_id != store(asked.store_id) ||
      asked.choice >= kMaxChoices)
    return std::nullopt;
  std::optional<Picked> picked;
  {
    // The lock must be released before the erase below: that can drop the last reference to the
    // slot, and a mutex may not be destroyed while locked. Everything the caller needs is copied
    // into picked here, as search dangles after the erase.
    auto hold = lock(search.found);
    const auto* menu = std::get_if<Found::Ready>(&search.found->found.value);
    if (!menu || asked.choice >= menu->choices.size()) return std::nullopt;
    picked = Picked{menu->video,    menu->choices[asked.choice],
                    search.context, search.address,
                    search.title,   search.info,
                    search.ffmpeg};
  }
  // A token serves one pick.
  searches.erase(it);
  return picked;
}

bool fresh(const jvr_tools::video::Preloaded& preloaded, Clock::time_point now) {
  // Age is counted from the information slot, not from the token. If a look-up made at 0 s is
  // shared at 400 s, the new token lasts until 1000 s, but its slot stops being fresh at 600 s.
  return now - preloaded.slot.created() < kKeep;
}

// Runs on the UI thread and does not wait for the look-up. Sharing is tried before the running
// limit is checked, so a request that matches a recent look-up is answered even while two others
// run.
api::VideoLookupAnswer Lookups::start(const jvr_ipc::Command& request, Clock::time_point now,
                                      const Tools& tools) {
  const jvr_ipc::VideoLookup asked = request.video_lookup.value_or(jvr_ipc::VideoLookup{});
  prune(now);
  jvr_ipc::Command context = context_of(asked, request);
  const auto store_id = store(asked.store_id);
  const Key key = Key::of(context, store_id, tools.ffmpeg);

  for (const Recent& entry : recent) {
    if (!Key::eq(entry.key, key)) continue;
    bool share = false;
    {
      auto hold = lock(entry.found);
      const auto age = now - entry.made;
      // A finished menu is shared for 600 s, an unfinished look-up only for its first 190 s; at
      // 200 s and still looking, the same request starts afresh. Lists and failures are not
      // shared, so asking again really tries again.
      share = (std::holds_alternative<Found::Ready>(entry.found->found.value) && age < kKeep) ||
              (entry.found->found.looking() && age < kShareRunning);
    }
    if (!share) continue;
    make_room();
    const std::string token = jvr_ipc::random_token();
    // The sharer gets its own token, title and start time, but the same found and information
    // slots as the first look-up.
    searches.emplace(token, Search{context, asked.address, asked.title, now, entry.found,
                                   entry.info, store_id, tools.ffmpeg});
    return poll(token, now);
  }

  // Only this thread raises the count and the others only lower it, so the limit cannot be passed
  // between the check and the increment.
  if (running_->load() >= kMaxRunning) return api::VideoLookupAnswer::of("busy");
  running_->fetch_add(1);
  make_room();
  const std::string token = jvr_ipc::random_token();
  auto found = std::make_shared<FoundSlot>();
  const jvr_tools::video::InfoSlot info(now);
  // Keeps one entry per key: the new look-up replaces one that was not worth sharing. Being listed
  // before its thread starts, it can be shared while it still runs.
  std::erase_if(recent, [&](const Recent& entry) { return Key::eq(entry.key, key); });
  while (recent.size() > kMaxRecent)
    recent.erase(recent.begin());
  recent.push_back(Recent{key, now, found, info});
  // Built before the search below, which moves context away.
  Job job{context.video_page.value_or(asked.address),
          videodlg::from_browser(context),
          found,
          info,
          running_,
          tools};
  searches.emplace(token, Search{std::move(context), asked.address, asked.title, now, found, info,
                                 store_id, tools.ffmpeg});
  // A look-up that throws settles its own slot as it ends; one that gets no thread fails here.
  auto failed = [found, info, running = running_](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    // A thread that did start has already lowered the count and settled both slots through its own
    // cleanup in run. Doing so again here would lower the count twice for one look-up.
    if (fault.kind != kiln_tasks::Fault::Kind::NoThread) return;
    {
      auto hold = lock(found);
      found->found = Found{Found::Failed{fault.what}};
    }
    info.fail();
    running->fetch_sub(1);
  };
  // With no thread, the poll reads the failure out of the slot, so the browser learns of it in
  // this very answer.
  if (!kiln_tasks::start_detached("video lookup", std::move(failed), run, std::move(job)))
    return poll(token, now);
  return api::VideoLookupAnswer::pending(token);
}

}  // namespace skerrydownloadmanager::videolookup
