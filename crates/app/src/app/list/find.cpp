// Find next, and selecting the download of an address.
#include <algorithm>
#include <ranges>

#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/find/find.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::app {
namespace {

std::optional<std::size_t> index_in(const std::vector<std::uint64_t>& ids, std::uint64_t id) {
  const auto it = std::ranges::find(ids, id);
  if (it == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(it - ids.begin());
}

}  // namespace

// Searches the current view first, from the cursor, and widens to the view of all rows only when
// that finds nothing. The view stays widened even if the second search fails too.
void App::find_next(const find::Query& query) {
  auto shown = shown_ids();
  auto found = query.next(shown, list.items, list.selection.cursor);
  if (!found) {
    list.view = View{View::All{}};
    shown = shown_ids();
    found = query.next(shown, list.items, list.selection.cursor);
  }
  if (!found) {
    windows.notice =
        Notice{std::string(i18n::t("Find file")),
               kiln_i18n::fill(i18n::t("Cannot find \"{text}\""),
                               {{"text", std::string(kiln_text::trim_ascii(query.text))}})};
    return;
  }
  list.selection.set(*found);
  // The index must come from the same shown ids the search used, since they were fetched again if
  // the view changed.
  list.list_state.scroll_to = index_in(shown, *found);
}

void App::select_download_of(std::string_view address) {
  // Embedded-player addresses are compared as they are until they have a page form.
  const std::string wanted(kiln_text::trim_ascii(address));
  // Searching in reverse picks the row nearest the end when several share an address: with matches
  // at 2 and 7, row 7 is selected. No match leaves view and selection alone.
  const auto match = std::ranges::find_if(
      std::views::reverse(list.items), [&](const auto& item) { return item.url.str() == wanted; });
  if (match == std::views::reverse(list.items).end()) return;
  const auto id = match->id;
  if (!index_in(shown_ids(), id)) list.view = View{View::All{}};
  list.selection.set(id);
  // The shown ids are fetched anew because the line above may have switched the view.
  list.list_state.scroll_to = index_in(shown_ids(), id);
}

}  // namespace skerrydownloadmanager::app
