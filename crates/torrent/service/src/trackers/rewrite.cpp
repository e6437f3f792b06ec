/*
 * Filters, lists and extends the tracker and web seed addresses in torrent files and magnet links.
 * The torrent functions split the file with top_level, and those that write it back copy untouched
 * values as encoded bytes, so the info dictionary keeps its hash. Filtering drops trackers that
 * allowed turns down and web seeds for which refusal has a reason; the left_out functions report
 * only refusal's reasons. add relies on listed to learn which trackers are already there. Many
 * intermediate values are views, so the input and the local strings behind them must stay alive
 * until the output is built.
 */
#include <algorithm>
#include <set>

#include "jvr_engine/url/url.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_torrent::trackers {

namespace {

std::string_view as_text(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes as_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Empty pieces are kept so that filter_magnet can put a link together again exactly: "a&&b" gives
// "a", "" and "b".
std::vector<std::string_view> split_keeping_empty(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    const auto next = text.find(at, start);
    pieces.push_back(text.substr(start, next == std::string_view::npos ? next : next - start));
    if (next == std::string_view::npos) return pieces;
    start = next + 1;
  }
}

bool is_tr(std::string_view name) {
  return kiln_text::same_ascii(name, "tr");
}

bool is_ws(std::string_view name) {
  return kiln_text::same_ascii(name, "ws");
}

// A flat list of byte strings ("url-list" in its list form); none for anything else.
std::optional<std::vector<std::string_view>> strings_of(std::string_view bytes) {
  if (bytes.size() < 2 || bytes.front() != 'l') return std::nullopt;
  std::vector<std::string_view> out;
  for (std::size_t at = 1; at < bytes.size();) {
    if (bytes[at] == 'e') {
      if (at + 1 != bytes.size()) return std::nullopt;
      return out;
    }
    const auto read = string(bytes, at);
    if (!read) return std::nullopt;
    out.push_back(read->first);
    at = read->second;
  }
  return std::nullopt;
}

// The web seeds of a "url-list" value: one string or a list of them.
std::vector<std::string_view> web_seeds(std::string_view value) {
  // string_at succeeds only if the whole value is one string, so a list falls through to
  // strings_of. Any other value yields no seeds.
  if (const auto one = string_at(value)) return {*one};
  return strings_of(value).value_or(std::vector<std::string_view>{});
}

// Records an address only if refusal has a reason, and only once per equal entry. The address is
// copied, so callers may pass a temporary.
void note(std::vector<LeftOut>& out, std::string_view address, bool web_seed) {
  const auto why = refusal(address);
  if (!why) return;
  LeftOut left{std::string(address), *why, web_seed};
  if (std::ranges::find(out, left) == out.end()) out.push_back(std::move(left));
}

std::string form_value(std::string_view encoded) {
  return kiln_text::lossy_utf8(jvr_engine::url::decode_form(encoded));
}

void write_tiers(std::string& out, const std::vector<std::vector<std::string_view>>& tiers) {
  out += 'l';
  for (const auto& tier : tiers) {
    out += 'l';
    for (const auto tracker : tier)
      push_string(out, tracker);
    out += 'e';
  }
  out += 'e';
}

}  // namespace

// Returns nullopt when the file, its "announce" or its "announce-list" is malformed. An entry left
// with no address is dropped together with its key.
std::optional<Bytes> filter_torrent(ByteView bytes, bool no_udp) {
  const auto entries = top_level(as_text(bytes));
  if (!entries) return std::nullopt;
  // The bytes as written: a byte that is not UTF-8 makes no address, also when a replacement
  // character would read as one.
  const auto ok = [no_udp](std::string_view tracker) { return allowed(tracker, no_udp); };
  std::string out = "d";
  for (const auto& [key, value] : *entries) {
    if (key == "announce") {
      const auto tracker = string_at(value);
      if (!tracker) return std::nullopt;
      if (!ok(*tracker)) continue;
      push_string(out, key);
      out += value;
    } else if (key == "announce-list") {
      auto tiers = list_of_lists(value);
      if (!tiers) return std::nullopt;
      std::vector<std::vector<std::string_view>> kept;
      for (auto& tier : *tiers) {
        std::erase_if(tier, [&](std::string_view tracker) { return !ok(tracker); });
        // A tier emptied by the filter is left out, so no empty list is written.
        if (!tier.empty()) kept.push_back(std::move(tier));
      }
      if (kept.empty()) continue;
      push_string(out, key);
      write_tiers(out, kept);
    } else if (key == "url-list") {
      const auto seeds = web_seeds(value);
      // If no seed has to go, the value is copied as written, which also keeps its single-string
      // form. A value that web_seeds cannot read has no seeds and passes through here too.
      if (std::ranges::none_of(seeds,
                               [](std::string_view seed) { return refusal(seed).has_value(); })) {
        push_string(out, key);
        out += value;
        continue;
      }
      std::string kept = "l";
      for (const auto seed : seeds) {
        if (!refusal(seed)) push_string(kept, seed);
      }
      // Only the opening 'l' is there, so no seed survived and the key is dropped.
      if (kept.size() == 1) continue;
      push_string(out, key);
      out += kept + "e";
    } else {
      push_string(out, key);
      out += value;
    }
  }
  out += 'e';
  return as_bytes(out);
}

// Gives the trackers as trimmed, distinct text in file order. "announce" is used only when
// "announce-list" is absent, malformed or has no tiers. An unreadable file gives an empty list.
std::vector<std::string> listed(ByteView bytes) {
  const auto entries = top_level(as_text(bytes));
  if (!entries) return {};
  std::vector<std::string_view> candidates;
  const auto list =
      std::ranges::find_if(*entries, [](const Entry& e) { return e.first == "announce-list"; });
  const auto tiers = list == entries->end() ? std::nullopt : list_of_lists(list->second);
  if (tiers && !tiers->empty()) {
    for (const auto& tier : *tiers)
      candidates.insert(candidates.end(), tier.begin(), tier.end());
  } else {
    const auto one =
        std::ranges::find_if(*entries, [](const Entry& e) { return e.first == "announce"; });
    if (one != entries->end()) {
      if (const auto tracker = string_at(one->second)) candidates.push_back(*tracker);
    }
  }
  std::vector<std::string> out;
  for (const auto candidate : candidates) {
    std::string text(kiln_text::trim_unicode(kiln_text::lossy_utf8(candidate)));
    if (!text.empty() && std::ranges::find(out, text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

// Adds each new tracker as a tier of its own after the existing ones. Trackers that are blank,
// already listed or given twice are skipped; nullopt means that the file or its "announce-list"
// could not be read.
std::optional<Bytes> add(ByteView bytes, const std::vector<std::string>& trackers) {
  const auto entries = top_level(as_text(bytes));
  if (!entries) return std::nullopt;
  const auto has = listed(bytes);
  std::vector<std::string> fresh;
  for (const auto& given : trackers) {
    std::string text(kiln_text::trim_unicode(given));
    if (text.empty() || std::ranges::find(has, text) != has.end() ||
        std::ranges::find(fresh, text) != fresh.end()) {
      continue;
    }
    fresh.push_back(std::move(text));
  }
  // With nothing to add, the input is returned byte for byte instead of being written anew.
  if (fresh.empty()) return Bytes(bytes.begin(), bytes.end());

  std::vector<std::vector<std::string_view>> tiers;
  const auto list =
      std::ranges::find_if(*entries, [](const Entry& e) { return e.first == "announce-list"; });
  if (list != entries->end()) {
    auto read = list_of_lists(list->second);
    if (!read) return std::nullopt;
    tiers = std::move(*read);
  }
  // Clients that support "announce-list" ignore "announce" when both are present, so the existing
  // tracker is copied into the new list; otherwise adding one would silently retire it.
  if (tiers.empty()) {
    for (const auto& tracker : has)
      tiers.push_back({tracker});
  }
  for (const auto& tracker : fresh)
    tiers.push_back({tracker});

  // The entries below hold views of announce_list and first_announce, so both strings must be
  // complete before their view is taken and must not change afterwards.
  std::string announce_list;
  write_tiers(announce_list, tiers);
  std::string first_announce;
  std::vector<Entry> out_entries;
  bool has_announce = false;
  for (const auto& entry : *entries) {
    if (entry.first == "announce") has_announce = true;
    // Every old "announce-list" is left out here, since the single merged one replaces it.
    if (entry.first != "announce-list") out_entries.push_back(entry);
  }
  out_entries.emplace_back("announce-list", announce_list);
  if (!has_announce) {
    push_string(first_announce, fresh.front());
    out_entries.emplace_back("announce", first_announce);
  }
  // Bencode wants dictionary keys in byte order, and the new entries were appended at the end. The
  // stable sort keeps entries with equal keys in their original order.
  std::ranges::stable_sort(out_entries, {}, &Entry::first);
  std::string out = "d";
  for (const auto& [key, value] : out_entries) {
    push_string(out, key);
    out += value;
  }
  out += 'e';
  return as_bytes(out);
}

// Kept parameters are copied exactly as written, still encoded; decoding serves only the checks. A
// link without '?' comes back unchanged.
std::string filter_magnet(std::string_view link, bool no_udp) {
  const auto question = link.find('?');
  if (question == std::string_view::npos) return std::string(link);
  std::string out(link.substr(0, question + 1));
  bool first = true;
  for (const auto piece : split_keeping_empty(link.substr(question + 1), '&')) {
    const auto equals = piece.find('=');
    if (equals != std::string_view::npos && is_tr(piece.substr(0, equals))) {
      const std::string tracker = jvr_engine::url::decode_form(piece.substr(equals + 1));
      // The decoded bytes are tested without UTF-8 replacement, as in filter_torrent.
      if (tracker.empty() || !allowed(tracker, no_udp)) continue;
    }
    if (equals != std::string_view::npos && is_ws(piece.substr(0, equals)) &&
        refusal(jvr_engine::url::decode_form(piece.substr(equals + 1)))) {
      continue;
    }
    // A flag is needed because an empty first piece adds nothing to out, yet the next piece must
    // still be preceded by '&'.
    if (!first) out += '&';
    out += piece;
    first = false;
  }
  return out;
}

// Returns the decoded, trimmed tracker addresses in link order, without blanks or repeats.
std::vector<std::string> in_magnet(std::string_view link) {
  const auto question = link.find('?');
  if (question == std::string_view::npos) return {};
  std::vector<std::string> out;
  for (const auto piece : split_keeping_empty(link.substr(question + 1), '&')) {
    if (piece.empty()) continue;
    const auto equals = piece.find('=');
    // With no '=' equals is npos, so substr takes the whole piece as the name; the check below
    // then skips it.
    const auto name = form_value(piece.substr(0, equals));
    if (!is_tr(name) || equals == std::string_view::npos) continue;
    std::string value(kiln_text::trim_unicode(form_value(piece.substr(equals + 1))));
    if (!value.empty() && std::ranges::find(out, value) == out.end()) {
      out.push_back(std::move(value));
    }
  }
  return out;
}

// Lists the addresses that cannot be parsed, with the reason. One that parses is not listed, even
// if allowed turns it down. Malformed values are passed over here, where filter_torrent may reject
// the whole file.
std::vector<LeftOut> left_out(ByteView bytes) {
  const auto entries = top_level(as_text(bytes));
  if (!entries) return {};
  std::vector<LeftOut> out;
  for (const auto& [key, value] : *entries) {
    if (key == "announce") {
      if (const auto tracker = string_at(value)) note(out, *tracker, false);
    } else if (key == "announce-list") {
      const auto tiers = list_of_lists(value);
      if (!tiers) continue;
      for (const auto& tier : *tiers) {
        for (const auto tracker : tier)
          note(out, tracker, false);
      }
    } else if (key == "url-list") {
      for (const auto seed : web_seeds(value))
        note(out, seed, true);
    }
  }
  return out;
}

std::vector<LeftOut> left_out_of_magnet(std::string_view link) {
  const auto question = link.find('?');
  if (question == std::string_view::npos) return {};
  std::vector<LeftOut> out;
  for (const auto piece : split_keeping_empty(link.substr(question + 1), '&')) {
    const auto equals = piece.find('=');
    if (equals == std::string_view::npos) continue;
    const auto name = piece.substr(0, equals);
    if (is_tr(name) || is_ws(name)) {
      // The last argument tells web seeds from trackers in the report.
      note(out, jvr_engine::url::decode_form(piece.substr(equals + 1)), is_ws(name));
    }
  }
  return out;
}

}  // namespace jvr_torrent::trackers
