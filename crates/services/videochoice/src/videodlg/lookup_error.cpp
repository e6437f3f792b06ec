// yt-dlp's error text as advice the user can act on; the first rule that matches wins.
#include "jvr_tools/commands.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

// Maps yt-dlp's error text to one sentence of advice by searching for known phrases in order.
// lookup_error lowers the text once, sends cookie failures to cookie_sentence and picks among the
// other kinds itself, with by_cookies choosing the wording where cookies matter. The sentence
// found is translated first and filled with the browser's name and the error afterwards, so the
// placeholders must survive in each translation. Text that matches no rule comes back as it was.
std::string cookie_sentence(const std::string& lower) {
  const auto holds = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // The phrase names Chrome, but the advice takes its name from {browser}, so it follows the
  // browser set by the user.
  if (holds("could not copy chrome cookie database")) {
    return "yt-dlp can't read {browser}'s cookies while {browser} is open. Close {browser} and "
           "look the page up again, or choose Firefox in Options \u2192 Sites Logins.";
  }
  // Such broad words are enough here because cookie_trouble has already accepted the text as a
  // cookie failure.
  if (holds("could not find")) {
    return "yt-dlp found no cookies of {browser} on this computer. Check the browser and its "
           "profile in Options \u2192 Sites Logins.";
  }
  if (holds("decrypt") || holds("unknown cookie version")) {
    return "{browser} keeps its cookies locked to itself on Windows, so yt-dlp can't read them. "
           "Choose Firefox in Options \u2192 Sites Logins, or use the Download video button over "
           "the video in {browser}.";
  }
  if (holds("keyring") || holds("secretstorage") || holds("kwallet")) {
    return "yt-dlp couldn't get the key to {browser}'s cookies from the system's keyring. Unlock "
           "the keyring and look the page up again.";
  }
  return "yt-dlp couldn't read {browser}'s cookies: {error}";
}

// The sentence chosen by who could have sent cookies: the chosen browser, the extension, or
// nobody.
std::string_view by_cookies(bool chosen, bool carried, std::string_view with_browser,
                            std::string_view with_carried, std::string_view without) {
  // A chosen browser outranks carried cookies if both are given.
  if (chosen) return with_browser;
  return carried ? with_carried : without;
}

}  // namespace

std::string lookup_error(std::string_view text, bool carried,
                         const std::optional<jvr_tools::proc::BrowserCookies>& browser) {
  // The phrases below are all lower case, so "Anti-Bot" or "DRM" in the text matches only through
  // this copy.
  const std::string lower = kiln_text::ascii_lower(text);
  const auto holds = [&](std::string_view part) { return lower.find(part) != std::string::npos; };
  // Without a browser the name is "?", which shows if cookie trouble is reported while no browser
  // was given.
  const std::string label(browser ? browser_label(browser->browser) : "?");
  std::string sentence;
  // Cookie trouble comes first, so a cookie error that also mentions a login still gets the cookie
  // advice.
  if (jvr_tools::proc::cookie_trouble(text)) {
    sentence = cookie_sentence(lower);
  } else if (holds("anti-bot")) {
    sentence = by_cookies(
        browser.has_value(), carried,
        "The site's bot check (Cloudflare) refused yt-dlp, even with {browser}'s cookies. Use the "
        "Download video button over the video in {browser}, or try the page again later.",
        "The site's bot check (Cloudflare) refused yt-dlp, even with your browser's cookies for "
        "this page. Try again later, or from another browser.",
        "The site's bot check (Cloudflare) refused yt-dlp. If the page opens in your browser, "
        "choose that browser in Options \u2192 Sites Logins \u2192 Cookies for video sites and "
        "look the page up again, or use the Download video button over the video.");
  } else if (jvr_tools::proc::untrusted_certificate(text)) {
    sentence =
        "The site's certificate isn't trusted, by yt-dlp nor by this computer: an antivirus's "
        "web filter or a proxy that reads HTTPS may be in the way. Turn its HTTPS scanning off, "
        "or add its certificate to the computer's, then look the page up again.";
  } else if (holds("drm")) {
    // Tested before the unsupported address: "Unsupported URL; this video is DRM protected" gets
    // this sentence, not the advice to play the video.
    sentence = "This video is protected (DRM): no tool can save it.";
  } else if (holds("unsupported url")) {
    sentence =
        "No video found on this page. Play the video, then use the Download video button "
        "over it.";
  } else if (holds("sign in") || holds("login") || holds("private video")) {
    sentence = by_cookies(
        browser.has_value(), carried,
        "The site wants you signed in, even with {browser}'s cookies. Sign in to it in "
        "{browser}, then look the page up again.",
        "The site wants you signed in, even with your browser's cookies for this page. Sign in "
        "to it in your browser, then try again.",
        "This video needs you to be signed in. Use the Download video button over it in your "
        "browser, which passes your sign-in on, or choose your browser in Options \u2192 Sites "
        "Logins \u2192 Cookies for video sites.");
  } else {
    // Returned untranslated and in its own case, not from the lowered copy.
    return std::string(text);
  }
  // {error} takes the original text too; of the sentences above, only the last one of
  // cookie_sentence uses it.
  return kiln_i18n::fill(i18n::t(sentence), {{"browser", label}, {"error", text}});
}

}  // namespace skerrydownloadmanager::videodlg
