// The Help menu's pages and the problem report: each hands a web address to the system.
#include <array>

#include "jvr_browser/extension.hpp"
#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_platform/system_info.hpp"
#include "jvr_tools/install_kind.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"

#ifndef JVR_COMMIT
// Seven characters long, so `short_revision` shows it whole.
#define JVR_COMMIT "unknown"
#endif

namespace skerrydownloadmanager::help {
namespace {

// Folder names in lower case, as `language_folder` lowers the code before looking it up. A
// language left out, such as "en", gets the address without a folder.
constexpr std::array<std::string_view, 21> kHelpLanguages = {
    "es", "pt-br", "pt", "fr", "de", "ru", "ar", "zh-hans", "ja", "ko", "tr",
    "it", "id",    "vi", "hi", "fa", "pl", "uk", "nl",      "th", "bn"};

bool plain_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

bool translated(std::string_view code) {
  for (const std::string_view known : kHelpLanguages)
    if (known == code) return true;
  return false;
}

// Tries the full code first, then the part before "-" or "_": "pt-BR" gives "/pt-br", "de_AT"
// falls back to "/de", and "zh-Hant" gives nothing because plain "zh" is not listed.
std::string language_folder(std::string_view language) {
  const std::string code = kiln_text::ascii_lower(language);
  if (translated(code)) return "/" + code;
  const std::string head = code.substr(0, code.find_first_of("-_"));
  if (translated(head)) return "/" + head;
  return {};
}

// Seven hexadecimal characters of the build's source revision.
std::string short_revision() {
  const std::string_view commit = JVR_COMMIT;
  return std::string(commit.substr(0, 7));
}

}  // namespace

std::string_view version() {
  return jvr_cli::kVersion;
}

std::string revision() {
  return short_revision();
}

// `site` must come without a closing slash, since what is added starts with one. For
// "options.md#speed" in "de" the name is "options.md", the path "/help/options.html", and the
// result the site followed by "/de/help/options.html#speed".
std::string page_url(std::string_view site, std::string_view page, std::string_view language) {
  const auto hash = page.find('#');
  const std::string_view name = page.substr(0, hash);
  std::string path;
  if (name.empty()) {
    path = "/";
  } else if (name == "README.md") {
    path = "/help/";
  } else {
    std::string_view stem = name;
    if (stem.ends_with(".md")) stem.remove_suffix(3);
    path = "/help/" + std::string(stem) + ".html";
  }
  std::string address = std::string(site) + language_folder(language) + path;
  if (hash != std::string_view::npos) address += "#" + std::string(page.substr(hash + 1));
  return address;
}

std::optional<std::string> help_address(std::string_view page) {
  const auto site = jvr_platform::makers_site();
  if (!site) return std::nullopt;
  return page_url(*site, page, i18n::code());
}

// Each hands its page to the desktop, which the off-screen test mode only logs.
bool open_page(std::string_view page) {
  auto address = help_address(page);
  if (!address) return false;
  launch::open_page(std::move(*address));
  return true;
}

bool support() {
  const auto site = jvr_platform::makers_site();
  if (!site) return false;
  launch::open_page(*site + "/pricing.html");
  return true;
}

// The store page does not depend on the makers' site, so this can succeed in a build without one;
// only the fallback page needs it.
bool rate_in_store() {
  if (auto store = jvr_browser::extension::store_page()) {
    launch::open_page(*store);
    return true;
  }
  return open_page("browser-integration.md");
}

std::string without_site() {
  return std::string(
      i18n::t("This build has no web site: its help is the README that comes with it, and a "
              "problem report goes to whoever gave you this build."));
}

// Tests the same condition on which `open_page` and `support` return false, so a control disabled
// by this text is one whose click would have done nothing.
std::optional<std::string> no_site_reason() {
  if (jvr_platform::makers_site()) return std::nullopt;
  return without_site();
}

std::string form_encoded(std::string_view value) {
  std::string out;
  for (const char c : value) {
    // Made unsigned before the shift: a plain `char` may be negative for bytes above 127 and would
    // then index outside the digits. Text is encoded byte by byte, so "é" in UTF-8 becomes
    // "%C3%A9", and "a b+c" becomes "a+b%2Bc".
    const auto byte = static_cast<unsigned char>(c);
    if (plain_byte(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0xF];
    }
  }
  return out;
}

ReportFacts report_facts() {
  return ReportFacts{
      jvr_platform::os_name(),
      jvr_platform::os_version(),
      std::string(jvr_cli::kVersion) + " (" + short_revision() + ")",
      i18n::code(),
      std::string(jvr_tools::update::Install::find().description()),
  };
}

std::string report_address(std::string_view site, const ReportFacts& facts) {
  const std::array<std::pair<std::string_view, const std::string*>, 5> pairs = {{
      {"os", &facts.os},
      {"os-version", &facts.os_version},
      {"version", &facts.version},
      {"language", &facts.language},
      {"install", &facts.install},
  }};
  // The facts follow the "#", in the fragment, which a browser does not send with its request; the
  // page itself has to read them. Since "support" comes first, each pair can start with "&", and
  // encoding keeps an "&" inside a value from starting a new pair.
  std::string address = std::string(site) + "/help.html#support";
  for (const auto& [name, value] : pairs)
    address += "&" + std::string(name) + "=" + form_encoded(*value);
  return address;
}

// The site is looked up before the thread starts, so the return value can tell whether there is a
// page; true means the work was handed over, not that the page opened.
bool report_problem() {
  auto site = jvr_platform::makers_site();
  if (!site) return false;
  // The system's description may take a look at files and a process; the UI goes on.
  launch::spawn("report-problem", [site = std::move(*site)] {
    launch::open_page(report_address(site, report_facts()));
  });
  return true;
}

// Copies the text before each link and its label, then cuts `text` behind the closing ")": "see
// [docs](a.html)." gives "see docs.". When a bracket, the "](" or the ")" is not found, the loop
// stops and the rest is kept as it stands.
std::string link_texts(std::string_view text) {
  std::string out;
  while (true) {
    const auto open = text.find('[');
    if (open == std::string_view::npos) break;
    const auto middle = text.find("](", open + 1);
    const auto close = middle == std::string_view::npos ? middle : text.find(')', middle + 2);
    if (close == std::string_view::npos) break;
    out.append(text.substr(0, open));
    out.append(text.substr(open + 1, middle - open - 1));
    text.remove_prefix(close + 1);
  }
  out.append(text);
  return out;
}

}  // namespace skerrydownloadmanager::help
