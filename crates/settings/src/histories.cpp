/*
 * Keeps a history of typed texts, newest first, trimmed, without duplicates and at most twenty
 * long.
 */
#include <algorithm>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::settings {
namespace {

constexpr std::size_t kHistoryLength = 20;

}  // namespace

void remember(std::vector<std::string>& history, std::string_view text) {
  const std::string entry(kiln_text::trim_ascii(text));
  if (entry.empty()) return;
  // Erased before the insert, so a repeated text moves to the front.
  std::erase(history, entry);
  history.insert(history.begin(), entry);
  if (history.size() > kHistoryLength) history.resize(kHistoryLength);
}

}  // namespace skerrydownloadmanager::settings
