/*
 * Turns a filter text into directives and finds the level at which a target logs.
 * parse_directives() cuts the text at commas and hands each piece to parse_one(); level_for() then
 * picks among the resulting directives for one target. Nothing here keeps state, so one list can
 * be matched again for every logger.
 */
#include "jvr_crash/logs/filter.hpp"
#include "kiln_text/ascii.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace jvr_crash::logs {
namespace {

// Only these six words are levels. The match ignores ASCII case, so "INFO" is info.
std::optional<spdlog::level::level_enum> level_named(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, spdlog::level::level_enum>, 6> kNames{{
      {"trace", spdlog::level::trace},
      {"debug", spdlog::level::debug},
      {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},
      {"error", spdlog::level::err},
      {"off", spdlog::level::off},
  }};
  for (const auto& [name, level] : kNames) {
    if (kiln_text::same_ascii(text, name)) {
      return level;
    }
  }
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  if (target.empty()) return false;
  return std::ranges::all_of(target, [](char c) {
    // The cast keeps std::isalnum defined for bytes above 127, which are negative where char is
    // signed.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':' || c == '-';
  });
}

// A target alone turns on everything of it.
std::optional<Directive> parse_one(std::string_view text) {
  const auto eq = text.find('=');
  if (eq == std::string_view::npos) {
    // Levels are tried first, so "debug" alone is a bare level and never a target.
    if (auto level = level_named(text)) return Directive{std::nullopt, *level};
    if (valid_target(text)) return Directive{std::string(text), spdlog::level::trace};
    return std::nullopt;
  }
  const std::string_view target = kiln_text::trim_ascii(text.substr(0, eq));
  const auto level = level_named(kiln_text::trim_ascii(text.substr(eq + 1)));
  if (!valid_target(target) || !level) return std::nullopt;
  return Directive{std::string(target), *level};
}

}  // namespace

std::optional<std::vector<Directive>> parse_directives(std::string_view text) {
  std::vector<Directive> out;
  while (!kiln_text::trim_ascii(text).empty()) {
    const auto comma = text.find(',');
    const std::string_view piece = kiln_text::trim_ascii(text.substr(0, comma));
    // Without a comma the piece was the whole rest, and the emptied text ends the loop.
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    // Stray commas are harmless: "warn,,jvr=debug" gives two directives.
    if (piece.empty()) continue;
    auto directive = parse_one(piece);
    if (!directive) return std::nullopt;
    out.push_back(std::move(*directive));
  }
  return out;
}

std::vector<Directive> default_directives() {
  std::vector<Directive> out{{std::nullopt, spdlog::level::warn}};
  // "jvr" covers "jvr::x" but not "jvr_app", so each of these names needs its own entry.
  for (const char* own : {"jvr", "jvr_app", "skerrydownloadmanager", "jvr_engine", "jvr_torrent",
                          "jvr_crash", "jvr_tools", "jvr_ipc", "jvr_remote", "jvr_cnl"}) {
    out.push_back({own, spdlog::level::info});
  }
  // The dump reader's own diagnostics are noise in a report's making; only its errors count.
  for (const char* reader : {"jvr_crash::analyze", "jvr_crash::symbols"})
    out.push_back({reader, spdlog::level::err});
  return out;
}

spdlog::level::level_enum level_for(const std::vector<Directive>& directives,
                                    std::string_view target) {
  std::optional<spdlog::level::level_enum> bare;
  std::size_t best_length = 0;
  std::optional<spdlog::level::level_enum> best;
  for (const Directive& d : directives) {
    if (!d.target) {
      bare = d.level;
      continue;
    }
    const std::string& t = *d.target;
    // The "::" check keeps "jvr_engine" from covering "jvr_engine_other".
    const bool covers =
        target == t || (target.starts_with(t) && target.substr(t.size()).starts_with("::"));
    // Of two directives for the same target the later wins, as the later of two bare levels does.
    if (covers && t.size() >= best_length) {
      best_length = t.size();
      best = d.level;
    }
  }
  if (best) return *best;
  return bare.value_or(spdlog::level::off);
}

}  // namespace jvr_crash::logs
