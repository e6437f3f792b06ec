/*
 * Turns source texts into the current language. The first look-up unpacks the catalogs and builds
 * the store over them; both are function-local statics, so this happens once. Look-ups ask `lang`,
 * which makes the system language current through `use_lang` when none is set. `use_lang` also
 * replaces the store's number format, which `tn` reads. The language and the cached writing
 * direction share one lock, which is released before the store is called.
 */
#include "skerrydownloadmanager/i18n/i18n.hpp"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <utility>

#include "embedded.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_i18n/format.hpp"
#include "kiln_i18n/region.hpp"
#include "kiln_text/ascii.hpp"
#include "lookups.hpp"
#include "os_text.hpp"
#include "system_locale.hpp"

namespace skerrydownloadmanager::i18n {
namespace {

// The current language: written by the controller, read by every look-up.
struct Current {
  std::shared_mutex lock;
  std::optional<kiln_i18n::Lang> lang;
  // The writing direction of the last language asked about: every text drawn asks, and the
  // answer reads the language's tag.
  std::optional<std::pair<kiln_i18n::Lang, bool>> rtl;
};

Current& current() {
  static Current c;
  return c;
}

// The language part of a tag in lower case: "pt-BR" and "pt_BR" both give "pt". A tag without a
// separator is taken whole.
std::string primary(std::string_view tag) {
  return kiln_text::ascii_lower(tag.substr(0, tag.find_first_of("-_")));
}

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::i18n");
}

// Catalog warnings are the program's log's, like every other warning.
void warn(std::string_view message) {
  log().warn("translations: {}", message);
}

// Each line becomes its own log entry. It is passed as an argument, not as the format, so braces
// in it stay plain text.
void warn_lines(const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);)
    log().warn("{}", line);
}

}  // namespace

std::unique_ptr<kiln_i18n::I18n> build_store(const std::vector<kiln_i18n::Catalog>& catalogs,
                                             std::ostream& err) {
  auto store = std::make_unique<kiln_i18n::I18n>(
      catalogs, [] { return preferred_languages([](const char* n) { return std::getenv(n); }); },
      warn);
  for (const auto& problem : store->problems())
    err << "translations: " << problem << '\n';
  return store;
}

const std::vector<kiln_i18n::Catalog>& catalogs() {
  // Holds the whole result, not just the catalogs, because they point into its text. After a
  // failed unpacking the pointer is still valid and the list is empty.
  static const auto unpacked = [] {
    std::ostringstream problems;
    auto out = unpack_catalogs(embedded::catalog_stream(), embedded::catalog_slices(), problems);
    warn_lines(problems.str());
    return out;
  }();
  return unpacked->catalogs;
}

const kiln_i18n::I18n& i18n() {
  static const auto store = [] {
    std::ostringstream problems;
    auto out = build_store(catalogs(), problems);
    warn_lines(problems.str());
    return out;
  }();
  return *store;
}

void use_lang(kiln_i18n::Lang lang) {
  {
    std::unique_lock write(current().lock);
    current().lang = lang;
  }
  const auto* locale = i18n().locale(lang);
  const std::string language = locale != nullptr ? locale->code() : "en";
  // With a system tag of "de-AT", German gets Austrian number formats, while French gets the
  // region derived from its own code.
  const auto system = kiln_i18n::region::Region::system();
  // The user's own region applies while it speaks the interface's language.
  const auto region = primary(system.tag) == primary(language)
                          ? system
                          : kiln_i18n::region::Region::from_tag(language);
  i18n().set_format(std::make_shared<const kiln_i18n::format::Format>(region));
}

kiln_i18n::Lang lang() {
  {
    std::shared_lock read(current().lock);
    if (current().lang) return *current().lang;
  }
  // The shared lock must be gone by now: `use_lang` locks the same mutex exclusively, and a thread
  // still holding it would block itself.
  const kiln_i18n::Lang system = i18n().system_lang();
  use_lang(system);
  return system;
}

std::string code() {
  const auto* locale = i18n().locale(lang());
  return locale != nullptr ? locale->code() : "en";
}

std::string system_code() {
  const auto* locale = i18n().locale(i18n().system_lang());
  return locale != nullptr ? locale->code() : "en";
}

void set_lang(const std::optional<std::string>& code) {
  const auto found = code ? i18n().from_code(*code) : std::nullopt;
  use_lang(found.value_or(i18n().system_lang()));
}

bool cjk_code(std::string_view code) {
  return code == "ja" || code == "ko" || code == "zh-hans" || code == "zh-hant";
}

std::string_view t(std::string_view source) {
  return i18n().t(lang(), source);
}

std::string_view tc(std::string_view context, std::string_view source) {
  return i18n().tc(lang(), context, source);
}

std::string tn_in(const kiln_i18n::I18n& store, kiln_i18n::Lang lang, std::uint64_t count,
                  std::string_view one, std::string_view other) {
  // The count is grouped by the region even in English, unlike `integer`.
  const std::string written = store.format()->integer(count);
  // Plural entries are looked up under both English forms joined by a bar, as in "{n} file|{n}
  // files". Without an entry the English rule decides: 1 takes `one`, 0 and 2 take `other`.
  std::string key;
  key.reserve(one.size() + other.size() + 1);
  key.append(one).append("|").append(other);
  const auto form = store.plural_form(lang, key, count).value_or(count == 1 ? one : other);
  // The left-to-right isolate keeps the digits and separators in order inside right-to-left text.
  const std::string n = kiln_i18n::wrap(kiln_i18n::kLri, written);
  return kiln_i18n::fill(form, {{"n", n}});
}

std::string tn(std::uint64_t count, std::string_view one, std::string_view other) {
  const kiln_i18n::Lang l = lang();
  return tn_in(i18n(), l, count, one, other);
}

std::string tn_english(std::uint64_t count, std::string_view one, std::string_view other) {
  const kiln_i18n::I18n& store = i18n();
  std::string key;
  key.reserve(one.size() + other.size() + 1);
  key.append(one).append("|").append(other);
  std::optional<std::string_view> form;
  if (const auto english = store.from_code("en")) form = store.plural_form(*english, key, count);
  return kiln_i18n::fill(form.value_or(count == 1 ? one : other), {{"n", std::to_string(count)}});
}

// The cached direction is stored with its language, so a language change needs no clearing: the
// old pair no longer matches and is replaced. Threads that miss together compute the same answer,
// and the last write stands.
bool rtl() {
  const kiln_i18n::Lang l = lang();
  {
    std::shared_lock g(current().lock);
    if (current().rtl && current().rtl->first == l) return current().rtl->second;
  }
  const bool rtl = i18n().rtl(l);
  std::unique_lock g(current().lock);
  current().rtl = {l, rtl};
  return rtl;
}

std::string os_text(std::string_view text) {
  return os_text_for(text, rtl());
}

std::string isolate(std::string_view text) {
  return kiln_i18n::wrap(kiln_i18n::kFsi, text);
}

std::string ltr(std::string_view text) {
  return kiln_i18n::wrap(kiln_i18n::kLri, text);
}

}  // namespace skerrydownloadmanager::i18n
