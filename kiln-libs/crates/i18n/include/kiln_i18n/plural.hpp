#pragma once
// CLDR cardinal plural rules of one language, through ICU.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class PluralRules;
U_NAMESPACE_END

namespace kiln_i18n {

enum class Category : std::uint8_t { Zero, One, Two, Few, Many, Other };

// The order in which a "@plural" row lists its forms.
constexpr std::size_t rank(Category c) {
  return static_cast<std::size_t>(c);
}

std::string_view to_string(Category c);

class Plural {
 public:
  // The rules of a catalog code's language ("pt" without "BR" takes pt-PT's), or none when
  // the code is no tag or the locale data has no rules for its language.
  static std::optional<Plural> for_code(std::string_view code);

  Category category(std::uint64_t n) const;
  // The categories whole numbers 0 to 1000 fall into, in rank order.
  const std::vector<Category>& categories() const { return categories_; }

 private:
  std::shared_ptr<const icu::PluralRules> rules_;
  std::vector<Category> categories_;
};

}  // namespace kiln_i18n
