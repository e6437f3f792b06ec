#include <algorithm>

#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {
namespace {

constexpr std::size_t kHistoryLength = 20;

}  // namespace

void remember(std::vector<std::string>& history, std::string_view text) {
  constexpr std::string_view kWhite = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return;
  const std::string entry(text.substr(first, text.find_last_not_of(kWhite) - first + 1));
  std::erase(history, entry);
  history.insert(history.begin(), entry);
  if (history.size() > kHistoryLength) history.resize(kHistoryLength);
}

}  // namespace skerrydownloadmanager::settings
