// RSS 2.0, RDF and Atom read into entries. pugixml expands no entity of a document's own, and
// a document that declares a type is refused before anything of it is read.
#include "skerrydownloadmanager/rss/parse.hpp"

#include <pugixml.hpp>

#include <charconv>

#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// Loads the text into a tree, checks the tree for a type declaration and for its node count, and
// only then picks the RSS or Atom reader by the root's name. Both readers reduce an entry to one
// torrent address, a page, a date and a size, and hand these to push, which settles the id or
// drops the entry. Elements are matched by lower-cased local name, attributes by exact name.
constexpr std::string_view kTorrentType = "application/x-bittorrent";

// The local name in ASCII lower case: pubDate, dc:date and rdf:RDF read as pubdate, date, rdf.
std::string name_of(const pugi::xml_node& node) {
  std::string_view name = node.name();
  if (const auto colon = name.rfind(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return kiln_text::ascii_lower(name);
}

// The name must be given in lower case without a prefix, as name_of yields it. The first match in
// document order wins, so title and dc:title are not told apart. Without a match the empty node
// returned tests false.
pugi::xml_node child(const pugi::xml_node& node, std::string_view name) {
  for (const pugi::xml_node& c : node.children())
    if (c.type() == pugi::node_element && name_of(c) == name) return c;
  return {};
}

// The text the element starts with, its character data and sections joined, trimmed.
std::string own_text(const pugi::xml_node& node) {
  std::string out;
  // Stops at the first child that is not text, so "a<b>c</b>d" gives "a". Comments are kept as
  // nodes and end the text too.
  for (pugi::xml_node c = node.first_child();
       c && (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata); c = c.next_sibling()) {
    out += c.value();
  }
  return std::string(kiln_text::trim_unicode(out));
}

// A missing child and an empty one read the same, which lets callers fall back with a plain empty
// test.
std::string child_text(const pugi::xml_node& node, std::string_view name) {
  const pugi::xml_node found = child(node, name);
  return found ? own_text(found) : std::string();
}

std::string trimmed(const char* text) {
  return std::string(kiln_text::trim_unicode(text));
}

std::optional<std::uint64_t> size_of(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 64 bits: "+700" gives 700, while "1.5 GB" gives none.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> size_attribute(const pugi::xml_node& node, const char* name) {
  const pugi::xml_attribute a = node.attribute(name);
  if (!a) return std::nullopt;
  return size_of(a.value());
}

bool torrent_type(const pugi::xml_node& node) {
  // A missing attribute reads as empty text in pugixml and so does not match.
  return kiln_text::ascii_lower(node.attribute("type").value()) == kTorrentType;
}

void rss_item(Parsed& out, const pugi::xml_node& item) {
  const std::string title = child_text(item, "title");
  const std::string link = child_text(item, "link");
  const std::string guid = child_text(item, "guid");
  std::string torrent;
  std::optional<std::uint64_t> size;
  for (const pugi::xml_node& c : item.children()) {
    if (c.type() != pugi::node_element) continue;
    const std::string name = name_of(c);
    if (name == "enclosure") {
      // The first torrent address found is kept, whichever kind of element gave it.
      if (!torrent.empty()) continue;
      std::string address = trimmed(c.attribute("url").value());
      if (torrent_type(c) || is_torrent_link(address)) {
        torrent = std::move(address);
        // Assigned even when a size is already there, as this length belongs to the chosen
        // address. The other sources below fill only an empty size.
        size = size_attribute(c, "length");
      }
    } else if (name == "magneturi") {
      if (torrent.empty()) torrent = own_text(c);
    } else if (name == "contentlength") {
      if (!size) size = size_of(own_text(c));
    } else if (name == "attr") {
      // A name and value pair, the way Torznab feeds carry extra fields. The prefix is gone
      // already, and the names are compared exactly.
      const std::string_view kind = c.attribute("name").value();
      if (kind == "magneturl" && torrent.empty()) {
        torrent = trimmed(c.attribute("value").value());
      } else if (kind == "size" && !size) {
        size = size_attribute(c, "value");
      }
    }
  }
  // The plain link comes last, after every child has had its chance to name a torrent.
  if (torrent.empty() && is_torrent_link(link)) torrent = link;
  // A link that served as the torrent is not repeated as the page.
  const std::string page = link == torrent ? std::string() : link;
  std::string date = child_text(item, "pubdate");
  // RSS 2.0 uses pubDate; RDF feeds carry dc:date.
  if (date.empty()) date = child_text(item, "date");
  push(out, guid, title, torrent, page, date, size);
}

std::expected<Parsed, std::string> read_rss(const pugi::xml_node& root) {
  const pugi::xml_node channel = child(root, "channel");
  if (!channel) return std::unexpected(std::string("an RSS feed without a channel"));
  Parsed out;
  out.title = child_text(channel, "title");
  // RSS 2.0 keeps its items inside the channel, RDF beside it under the root, so both places are
  // walked.
  for (const pugi::xml_node& holder : {channel, root}) {
    for (const pugi::xml_node& c : holder.children()) {
      if (c.type() == pugi::node_element && name_of(c) == "item") rss_item(out, c);
    }
  }
  return out;
}

void atom_entry(Parsed& out, const pugi::xml_node& entry) {
  std::string torrent;
  std::string page;
  std::optional<std::uint64_t> size;
  for (const pugi::xml_node& link : entry.children()) {
    if (link.type() != pugi::node_element || name_of(link) != "link") continue;
    std::string href = trimmed(link.attribute("href").value());
    const pugi::xml_attribute rel_attribute = link.attribute("rel");
    // In Atom a link without rel counts as "alternate".
    const std::string_view rel = rel_attribute ? rel_attribute.value() : "alternate";
    if (torrent.empty() && (torrent_type(link) || is_torrent_link(href))) {
      torrent = std::move(href);
      size = size_attribute(link, "length");
      // href has been moved from here and must not reach the page test below.
      continue;
    }
    if (rel == "alternate" && page.empty()) page = std::move(href);
  }
  std::string date = child_text(entry, "updated");
  // The time of the last change is preferred to the time of publishing.
  if (date.empty()) date = child_text(entry, "published");
  push(out, child_text(entry, "id"), child_text(entry, "title"), torrent, page, date, size);
}

Parsed read_atom(const pugi::xml_node& root) {
  Parsed out;
  out.title = child_text(root, "title");
  for (const pugi::xml_node& c : root.children()) {
    if (c.type() == pugi::node_element && name_of(c) == "entry") atom_entry(out, c);
  }
  return out;
}

// Counts the document's nodes, stopping once past the cap.
struct Counter : pugi::xml_tree_walker {
  std::size_t nodes = 0;
  bool doctype = false;
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_doctype) doctype = true;
    // Returning false ends the walk. A document of exactly 200,000 nodes passes; a larger one
    // stops at 200,001, the count parse tests for.
    return ++nodes <= kNodeCap && !doctype;
  }
};

}  // namespace

std::expected<Parsed, std::string> parse(std::string_view text) {
  pugi::xml_document doc;
  // parse_default leaves these three kinds out of the tree. Without parse_doctype the walk could
  // not see a declaration, and comments and processing instructions would not count towards the
  // cap.
  const unsigned options =
      pugi::parse_default | pugi::parse_doctype | pugi::parse_comments | pugi::parse_pi;
  const pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result) {
    return std::unexpected(std::string(result.description()) + " at byte " +
                           std::to_string(result.offset));
  }
  Counter counter;
  doc.traverse(counter);
  if (counter.doctype)
    return std::unexpected(std::string("document type declarations are refused"));
  if (counter.nodes > kNodeCap) {
    return std::unexpected("more than " + std::to_string(kNodeCap) + " XML nodes");
  }
  const pugi::xml_node root = doc.document_element();
  const std::string root_name = root ? name_of(root) : std::string();
  if (root_name == "rss" || root_name == "rdf") return read_rss(root);
  if (root_name == "feed") return read_atom(root);
  return std::unexpected("not an RSS or Atom feed (<" + root_name + ">)");
}

bool is_torrent_link(std::string_view address) {
  const std::string a = kiln_text::ascii_lower(kiln_text::trim_unicode(address));
  if (a.starts_with("magnet:?")) return true;
  if (!a.starts_with("http://") && !a.starts_with("https://")) return false;
  // Query and fragment are cut before the ending is tested: "/a.torrent?k=1" passes,
  // "/get?f=a.torrent" does not.
  const std::string_view path = std::string_view(a).substr(0, a.find_first_of("?#"));
  return path.ends_with(".torrent");
}

void push(Parsed& into, std::string_view id, std::string_view title, std::string_view torrent,
          std::string_view page, std::string_view date, std::optional<std::uint64_t> size) {
  // Runs of white space, line breaks included, become single spaces.
  std::string clean;
  for (const std::string_view word : kiln_text::unicode_words(title)) {
    if (!clean.empty()) clean += ' ';
    clean += word;
  }
  std::string_view key;
  // The first non-empty one becomes the article's id, so an item without a guid is known by its
  // torrent address. The key may point into clean, which must stay unchanged until the article is
  // built.
  for (const std::string_view candidate : {id, torrent, page, std::string_view(clean)}) {
    if (!candidate.empty()) {
      key = candidate;
      break;
    }
  }
  if (key.empty()) return;
  into.articles.push_back(Article{std::string(key), clean, std::string(torrent), std::string(page),
                                  std::string(date), size});
}

}  // namespace skerrydownloadmanager::rss
