/*
 * Turns a browser message about a video into a command for the GUI program, or into an answer that
 * needs no command. For the quality menu, menu_ask picks the kind of request and quality_menu does
 * the rest: menu_command builds the command, host.ask sends it and menu_answer reads what came
 * back. A poll goes round until_settled_on until its state is no longer pending or the time is
 * used up. video_command is a separate path and returns its command or a Refusal to the caller.
 * Nothing is kept between calls: the clock, the sleep, the log and the channel come in through
 * Host.
 */
#include "skerrydownloadmanager_nmhost/video.hpp"

#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_ipc::api::VideoLookupAnswer;
namespace state = jvr_ipc::api::state;

// Exactly "http://" or "https://" first: nothing trimmed, no other case.
bool web_address(std::string_view s) {
  return s.starts_with("http://") || s.starts_with("https://");
}

// A value that passes comes back as it was, with nothing trimmed.
std::optional<std::string> not_blank(const std::optional<std::string>& v) {
  if (v && !blank(*v)) return v;
  return std::nullopt;
}

// A single space passes here, since only a length of zero is turned down.
std::optional<std::string> not_empty(const std::optional<std::string>& v) {
  if (v && !v->empty()) return v;
  return std::nullopt;
}

// Cookies and the user agent go with look-ups and the video window alike.
void add_browser_state(jvr_ipc::Command& c, const Message& m) {
  // An empty cookie string becomes no value, while the user agent and the cookie jar are copied as
  // they are.
  c.cookies = not_empty(m.cookies);
  c.cookie_jar = m.cookie_jar;
  c.user_agent = m.user_agent;
  c.is_private = m.is_private;
}

std::optional<std::string> media_of(const std::optional<std::string>& src) {
  if (src && web_address(*src)) return src;
  return std::nullopt;
}

// A string in the result is a state to answer with at once; a Command is one to send.
std::variant<jvr_ipc::Command, std::string> lookup_command(
    const Message& m, const LookupAsk& ask, const jvr_browser::capture::CaptureRules& rules,
    std::string_view browser) {
  if (!web_address(ask.page)) return std::string(state::kUseWindow);
  std::optional<std::string_view> page;
  // A view into ask.referrer, not a copy, so it is good only while ask lives.
  if (ask.referrer) page = *ask.referrer;
  if (!rules.panel_on(ask.page, page, browser)) return std::string("off");
  jvr_ipc::Command c;
  jvr_ipc::VideoLookup lookup;
  if (auto media = media_of(ask.src)) {
    lookup.address = *media;
    // The referer follows the address: a direct media file is fetched from the page, so the page
    // stands in when fetched_with has no usable referer. A page looked up itself gets the page
    // before it, and no origin.
    c.referer = m.fetched_with.referer_or(ask.page);
    c.origin = m.fetched_with.origin_for(media);
  } else {
    lookup.address = ask.page;
    c.referer = not_empty(ask.referrer);
  }
  if (ask.title) {
    // Trimmed before the cut, so spaces in front don't use up part of kMaxTitle.
    std::string_view title = trimmed(*ask.title);
    if (!title.empty()) lookup.title = first_chars(title, video_limits::kMaxTitle);
  }
  lookup.store_id = not_blank(ask.store_id);
  c.video_lookup = std::move(lookup);
  add_browser_state(c, m);
  c.startup = true;
  return c;
}

// The length is taken after trimming and in bytes. A token that is too long is turned down, not
// shortened.
std::optional<std::string> usable_token(std::string_view token) {
  std::string_view t = trimmed(token);
  if (t.empty() || t.size() > video_limits::kMaxToken) return std::nullopt;
  return std::string(t);
}

}  // namespace

// With several fields set, look-up wins over poll and poll over pick. No value means the message
// is not for the menu.
std::optional<MenuAsk> menu_ask(const Message& m) {
  if (m.video_lookup) return MenuAsk::Lookup;
  if (m.video_poll) return MenuAsk::Poll;
  if (m.video_pick) return MenuAsk::Pick;
  return std::nullopt;
}

// ask must be what menu_ask gave for this same m: the matching optional is dereferenced without a
// check.
std::variant<jvr_ipc::Command, std::string> menu_command(
    const Message& m, MenuAsk ask, const jvr_browser::capture::CaptureRules& rules,
    std::string_view browser) {
  switch (ask) {
    case MenuAsk::Lookup:
      return lookup_command(m, *m.video_lookup, rules, browser);
    case MenuAsk::Poll: {
      auto token = usable_token(m.video_poll->token);
      if (!token) return std::string(state::kGone);
      jvr_ipc::Command c;
      c.video_poll = std::move(token);
      c.startup = true;
      return c;
    }
    case MenuAsk::Pick:
      break;
  }
  auto token = usable_token(m.video_pick->token);
  if (!token) return std::string(state::kUseWindow);
  jvr_ipc::Command c;
  c.video_pick =
      jvr_ipc::VideoPick{*token, m.video_pick->choice, not_blank(m.video_pick->store_id)};
  // A pick carries the private flag but no cookies or user agent; a poll carries none of them.
  c.is_private = m.is_private;
  c.startup = true;
  return c;
}

// Tried in this order: a failed send, a readable answer with a state, the bare word "timeout",
// then the fallback. The fallback is kGone for a poll and kUseWindow for the other two.
VideoLookupAnswer menu_answer(MenuAsk ask,
                              const std::expected<std::string, jvr_ipc::SendError>& outcome,
                              std::string_view poll_token) {
  auto fallback = [&] {
    return VideoLookupAnswer::of(ask == MenuAsk::Poll ? state::kGone : state::kUseWindow);
  };
  if (!outcome) return fallback();
  auto answer = jvr_ipc::api::read<VideoLookupAnswer>(*outcome);
  if (answer && !answer->state.empty()) return std::move(*answer);
  // The channel's own word for a controller that did not answer within its wait.
  if (trimmed(*outcome) == "timeout") {
    switch (ask) {
      case MenuAsk::Lookup:
        return VideoLookupAnswer::of(state::kBusy);
      case MenuAsk::Poll:
        // A slow controller doesn't end a poll: the same token goes back as pending, so
        // until_settled_on can ask again.
        return VideoLookupAnswer::pending(std::string(poll_token));
      case MenuAsk::Pick:
        return VideoLookupAnswer::of(state::kSent);
    }
  }
  return fallback();
}

VideoLookupAnswer until_settled_on(
    const std::function<VideoLookupAnswer()>& ask,
    const std::function<std::chrono::steady_clock::time_point()>& now,
    const std::function<void(std::chrono::milliseconds)>& sleep) {
  const auto start = now();
  for (;;) {
    VideoLookupAnswer answer = ask();
    if (answer.state != state::kPending) return answer;
    // Tested before the sleep, so no sleep starts that would reach kPollFor. With 500 ms steps and
    // 2 s in all, instant asks come at 0, 500, 1000 and 1500 ms; the last returns its pending
    // answer, as 1500 + 500 reaches 2000.
    if (now() - start + video_limits::kPollEvery >= video_limits::kPollFor) return answer;
    sleep(video_limits::kPollEvery);
  }
}

std::string lookup_line(std::string_view browser, bool is_private, std::string_view address,
                        std::string_view state) {
  std::string who = browser.empty() ? std::string("a browser") : std::string(browser);
  std::string what;
  // In a private window the address isn't even looked at, so its host can't get into the log.
  if (is_private) {
    what = "a video in a private window";
  } else {
    std::string host = clean(jvr_browser::capture::host_of(address), 200);
    what = blank(host) ? std::string("a video") : "a video on " + host;
  }
  return "browser integration: " + who + " looked up the qualities of " + what + ": " +
         clean(state, 32);
}

Reply quality_menu(const Message& m, MenuAsk ask, const jvr_browser::capture::CaptureRules& rules,
                   std::string_view browser, const Host& host) {
  auto command = menu_command(m, ask, rules, browser);
  if (auto* now = std::get_if<std::string>(&command)) return lookup(VideoLookupAnswer::of(*now));
  const auto& c = std::get<jvr_ipc::Command>(command);
  // Comes before the ask, so it is already done when the program handles the pick.
  if (ask == MenuAsk::Pick) host.allow_foreground();
  std::string poll_token = c.video_poll.value_or("");
  auto once = [&] { return menu_answer(ask, host.ask(c), poll_token); };
  // Only a poll is repeated. A look-up answered with pending goes straight back, with the token to
  // poll by.
  VideoLookupAnswer answer =
      ask == MenuAsk::Poll ? until_settled_on(once, host.now, host.sleep) : once();
  if (ask == MenuAsk::Lookup) {
    // video_lookup is set here, as lookup_command fills it in each Command it returns. The state
    // is read before answer is moved from below.
    host.log(lookup_line(browser, m.is_private, c.video_lookup->address, answer.state));
  }
  return lookup(std::move(answer));
}

std::expected<jvr_ipc::Command, Refusal> video_command(
    const Message& m, const jvr_browser::capture::CaptureRules& rules, std::string_view browser) {
  if (!web_address(m.url)) return std::unexpected(Refusal{why::kRefused, "not an http(s) page"});
  std::optional<std::string_view> page;
  if (m.referrer) page = *m.referrer;
  // An explicit request skips the panel rules but not the address check above.
  if (!m.is_explicit && !rules.panel_on(m.url, page, browser)) {
    return std::unexpected(Refusal{why::kOptions, "the video button is off here"});
  }
  jvr_ipc::Command c;
  if (auto media = media_of(m.src)) {
    c.video_page = *media;
    c.referer = m.fetched_with.referer_or(m.url);
    c.origin = m.fetched_with.origin_for(media);
    c.video_direct = m.direct;
    // The type is passed on only with a direct media address that the message also marks as
    // direct.
    if (m.direct) c.mime = not_blank(m.mime);
  } else {
    c.video_page = m.url;
    c.referer = not_empty(m.referrer);
  }
  c.video_title = not_blank(m.title);
  add_browser_state(c, m);
  return c;
}

}  // namespace skerrydownloadmanager_nmhost
