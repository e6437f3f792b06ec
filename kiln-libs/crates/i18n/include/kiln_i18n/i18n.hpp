#pragma once
// The translation store: every language with its plural rules, fallback chain and catalog,
// and the look-ups over them.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiln_i18n/catalog.hpp"
#include "kiln_i18n/plural.hpp"

namespace kiln_i18n {

namespace format {
class Format;
}

// A language: its index in the store.
using Lang = std::uint32_t;

inline constexpr Lang kEnglish = 0;
inline constexpr Lang kPseudo = 1;

// Receives the warnings met while a catalog is read (the logger's source is kiln_i18n).
using Warn = std::function<void(std::string_view message)>;

class Locale {
 public:
  Locale(std::string code, std::string_view text, std::optional<Plural> plural);

  const std::string& code() const { return code_; }
  const std::vector<Lang>& chain() const { return chain_; }
  const std::optional<Plural>& plural() const { return plural_; }
  std::string_view text() const { return text_; }
  // How many forms a "@plural" row of this language has.
  std::size_t forms() const { return forms_; }

  // The catalog read on first use; its problems go to `warn` then, once.
  const Parsed& parsed(const Warn& warn) const;

 private:
  friend class I18n;

  std::string code_;
  std::vector<Lang> chain_;
  std::optional<Plural> plural_;
  std::string_view text_;
  std::size_t forms_ = 1;
  mutable std::once_flag parsed_once_;
  mutable std::unique_ptr<Parsed> parsed_;
};

// A language with only its code: English and the reserved slot.
std::unique_ptr<Locale> bare(std::string code);

struct Key {
  std::string_view context;
  std::string_view source;
};

struct Catalog {
  std::string code;
  std::string_view text;  // must outlive the store
};

class I18n {
 public:
  // `preferred` gives the user's interface languages in order, asked once for system_lang.
  I18n(const std::vector<Catalog>& catalogs, std::function<std::vector<std::string>()> preferred,
       Warn warn = {});
  ~I18n();

  // Problems met while the store was built, in order ("de: no plural rules; …").
  const std::vector<std::string>& problems() const { return problems_; }

  std::size_t size() const { return languages_.size(); }
  const Locale* locale(Lang lang) const;

  std::optional<std::string_view> find(Lang lang, std::initializer_list<Key> keys) const;
  std::string_view t(Lang lang, std::string_view source) const;
  std::string_view tc(Lang lang, std::string_view context, std::string_view source) const;
  // The form of a "@plural" row for `n` along the chain, or none (English, no row, no rules).
  std::optional<std::string_view> plural_form(Lang lang, std::string_view key_source,
                                              std::uint64_t n) const;
  bool rtl(Lang lang) const;

  std::optional<Lang> from_code(std::string_view code) const;
  std::optional<Lang> match_tag(std::string_view tag) const;
  Lang system_lang() const;
  // English first, then every catalog language by its code (the reserved slot left out).
  std::vector<Lang> languages() const;

  // The shared number format; built from the system region when none was set yet.
  std::shared_ptr<const format::Format> format() const;
  void set_format(std::shared_ptr<const format::Format> format) const;

 private:
  const Parsed& parsed(const Locale& l) const { return l.parsed(warn_); }

  std::vector<std::unique_ptr<Locale>> languages_;
  std::vector<std::string> problems_;
  std::function<std::vector<std::string>()> preferred_;
  Warn warn_;
  mutable std::once_flag system_once_;
  mutable Lang system_ = kEnglish;
  mutable std::shared_mutex format_lock_;
  mutable std::shared_ptr<const format::Format> format_;
};

}  // namespace kiln_i18n
