// How links enter the grabber, which package each joins, and what it hands back.
#include "skerrydownloadmanager/grabber/grabber.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/net/internal.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::grabber {
namespace {

namespace url = jvr_engine::url;

model::Category category_of(const Link& link) {
  return link.magnet ? model::Category(model::Category::Tag::Torrents)
                     : model::Category::of(link.name);
}

// Found on an outside page, yet leading into the user's own network.
bool guarded_link(const url::Url& address, const std::optional<std::string>& referer) {
  if (!referer) return false;
  const auto page = url::Url::parse(kiln_text::trim_ascii(*referer));
  if (!page || page->host().empty()) return false;
  return !jvr_engine::net::internal_host(page->host()) &&
         jvr_engine::net::internal_host(address.host());
}

}  // namespace

bool Link::is_page() const {
  // What the check learnt comes first; the name is only a fallback. "index.PHP" counts as a page
  // through its lowered extension, while a name without a dot, or with nothing after its last dot,
  // does not.
  if (page) return true;
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = kiln_text::ascii_lower(std::string_view(name).substr(dot + 1));
  static constexpr std::array<std::string_view, 9> kPages = {"htm", "html", "shtml", "xhtml", "php",
                                                             "asp", "aspx", "jsp",   "cgi"};
  return std::ranges::find(kPages, ext) != kPages.end();
}

url::Url address_key(const url::Url& address) {
  // Two magnet links with the same info hash but different names or trackers get one key. When no
  // hash is found, the address is treated like any other, so "a.zip#x" and "a.zip" are equal.
  if (const auto hash = transfer::magnet_hash(address.str())) {
    if (auto key = url::Url::parse("magnet:?xt=urn:btih:" + *hash)) return *std::move(key);
  }
  return address.with_fragment(std::nullopt);
}

std::string magnet_name(const url::Url& address) {
  const std::string& text = address.str();
  if (const auto mark = text.find('?'); mark != std::string::npos) {
    for (const auto& [key, value] : url::query_pairs(std::string_view(text).substr(mark + 1))) {
      if (key != "dn") continue;
      if (!kiln_text::trim_unicode(value).empty()) return value;
      // Only the first "dn" counts: if it is blank the search ends here and the info hash is tried
      // next.
      break;
    }
  }
  if (auto hash = transfer::magnet_hash(text)) return *std::move(hash);
  return text;
}

Origin Origin::of(const url::Url& address, std::string_view name,
                  const std::optional<std::string>& referer) {
  const std::string host = kiln_text::ascii_lower(address.host());
  // The volume test comes before the referer, so parts of one set on one host stay together even
  // when they were found on different pages.
  if (const auto key = jvr_extract::volumes::volume_key(name)) {
    return Origin{Volumes{host, key->base}};
  }
  if (referer) {
    if (const auto page = url::Url::parse(kiln_text::trim_ascii(*referer));
        page && !page->host().empty()) {
      std::string_view path = page->path();
      // Trailing slashes go, so that "/files" and "/files/" on one host share a package; a bare
      // "/" leaves just the host name.
      while (path.ends_with('/'))
        path.remove_suffix(1);
      return Origin{Page{kiln_text::ascii_lower(page->host()) + std::string(path)}};
    }
  }
  return Origin{Various{}};
}

std::string Origin::key() const {
  return std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        // The prefix keeps the kinds apart: a package the user's list calls "various" has the key
        // "n\nvarious" and never meets the fixed key "various". Only the key lowers the base name;
        // package_name() shows it as it was written.
        if constexpr (std::is_same_v<T, Volumes>) {
          return "v\n" + o.host + "\n" + kiln_text::ascii_lower(o.base);
        } else if constexpr (std::is_same_v<T, Page>) {
          return "p\n" + o.text;
        } else if constexpr (std::is_same_v<T, Named>) {
          return "n\n" + o.name;
        } else if constexpr (std::is_same_v<T, Various>) {
          return "various";
        } else {
          return "listed";
        }
      },
      value);
}

std::string Origin::package_name() const {
  return std::visit(
      [](const auto& o) -> std::string {
        using T = std::decay_t<decltype(o)>;
        if constexpr (std::is_same_v<T, Volumes>) {
          return o.base;
        } else if constexpr (std::is_same_v<T, Page>) {
          return o.text;
        } else if constexpr (std::is_same_v<T, Named>) {
          return o.name;
        } else if constexpr (std::is_same_v<T, Various>) {
          return std::string(i18n::t("Various files"));
        } else {
          return std::string(i18n::t("Already in the list"));
        }
      },
      value);
}

// Starts from the current category generation, which follow_categories() later hands to
// categories_changed().
Grabber::Grabber(std::filesystem::path base, model::CategoryDirs dirs, bool hide, bool del)
    : base_folder(std::move(base)),
      category_dirs(std::move(dirs)),
      categories_seen(model::generation()),
      hide_pages(hide),
      delete_default(del) {}

std::size_t Grabber::package_for(const Origin& origin) {
  const std::string key = origin.key();
  // `origins` maps a key to an index in `packages`, not to a name. A renamed package therefore
  // still receives later links of its origin, and whatever removes a package must correct the
  // indices, as drop_package() does.
  if (const auto it = origins.find(key); it != origins.end()) return it->second;
  Package package;
  package.name = origin.package_name();
  package.delete_archives = delete_default;
  packages.push_back(std::move(package));
  origins.emplace(key, packages.size() - 1);
  return packages.size() - 1;
}

// Each row that is new gets a link, a provisional name and a package. Only after the whole batch
// are Info-ZIP ends moved and the touched packages settled, since both steps need to see all the
// links together.
void Grabber::add(const std::vector<transfer::Imported>& rows,
                  const std::vector<std::string>& listed, std::string_view label) {
  const std::unordered_set<std::string> in_list(listed.begin(), listed.end());
  std::unordered_set<std::string> keys;
  for (const Link& link : links)
    keys.insert(address_key(link.url).str());
  std::set<std::size_t> touched;
  for (const transfer::Imported& row : rows) {
    auto parsed = url::Url::parse(kiln_text::trim_ascii(row.url));
    if (!parsed) continue;
    // One insert does two tests: it fails for an address already in the grabber and for one
    // repeated earlier in the same batch.
    if (!keys.insert(address_key(*parsed).str()).second) continue;
    Link link{.row = row, .url = *parsed};
    link.magnet = parsed->scheme() == "magnet";
    // This name comes from the address alone; take_answers() replaces it if the check brings a
    // usable one.
    link.name = jvr_engine::naming::sanitize(
        link.magnet ? magnet_name(*parsed) : jvr_engine::naming::answer_name(*parsed, {}));
    link.listed = in_list.contains(parsed->str());
    link.guarded = guarded_link(*parsed, row.referer);
    std::optional<Origin> origin;
    // The order decides: a link already in the download list goes to the listed package even if
    // its row names another, and a name given by the row beats what Origin::of() would derive.
    if (link.listed) {
      origin = Origin{Origin::Listed{}};
    } else if (row.package && !kiln_text::trim_unicode(*row.package).empty()) {
      origin = Origin{Origin::Named{std::string(kiln_text::trim_unicode(*row.package))}};
    } else {
      origin = Origin::of(*parsed, link.name, row.referer);
    }
    link.package = package_for(*origin);
    // Fetched anew for every row, because package_for() may grow the vector and leave an older
    // reference dangling.
    Package& package = packages[link.package];
    // The first password a package gets is its password.
    if (row.password && !row.password->empty() && package.password.empty()) {
      package.password = *row.password;
    }
    // Must follow the name and the magnet flag, which category_of() reads.
    link.category = category_of(link);
    link.picked = !link.listed;
    touched.insert(link.package);
    links.push_back(std::move(link));
  }
  // Joining comes before settling: it can remove packages and renumber `touched`, and the moved
  // links change what their packages settle to.
  join_info_zip_ends(touched);
  settle({touched.begin(), touched.end()});
  if (label.empty()) return;
  // The label is compared with whole entries, not searched for as a substring. With "Page, List"
  // and the label "List", the first entry fails, six characters are dropped, and the second
  // matches, so nothing is appended.
  std::string_view rest = source;
  while (!rest.empty()) {
    const auto comma = rest.find(", ");
    if (rest.substr(0, comma) == label) return;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 2);
  }
  source = source.empty() ? std::string(label) : source + ", " + std::string(label);
}

void Grabber::join_info_zip_ends(std::set<std::size_t>& touched) {
  // The last part of an Info-ZIP set (x.zip after x.z01, x.z02...) tells no volume by its name:
  // it joins the package of its parts from the same host, whichever came first.
  for (Link& link : links) {
    // Links in the listed package and links whose row named a package stay where they were put.
    if (link.listed || link.magnet || (link.row.package && !link.row.package->empty()) ||
        !kiln_text::ascii_lower(link.name).ends_with(".zip")) {
      continue;
    }
    // Builds the same origin the parts had, so the lookup needs no search through the links:
    // "Photos.zip" is looked up under its host and the base "photos". The suffix test above
    // ensures there are four characters to cut.
    const Origin parts{Origin::Volumes{kiln_text::ascii_lower(link.url.host()),
                                       link.name.substr(0, link.name.size() - 4)}};
    const auto it = origins.find(parts.key());
    if (it == origins.end() || it->second == link.package) continue;
    const std::size_t left = link.package;
    link.package = it->second;
    touched.insert(link.package);
    // The link has already moved, so this finds only others still in the package it left.
    if (std::ranges::any_of(links, [&](const Link& l) { return l.package == left; })) {
      touched.insert(left);
    } else {
      // This renumbers packages in place, including the index just given to this link, but adds
      // and removes no links, so the loop over them goes on undisturbed.
      drop_package(left, touched);
    }
  }
}

// No link may still be in the package: its index would then silently name the one that moves up.
// With index 2 dropped, 1 stays 1 and 3 becomes 2, applied alike to the links, `current`,
// `origins` and `touched`.
void Grabber::drop_package(std::size_t index, std::set<std::size_t>& touched) {
  packages.erase(packages.begin() + static_cast<std::ptrdiff_t>(index));
  const auto after = [&](std::size_t i) { return i > index ? i - 1 : i; };
  for (Link& link : links)
    link.package = after(link.package);
  current = after(current);
  // The dropped package's origins must go before the shift; afterwards the next package's origins
  // would carry this index as well and be erased with them.
  std::erase_if(origins, [&](const auto& origin) { return origin.second == index; });
  for (auto& origin : origins)
    origin.second = after(origin.second);
  std::set<std::size_t> moved;
  for (const std::size_t i : touched)
    if (i != index) moved.insert(after(i));
  touched = std::move(moved);
}

// Works out a package's folder and extract setting from its links. If all share a category the
// folder is that category's; with mixed categories, or no links, it is empty. Values the user has
// edited are left alone, so this can be run again at any time.
void Grabber::settle(const std::vector<std::size_t>& indices) {
  for (const std::size_t index : indices) {
    if (index >= packages.size()) continue;
    std::optional<model::Category> shared;
    bool one = true;
    bool archive = false;
    bool any = false;
    for (const Link& link : links) {
      if (link.package != index) continue;
      // The first link sets the category the others are compared with, so the optional is filled
      // before it is read.
      if (!any) shared = link.category;
      any = true;
      if (!(link.category == *shared)) one = false;
      if (!link.magnet && extractq::archive_name(link.name)) archive = true;
    }
    Package& package = packages[index];
    const std::string folder =
        any && one ? model::category_folder(*shared, base_folder, category_dirs).string()
                   : std::string();
    if (!package.folder_edited) package.folder = folder;
    if (!package.extract_edited) package.extract = archive;
  }
}

void Grabber::follow_categories() {
  if (!model::categories_changed(categories_seen)) return;
  // Names are unchanged here, but the category they lead to may differ; the links are updated
  // first because settle() compares their stored categories.
  for (Link& link : links)
    link.category = category_of(link);
  std::vector<std::size_t> all(packages.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    all[i] = i;
  settle(all);
}

// Packages keep their order, and links keep theirs within each. A ticked page is still left out
// while pages are hidden, and a package with nothing left to hand back is dropped.
std::vector<Picked> Grabber::picked() const {
  std::vector<Picked> out;
  for (std::size_t index = 0; index < packages.size(); ++index) {
    const Package& package = packages[index];
    Picked p;
    for (const Link& link : links) {
      if (link.package != index || !link.picked || (hide_pages && link.is_page())) continue;
      p.links.push_back({link.row, link.name, link.size});
    }
    if (p.links.empty()) continue;
    p.name = package.name;
    p.folder = std::string(kiln_text::trim_unicode(package.folder));
    if (!package.password.empty()) p.password = package.password;
    p.extract = package.extract;
    // Deleting depends on extracting: the package keeps its own setting, but it is handed back as
    // false while extract is off.
    p.delete_archives = package.extract && package.delete_archives;
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace skerrydownloadmanager::grabber
