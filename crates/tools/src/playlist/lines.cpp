// yt-dlp's listing lines read into the listing's entries.
#include "playlist/lines.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "kiln_json/json_read.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::playlist {
namespace {

constexpr std::size_t kBuffer = 8192;
// Bounds the memory one line can take, since a line is gathered across reads until its line feed
// arrives.
constexpr std::size_t kMaxLine = 262'144;

// The fields of one JSON line as they were given. entry_of() turns them into an Entry and hands
// this along too, because take() still needs the playlist's own title and count from it.
struct RawEntry {
  std::optional<std::string> id, url, webpage_url, title, playlist_title, availability;
  std::optional<double> duration;
  std::optional<std::uint64_t> playlist_index, playlist_count;
};

std::optional<RawEntry> raw_entry(std::string_view line) {
  const auto value = kiln_json::parse(line, kiln_json::Shape::only({{"id", {}},
                                                                    {"url", {}},
                                                                    {"webpage_url", {}},
                                                                    {"title", {}},
                                                                    {"playlist_title", {}},
                                                                    {"availability", {}},
                                                                    {"duration", {}},
                                                                    {"playlist_index", {}},
                                                                    {"playlist_count", {}}}));
  if (!value || !value->is_object()) return std::nullopt;
  kiln_json::ObjectReader reader(*value);
  RawEntry raw{reader.opt_text("id"),
               reader.opt_text("url"),
               reader.opt_text("webpage_url"),
               reader.opt_text("title"),
               reader.opt_text("playlist_title"),
               reader.opt_text("availability"),
               reader.opt_number("duration"),
               reader.opt_u64("playlist_index"),
               reader.opt_u64("playlist_count")};
  if (!reader.ok()) return std::nullopt;
  return raw;
}

// Two signs are checked: the placeholder titles that stand in for a video that cannot be seen, and
// the availability field. An absent availability equals none of the texts, so such an entry counts
// as available unless its title says otherwise.
bool unavailable(const std::string& title, const std::optional<std::string>& availability) {
  if (title == "[Private video]" || title == "[Deleted video]" || title == "[Unavailable video]") {
    return true;
  }
  return availability == "private" || availability == "needs_auth" ||
         availability == "premium_only" || availability == "subscriber_only";
}

bool http_address(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

// A trailing slash or fragment does not make another page.
std::string_view page_key(std::string_view address) {
  // The fragment is cut first, because a slash in front of it only becomes the last character
  // then: "page/#top" and "page" both end up as "page".
  address = address.substr(0, address.find('#'));
  while (address.ends_with('/'))
    address.remove_suffix(1);
  return address;
}

// The videos of one page all name that page as theirs; each is fetched from its own media instead.
std::string address_of(const RawEntry& raw, std::string_view page) {
  // Without a page of its own the entry has only its url, and an empty text if that is absent too;
  // entry_of() then turns the entry down.
  if (!raw.webpage_url) return raw.url.value_or("");
  if (raw.url && http_address(*raw.url) && page_key(*raw.webpage_url) == page_key(page))
    return *raw.url;
  return *raw.webpage_url;
}

std::optional<std::pair<Entry, RawEntry>> entry_of(std::string_view line, std::string_view page,
                                                   std::uint64_t position) {
  auto raw = raw_entry(line);
  if (!raw) return std::nullopt;
  std::string address = address_of(*raw, page);
  // Entries whose address is not http or https, such as a bare video id, are dropped here.
  if (!http_address(address)) return std::nullopt;
  Entry entry;
  const std::string title = raw->title.value_or("");
  const std::string_view trimmed = kiln_text::trim_unicode(title);
  // The title falls back to the id and then to the address, so an entry without a usable title
  // still shows something. The check for placeholder titles below works on this trimmed result.
  entry.title = !trimmed.empty() ? std::string(trimmed) : raw->id ? *raw->id : address;
  entry.unavailable = unavailable(entry.title, raw->availability);
  // A negative or non-finite duration is left out, and the entry itself is kept.
  if (raw->duration && std::isfinite(*raw->duration) && *raw->duration >= 0) {
    entry.duration = raw->duration;
  }
  entry.index = raw->playlist_index.value_or(position);
  entry.address = std::move(address);
  return std::pair{std::move(entry), std::move(*raw)};
}

// False once the reading is to stop.
bool take(Parts& parts, Entry entry, const RawEntry& raw) {
  std::lock_guard hold(parts.state_lock);
  Shared& state = parts.state;
  // A cancelled listing is marked done while lines may still be coming in; nothing is added after
  // that.
  if (state.done) return false;
  // Checked when one more entry arrives, so a list of exactly kMaxEntries is complete and does not
  // count as capped.
  if (state.entries.size() >= kMaxEntries) {
    state.capped = true;
    return false;
  }
  // The first entry that carries a count or a non-blank playlist title settles it for the whole
  // listing; later ones do not change it.
  if (!state.total) state.total = raw.playlist_count;
  if (!state.title && raw.playlist_title && !kiln_text::trim_unicode(*raw.playlist_title).empty()) {
    state.title = raw.playlist_title;
  }
  state.entries.push_back(std::move(entry));
  state.listed = state.entries.size();
  return true;
}

}  // namespace

// Blocks in read() until data, the end of the output or an error arrives. The line and the
// skipping flag live outside the read loop because a line may span several chunks and one chunk
// may hold several lines.
void read_lines(int fd, Parts& parts, std::string_view page, std::uint64_t position) {
  std::string line;
  bool skipping = false;
  char buffer[kBuffer];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const std::size_t feed = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, feed);
      chunk.remove_prefix(feed == std::string_view::npos ? chunk.size() : feed + 1);
      if (!skipping) line.append(piece);
      // An overlong line is emptied and the rest of it passed over, through as many reads as it
      // takes, until its line feed clears the flag below. The test comes before the one for the
      // line feed, so a line that ends in this chunk is measured too.
      if (line.size() >= kMaxLine) {
        line.clear();
        skipping = true;
      }
      if (feed == std::string_view::npos) break;
      if (!skipping) {
        if (auto entry = entry_of(line, page, position)) {
          if (!take(parts, std::move(entry->first), entry->second)) return;
          // Only an entry that was taken moves the position on; a line that gave no entry does not
          // use up a number.
          ++position;
        }
      }
      line.clear();
      skipping = false;
    }
  }
}

}  // namespace jvr_tools::playlist
