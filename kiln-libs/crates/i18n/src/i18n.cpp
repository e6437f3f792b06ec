/*
 * Looks up translations, plural forms and the number format for a language given by its index. The
 * first two entries, "en" and "pseudo", have no catalog; the rest follow in catalog order. A
 * lookup walks the language's chain, itself and then perhaps its parent, and t and tc fall back to
 * the source text. Parsing, the system language and the default format are worked out on first
 * use, under a once flag or lock.
 */
#include "kiln_i18n/i18n.hpp"

#include <algorithm>

#include "kiln_i18n/format.hpp"
#include "kiln_i18n/region.hpp"
#include "kiln_i18n/scripts.hpp"
#include "kiln_i18n/tags.hpp"
#include "text.hpp"

namespace kiln_i18n {

Locale::Locale(std::string code, std::string_view text, std::optional<Plural> plural)
    : code_(std::move(code)), plural_(std::move(plural)), text_(text) {
  forms_ = plural_ ? plural_->categories().size() : 1;
}

const Parsed& Locale::parsed(const Warn& warn) const {
  // The text is parsed on first use, once even when threads race; the problems are reported then,
  // through the warn of that call.
  std::call_once(parsed_once_, [&] {
    parsed_ = std::make_unique<Parsed>(catalog::parse(text_, forms_));
    if (!warn) return;
    for (const auto& problem : parsed_->problems) {
      warn("translation catalog: " + code_ + "/app: " + problem + "; row skipped");
    }
  });
  return *parsed_;
}

std::unique_ptr<Locale> bare(std::string code) {
  return std::make_unique<Locale>(std::move(code), std::string_view{}, std::nullopt);
}

I18n::I18n(const std::vector<Catalog>& catalogs,
           std::function<std::vector<std::string>()> preferred, Warn warn)
    : preferred_(std::move(preferred)), warn_(std::move(warn)) {
  languages_.push_back(bare("en"));
  languages_.push_back(bare("pseudo"));
  for (const auto& c : catalogs) {
    std::string code = kiln_text::ascii_lower(c.code);
    // The two bare locales are in the list already, so a catalog coded "en" or "pseudo" is refused
    // like a duplicate.
    const bool taken = std::any_of(languages_.begin(), languages_.end(), [&](const auto& l) {
      return kiln_text::same_ascii(l->code(), code);
    });
    if (taken) {
      problems_.push_back(code + ": reserved or embedded twice; skipped");
      continue;
    }
    auto plural = Plural::for_code(code);
    if (!plural) problems_.push_back(code + ": no plural rules; plurals show in English");
    languages_.push_back(std::make_unique<Locale>(std::move(code), c.text, std::move(plural)));
  }
  // A second pass, because a parent's catalog can come after its child's. "pt-br" gets the chain
  // pt-br, pt when "pt" is present; "sr-latn" gets just itself, as "latn" is no region.
  for (Lang i = 2; i < languages_.size(); ++i) {
    Locale& l = *languages_[i];
    l.chain_.push_back(i);
    const auto dash = l.code_.rfind('-');
    if (dash == std::string::npos || !is_region(std::string_view(l.code_).substr(dash + 1))) {
      continue;
    }
    const std::string_view parent = std::string_view(l.code_).substr(0, dash);
    for (Lang j = 2; j < languages_.size(); ++j) {
      if (languages_[j]->code_ == parent) {
        if (j != i) l.chain_.push_back(j);
        break;
      }
    }
  }
}

I18n::~I18n() = default;

const Locale* I18n::locale(Lang lang) const {
  return lang < languages_.size() ? languages_[lang].get() : nullptr;
}

std::optional<std::string_view> I18n::find(Lang lang, std::initializer_list<Key> keys) const {
  const Locale* l = locale(lang);
  if (l == nullptr) return std::nullopt;
  for (const Lang step : l->chain()) {
    const Parsed& p = parsed(*languages_[step]);
    // The keys are all tried on one language before its parent, so tc prefers the plain text of
    // "pt-br" to the matching context of "pt".
    for (const Key& key : keys) {
      if (const std::string* hit = p.find(key.context, key.source)) return *hit;
    }
  }
  return std::nullopt;
}

// When nothing is found the view returned is source itself, so source must live as long as the
// result is used.
std::string_view I18n::t(Lang lang, std::string_view source) const {
  return find(lang, {{"", source}}).value_or(source);
}

std::string_view I18n::tc(Lang lang, std::string_view context, std::string_view source) const {
  return find(lang, {{context, source}, {"", source}}).value_or(source);
}

std::optional<std::string_view> I18n::plural_form(Lang lang, std::string_view key_source,
                                                  std::uint64_t n) const {
  const Locale* l = locale(lang);
  if (l == nullptr) return std::nullopt;
  for (const Lang step : l->chain()) {
    const Locale& s = *languages_[step];
    const std::string* row = parsed(s).find("@plural", key_source);
    if (row == nullptr || !s.plural()) continue;
    const auto& cats = s.plural()->categories();
    const Category c = s.plural()->category(n);
    // The last category is the default. If n's category isn't listed, such as Many for a million
    // where the list holds One and Other, Few's form is used when there is one, else the last.
    std::size_t at = cats.size() - 1;
    if (const auto it = std::find(cats.begin(), cats.end(), c); it != cats.end()) {
      at = static_cast<std::size_t>(it - cats.begin());
    } else if (const auto few = std::find(cats.begin(), cats.end(), Category::Few);
               few != cats.end()) {
      at = static_cast<std::size_t>(few - cats.begin());
    }
    std::string_view forms = *row;
    // Skip one form per earlier category: with One, Few, Many, Other and a number in Many, at is
    // 2, so "a|b|c|d" leaves "c|d", cut to "c" below.
    for (std::size_t k = 0; k < at && !forms.empty(); ++k) {
      const auto bar = forms.find('|');
      forms = bar == std::string_view::npos ? std::string_view{} : forms.substr(bar + 1);
    }
    const std::string_view form = forms.substr(0, forms.find('|'));
    if (!form.empty()) return form;
  }
  return std::nullopt;
}

bool I18n::rtl(Lang lang) const {
  const Locale* l = locale(lang);
  return scripts::rtl_tag(l != nullptr ? std::string_view(l->code()) : "en");
}

std::optional<Lang> I18n::from_code(std::string_view code) const {
  for (Lang i = 0; i < languages_.size(); ++i) {
    if (i == kPseudo) continue;
    if (kiln_text::same_ascii(languages_[i]->code(), code)) return i;
  }
  return std::nullopt;
}

std::optional<Lang> I18n::match_tag(std::string_view tag) const {
  const auto list = candidates(tag);
  if (list.empty()) return std::nullopt;
  if (list.front() == "posix" || list.front() == "c") return kEnglish;
  for (const auto& c : list) {
    if (c == "pseudo") continue;
    if (const auto lang = from_code(c)) return lang;
  }
  return std::nullopt;
}

Lang I18n::system_lang() const {
  // Settled by the first preferred tag that matches; later changes to the preferences aren't seen.
  std::call_once(system_once_, [&] {
    if (!preferred_) return;
    for (const auto& tag : preferred_()) {
      if (const auto lang = match_tag(tag)) {
        system_ = *lang;
        return;
      }
    }
  });
  return system_;
}

std::vector<Lang> I18n::languages() const {
  std::vector<Lang> out;
  // Index 1, the pseudo language, is left out; English goes in front after the sort, whatever its
  // code would give.
  for (Lang i = 2; i < languages_.size(); ++i)
    out.push_back(i);
  std::sort(out.begin(), out.end(),
            [&](Lang a, Lang b) { return languages_[a]->code() < languages_[b]->code(); });
  out.insert(out.begin(), kEnglish);
  return out;
}

std::shared_ptr<const format::Format> I18n::format() const {
  {
    std::shared_lock read(format_lock_);
    if (format_) return format_;
  }
  std::unique_lock write(format_lock_);
  // Another thread may have set the format between the two locks, so look again before making one.
  if (!format_) format_ = std::make_shared<const format::Format>(region::Region::system());
  return format_;
}

void I18n::set_format(std::shared_ptr<const format::Format> format) const {
  std::unique_lock write(format_lock_);
  // Callers that still hold the old format keep it alive through their shared pointer.
  format_ = std::move(format);
}

}  // namespace kiln_i18n
