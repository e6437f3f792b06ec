/*
 * Builds the list of preferred languages from environment variables, reached through the getenv
 * passed in. An unset variable and an empty one count the same. The messages locale is found
 * first, because it decides whether LANGUAGE is read, yet it goes last in the list.
 */
#include "system_locale.hpp"

#include <string_view>

#include "kiln_i18n/region.hpp"

namespace skerrydownloadmanager::i18n {

std::vector<std::string> preferred_languages(const Getenv& getenv) {
  const auto value = [&](const char* name) {
    const char* v = getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  std::string messages;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    messages = value(name);
    if (!messages.empty()) break;
  }
  std::vector<std::string> out;
  if (!messages.empty() && !kiln_i18n::region::is_c_locale(messages)) {
    const std::string list = value("LANGUAGE");
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t end = list.find(':', start);
      if (end == std::string::npos) end = list.size();
      // Empty entries are dropped, so "de::fr" gives "de" and "fr".
      if (end > start) out.push_back(list.substr(start, end - start));
      start = end + 1;
    }
  }
  if (!messages.empty()) out.push_back(messages);
  return out;
}

}  // namespace skerrydownloadmanager::i18n
