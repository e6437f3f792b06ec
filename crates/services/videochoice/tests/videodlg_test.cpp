// The video choice helpers and the sentences for failed look-ups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_i18n/bidi.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using jvr_tools::resolve::Choice;
using jvr_tools::resolve::SubChoice;
using jvr_tools::video::Subs;

// Checks the choice helpers and the look-up sentences, mostly through tables of inputs with the
// exact result wanted. Tests that compare translated text set the language to English first, since
// the expected sentences are the English ones. The ltr helper builds the isolated form that
// choice_label gives to labels it doesn't translate. No case here needs a video site or yt-dlp:
// the error texts and tracks are written out by hand.
std::string ltr(std::string_view text) {
  return kiln_i18n::wrap(kiln_i18n::kLri, text);
}

// Covers the three ways page_title declines (no title in the request, a blank one, or a title that
// isn't the address's file name) along with the extension cutting.
TEST(VideoChoice, PageTitleReplacesATitleThatIsOnlyTheFileName) {
  struct Case {
    std::optional<std::string> request;
    const char* title;
    const char* page;
    std::optional<std::string> want;
  };
  // The title is compared with the last part of the address without its extension and query, so
  // "VID_0042" fits ".../VID_0042.MP4?x=1", even with a space after it. An address ending in "/"
  // has no file name to compare, and "Caf%C3%A9" must match in its decoded form.
  const Case cases[] = {
      {"Holiday.mp4", "VID_0042", "https://a.test/v/VID_0042.MP4?x=1", "Holiday"},
      {"Holiday.mp4", "VID_0042 ", "https://a.test/v/VID_0042.MP4?x=1", "Holiday"},
      {"Holiday.mp4", "Holiday trip", "https://a.test/v/VID_0042.MP4", std::nullopt},
      {std::nullopt, "VID_0042", "https://a.test/v/VID_0042.MP4", std::nullopt},
      {".mp4", "VID_0042", "https://a.test/v/VID_0042.mp4", ".mp4"},
      {"notes.txt", "VID_0042", "https://a.test/v/VID_0042.mp4", "notes.txt"},
      {" Clip.MP4 ", "VID_0042", "https://a.test/v/VID_0042.mp4", "Clip"},
      {"Holiday", "VID_0042", "https://a.test/v/", std::nullopt},
      {"Holiday", "Caf\u00e9", "https://a.test/v/Caf%C3%A9.webm", "Holiday"},
      {"   ", "VID_0042", "https://a.test/v/VID_0042.mp4", std::nullopt},
  };
  for (const Case& c : cases) {
    jvr_ipc::Command request;
    request.video_title = c.request;
    EXPECT_EQ(page_title(request, c.title, c.page), c.want) << c.title << " at " << c.page;
  }
}

// Compares whole labels, so both the prefix order in choice_label and the trimming of the type are
// pinned down.
TEST(VideoChoice, LabelsAndNames) {
  i18n::set_lang("en");
  // Filling isolates a value only where directions mix: not in English.
  EXPECT_EQ(choice_label("Audio only original m4a"), "Audio only, original m4a");
  EXPECT_EQ(choice_label("Audio only mp3"), "Audio only mp3");
  EXPECT_EQ(choice_label("1080p"), ltr("1080p"));
  // The prefix match minds case: a lower-case "audio only" is not taken for an audio row and
  // passes through isolated.
  EXPECT_EQ(choice_label("audio only mp3"), ltr("audio only mp3"));
  EXPECT_EQ(browser_label("whale"), "Whale");
  EXPECT_EQ(browser_label("chrome"), "Chrome");
  EXPECT_EQ(browser_label(""), "?");
  // Keys are the setting's lower-case ones, so a display name is not a key.
  EXPECT_EQ(browser_label("Firefox"), "?");
  Choice mkv;
  mkv.ext = "mkv";
  // The stem is compared with sanitize itself, which keeps the test free of its exact
  // replacements; the next check then demands that no slash is left to act as a folder.
  EXPECT_EQ(file_name("a/b: c", mkv), jvr_engine::naming::sanitize("a/b: c") + ".mkv");
  EXPECT_EQ(file_name("a/b: c", mkv).find('/'), std::string::npos);
}

// Each field gets a value of its own, so two fields swapped in from_browser would fail the
// comparison.
TEST(VideoChoice, TheBrowserContextIsTheRequests) {
  jvr_ipc::Command request;
  request.cookie_jar = {jvr_ipc::BrowserCookie{"n", "v", ".a.test", false, "/", true, 9.5}};
  request.referer = "https://a.test/page";
  request.origin = "https://a.test";
  request.user_agent = "Agent/1";
  request.cookies = "n=v";
  const auto context = from_browser(request);
  EXPECT_EQ(context.cookies, request.cookie_jar);
  EXPECT_EQ(context.referrer, request.referer);
  EXPECT_EQ(context.origin, request.origin);
  EXPECT_EQ(context.user_agent, request.user_agent);
  EXPECT_EQ(context.cookie_header, request.cookies);
  // An empty request must leave the optional fields unset rather than hold empty strings, because
  // direct_size sends a header for a value that is present and valid.
  const auto empty = from_browser(jvr_ipc::Command{});
  EXPECT_TRUE(empty.cookies.empty());
  EXPECT_EQ(empty.referrer, std::nullopt);
  EXPECT_EQ(empty.cookie_header, std::nullopt);
}

// Runs the menu in both directions, with and without the "all" row, then the request for each kind
// of file.
TEST(VideoChoice, TheSubtitleMenuBothWays) {
  // Two tracks that aren't automatic bring the "all" row, so the tracks start at position 2; the
  // list after it has only one and starts at position 1.
  const std::vector<SubChoice> three = {
      {"en", "English", false}, {"de", "German", false}, {"fr", "French", true}};
  const std::vector<SubChoice> two = {{"en", "English", false}, {"fr", "French", true}};
  struct At {
    const std::vector<SubChoice>* tracks;
    std::size_t position;
    Subs want;
  };
  // Position 5 of the three-track menu is index 3, one past the last track: no language is set,
  // but `embed` stays as given.
  for (const At& c : {At{&three, 0, {{}, false, true}}, At{&three, 1, {{"all"}, false, true}},
                      At{&three, 2, {{"en"}, false, true}}, At{&three, 4, {{"fr"}, true, true}},
                      At{&three, 5, {{}, false, true}}, At{&two, 1, {{"en"}, false, true}},
                      At{&two, 2, {{"fr"}, true, true}}}) {
    EXPECT_EQ(subs_at(*c.tracks, c.position, true), c.want) << c.position;
  }
  struct Pick {
    const std::vector<SubChoice>* tracks;
    Subs remembered;
    std::size_t want;
  };
  // The automatic track stands first so that a remembered "all" has to skip it: English is index
  // 1, which makes position 2.
  const std::vector<SubChoice> automatic_first = {{"fr", "French", true}, {"en", "English", false}};
  // "fr" is remembered as not automatic, while the track is automatic, so the second pass finds
  // it: index 2 plus offset 2 is 4. "en-GB" falls back to "en" at position 2, and "pt" fits
  // nothing and gives 0. In the last row only the first language counts: "EN_us" finds English at
  // position 1, and "de" is not looked at.
  for (const Pick& c :
       {Pick{&three, {{"all"}, false, false}, 1}, Pick{&three, {{"de"}, false, false}, 3},
        Pick{&three, {{"fr"}, false, false}, 4}, Pick{&three, {{"en-GB"}, false, false}, 2},
        Pick{&three, {{"pt"}, false, false}, 0}, Pick{&three, {{}, false, false}, 0},
        Pick{&automatic_first, {{"all"}, false, false}, 2},
        Pick{&two, {{"EN_us", "de"}, false, false}, 1}}) {
    EXPECT_EQ(pick_for(*c.tracks, c.remembered), c.want)
        << (c.remembered.langs.empty() ? "" : c.remembered.langs.front());
  }
  // The same request goes through three containers: mp4 keeps it whole, webm keeps the language
  // but loses the embedding, and mp3 loses everything.
  const Subs wanted{{"en"}, false, true};
  Choice mp4;
  mp4.format = "bv*+ba/b";
  mp4.ext = "mp4";
  Choice webm = mp4;
  webm.ext = "webm";
  Choice mp3;
  mp3.format = "mp3:192";
  mp3.ext = "mp3";
  EXPECT_EQ(subs_for_choice(mp4, wanted), (Subs{{"en"}, false, true}));
  EXPECT_EQ(subs_for_choice(webm, wanted), (Subs{{"en"}, false, false}));
  EXPECT_EQ(subs_for_choice(mp3, wanted), Subs{});
}

// Text that is no address must come back as no size, without an exception reaching the caller.
TEST(VideoChoice, NoSizeForWhatIsNoAddress) {
  // direct_size blocks its caller while the runtime works, so the runtime needs a thread other
  // than the test's own.
  jvr_engine::rt::Runtime runtime(1, 1);
  EXPECT_EQ(direct_size(runtime, "not an address", {}), std::nullopt);
}

// Compares the full sentences, so a change of wording in lookup_error has to be made here as well.
TEST(LookupError, OneSentencePerKindOfFailure) {
  i18n::set_lang("en");
  const jvr_tools::proc::BrowserCookies chrome{"chrome", std::nullopt};
  const jvr_tools::proc::BrowserCookies firefox{"firefox", std::nullopt};
  struct Case {
    const char* name;
    const char* text;
    bool carried;
    std::optional<jvr_tools::proc::BrowserCookies> browser;
    std::string want;
  };
  // Several rows hold the phrases of two rules to fix their order: "Anti-Bot check; please sign
  // in" must get the bot advice, the certificate text ends in "(drm)" and still gets the
  // certificate advice, and DRM beats the unsupported address. The keyring row gives no browser
  // and so expects "?" as the name. The bot and sign-in rows cover a chosen browser, carried
  // cookies and neither. The last row has a browser set, yet its text must come back unchanged.
  const Case cases[] = {
      {"chrome copy", "ERROR: Could not copy Chrome cookie DATABASE", false, chrome,
       "yt-dlp can't read Chrome's cookies while Chrome is open. Close Chrome and look the page "
       "up again, or choose Firefox in Options \u2192 Sites Logins."},
      {"not found", "ERROR: could not find firefox cookies database", false, firefox,
       "yt-dlp found no cookies of Firefox on this computer. Check the browser and its profile in "
       "Options \u2192 Sites Logins."},
      {"locked", "ERROR: Failed to decrypt with DPAPI", false, chrome,
       "Chrome keeps its cookies locked to itself on Windows, so yt-dlp can't read them. Choose "
       "Firefox in Options \u2192 Sites Logins, or use the Download video button over the video "
       "in Chrome."},
      {"keyring", "ERROR: failed to read from keyring", false, std::nullopt,
       "yt-dlp couldn't get the key to ?'s cookies from the system's keyring. Unlock the keyring "
       "and look the page up again."},
      {"other cookie trouble", "ERROR: failed to load cookies: odd", false, firefox,
       "yt-dlp couldn't read Firefox's cookies: ERROR: failed to load cookies: odd"},
      {"bot check with a browser", "Anti-Bot check; please sign in", false, chrome,
       "The site's bot check (Cloudflare) refused yt-dlp, even with Chrome's cookies. Use the "
       "Download video button over the video in Chrome, or try the page again later."},
      {"bot check carried", "anti-bot challenge", true, std::nullopt,
       "The site's bot check (Cloudflare) refused yt-dlp, even with your browser's cookies for "
       "this page. Try again later, or from another browser."},
      {"bot check alone", "anti-bot challenge", false, std::nullopt,
       "The site's bot check (Cloudflare) refused yt-dlp. If the page opens in your browser, "
       "choose that browser in Options \u2192 Sites Logins \u2192 Cookies for video sites and "
       "look the page up again, or use the Download video button over the video."},
      {"certificate",
       "ERROR: [SSL: CERTIFICATE_VERIFY_FAILED] unable to get local issuer certificate (drm)",
       false, std::nullopt,
       "The site's certificate isn't trusted, by yt-dlp nor by this computer: an antivirus's web "
       "filter or a proxy that reads HTTPS may be in the way. Turn its HTTPS scanning off, or add "
       "its certificate to the computer's, then look the page up again."},
      {"drm before unsupported", "ERROR: Unsupported URL; this video is DRM protected", false,
       std::nullopt, "This video is protected (DRM): no tool can save it."},
      {"unsupported", "ERROR: Unsupported URL: https://a.test/", false, std::nullopt,
       "No video found on this page. Play the video, then use the Download video button over "
       "it."},
      {"login in an address", "ERROR: HTTP Error 404 for https://a.test/login/x", false, chrome,
       "The site wants you signed in, even with Chrome's cookies. Sign in to it in Chrome, then "
       "look the page up again."},
      {"sign in carried", "Sign in to confirm", true, std::nullopt,
       "The site wants you signed in, even with your browser's cookies for this page. Sign in to "
       "it in your browser, then try again."},
      {"private video", "ERROR: Private video", false, std::nullopt,
       "This video needs you to be signed in. Use the Download video button over it in your "
       "browser, which passes your sign-in on, or choose your browser in Options \u2192 Sites "
       "Logins \u2192 Cookies for video sites."},
      {"nothing known", "ERROR: the site is down", false, chrome, "ERROR: the site is down"},
  };
  // The row's name is printed on failure, as the long sentences alone make it hard to tell which
  // rule went wrong.
  for (const Case& c : cases) {
    EXPECT_EQ(lookup_error(c.text, c.carried, c.browser), c.want) << c.name;
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::videodlg
