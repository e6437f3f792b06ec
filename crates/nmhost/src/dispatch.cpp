/*
 * Decides the reply to one message by trying rules in a fixed order, where the first match ends
 * the search. answer settles greetings, notices of left downloads and panel questions without the
 * GUI program; the quality menu, program requests, links and videos each have a helper. What
 * remains is a plain download, which the capture rules may leave to the browser. Delivery and
 * logging go through the Host passed in.
 */
#include "skerrydownloadmanager_nmhost/dispatch.hpp"

#include "skerrydownloadmanager_nmhost/command.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"
#include "skerrydownloadmanager_nmhost/video.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_browser::capture::CaptureRules;

constexpr std::string_view kSiteAccess =
    "the browser doesn't let the extension read this site (its site access is limited)";

// Turns the extension's word into log text: a known code gives its sentence, and an unknown word
// is cut to 32 characters with control characters made spaces, so it can't start a new log line.
std::string notice_reason(std::string_view why) {
  if (auto reason = jvr_browser::capture::from_code(why)) {
    return std::string(jvr_browser::capture::reason(*reason));
  }
  if (why == "site-access") return std::string(kSiteAccess);
  return clean(why, 32);
}

// The trimmed text when it is not empty.
std::optional<std::string> filled(const std::optional<std::string>& v) {
  if (!v) return std::nullopt;
  std::string_view t = trimmed(*v);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

Reply refused_by(const Refusal& r) {
  return Reply::failed(r.why, r.error);
}

// Rules 5 to 11: site lists, showing a download, the options and the main window.
std::optional<jvr_ipc::Command> program_request(const Message& m) {
  // Blank text counts as absent and falls to the next branch, as does a show_download that isn't a
  // web address.
  jvr_ipc::Command c;
  if (auto site = filled(m.hide_site)) {
    c.panel_hide_site = site;
  } else if (auto show = filled(m.show_site)) {
    c.panel_show_site = show;
  } else if (auto wanted = filled(m.show_download);
             wanted && (wanted->starts_with("http://") || wanted->starts_with("https://"))) {
    c.show_download = wanted;
  } else if (m.open_options) {
    c.show = m.page == "general" ? "options:general" : "options:panels";
  } else if (m.open) {
    // No field at all: the program comes to the front, started when needed.
  } else if (auto exclude = filled(m.exclude_site)) {
    c.exclude_site = exclude;
  } else if (auto include = filled(m.include_site)) {
    c.include_site = include;
  } else {
    // Not the same as the empty command above: no value sends answer on to its next rule.
    return std::nullopt;
  }
  return c;
}

}  // namespace

Reply settings_reply(const CaptureRules& rules, std::string_view browser) {
  Reply r = done();
  // A value is the reason capture is off, so capture is false exactly when capture_off is present.
  auto off = rules.capture_off(browser);
  r.version = std::string(kVersion);
  r.types = rules.auto_types;
  r.capture = !off;
  r.excluded_sites = rules.excluded_sites;
  r.excluded_addresses = rules.excluded_addresses;
  r.opened = rules.capture_opened;
  r.min_kb = rules.capture_min_kb;
  if (off) r.capture_off = std::string(jvr_browser::capture::code(*off));
  r.torrents = rules.takes_torrents();
  r.video_lookup = true;
  return r;
}

std::string left_line(std::string_view browser, std::string_view site, std::string_view name,
                      std::string_view reason, bool is_private) {
  std::string who = browser.empty() ? std::string("a browser") : std::string(browser);
  std::string what;
  // Tested first, so a private download's name and site are not used at all.
  if (is_private) {
    what = "a download from a private window";
  } else {
    std::string n = clean(name, 200);
    std::string s = clean(site, 200);
    if (blank(n) && blank(s)) {
      what = "a download";
    } else if (blank(s)) {
      what = n;
    } else if (blank(n)) {
      what = "a download from " + s;
    } else {
      what = n + " from " + s;
    }
  }
  return "browser integration: " + who + " keeps " + what + ": " + std::string(reason);
}

Reply answer(const Message& m, const CaptureRules& rules, std::string_view browser,
             const Host& host) {
  if (m.hello || m.rules) return settings_reply(rules, browser);
  if (m.declined) {
    host.log(left_line(browser, m.declined->site, m.declined->name, notice_reason(m.declined->why),
                       m.is_private));
    return done();
  }
  if (auto ask = menu_ask(m)) return quality_menu(m, *ask, rules, browser, host);
  if (m.panel) {
    std::optional<std::string_view> page;
    if (m.referrer) page = *m.referrer;
    // Only ok is filled: false here means no panel, not a failure, and comes without error or why.
    Reply r;
    r.ok = rules.panel_on(m.url, page, browser);
    return r;
  }
  if (auto request = program_request(m)) return host.deliver(*request);
  // A part without links comes here too, so links_command gets to judge it.
  if (!m.links.empty() || m.links_part) {
    auto c = links_command(m);
    return c ? host.deliver(*c) : refused_by(c.error());
  }
  if (m.video) {
    auto c = video_command(m, rules, browser);
    return c ? host.deliver(*c) : refused_by(c.error());
  }
  // Checked only now: requests such as open_options are answered above without a look at url.
  if (!downloadable(m.url)) return Reply::failed(why::kRefused, "not an http(s) or ftp(s) URL");
  if (auto reason = verdict(m, rules)) {
    host.log(left_line(browser, jvr_browser::capture::host_of(m.url), file_name_of(m),
                       jvr_browser::capture::reason(*reason), m.is_private));
    Reply r =
        Reply::failed(why::kOptions, "left to the browser by Options (" +
                                         std::string(jvr_browser::capture::name(*reason)) + ")");
    // The code sits beside the sentence, so the reason can be read without parsing text.
    r.declined = std::string(jvr_browser::capture::code(*reason));
    return r;
  }
  return host.deliver(to_command(m));
}

}  // namespace skerrydownloadmanager_nmhost
