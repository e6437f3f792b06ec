/*
 * Decides which addresses the services are called at: the public ones, or a set of folders below
 * one base address that the hooks supply.
 */
#include "jvr_debrid/services.hpp"

#include "hooks.hpp"

namespace jvr_debrid {
namespace {

using jvr_engine::url::Url;

Url fixed(std::string_view text) {
  // The constants below always parse.
  return *Url::parse(text);
}

}  // namespace

Services Services::defaults() {
  // A base that below refuses is passed over, and the public addresses apply.
  if (auto base = hooks::debrid_base()) {
    const auto pages = hooks::debrid_pages();
    if (auto below_it = below(*base, pages.value_or("*.test"))) return *below_it;
  }
  // Filled by position. The page domains at the end are looked up with index_of(kind), so their
  // order must match it.
  return Services{
      fixed("https://api.real-debrid.com/rest/1.0/"),
      fixed("https://api.real-debrid.com/oauth/v2/"),
      fixed("https://api.alldebrid.com/"),
      fixed("https://www.premiumize.me/api/"),
      fixed("https://api.torbox.app/v1/api/"),
      fixed("https://www.mega-debrid.eu/api.php"),
      {"real-debrid.com", "alldebrid.com", "premiumize.me", "torbox.app", "mega-debrid.eu"}};
}

std::optional<Services> Services::below(std::string_view base, std::string_view pages) {
  auto root = Url::parse(base);
  if (!root || root->scheme() != "https" || root->host().empty()) return std::nullopt;
  std::string folder = root->path();
  // Joining replaces whatever follows the last slash: from "/x" the path "alldebrid/" would give
  // "/alldebrid/", from "/x/" it gives "/x/alldebrid/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  const Url at = root->with_path(folder).with_query(std::nullopt).with_fragment(std::nullopt);
  auto join = [&](std::string_view path) { return *at.join(path); };
  const std::string page(pages);
  return Services{
      join("realdebrid/rest/1.0/"),  join("realdebrid/oauth/v2/"), join("alldebrid/"),
      join("premiumize/api/"),       join("torbox/v1/api/"),       join("megadebrid/api.php"),
      {page, page, page, page, page}};
}

}  // namespace jvr_debrid
