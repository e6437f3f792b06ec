// The report window's words: its heading, the text Send and Copy hand over, its status line.
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/crashui/report_window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"

namespace skerrydownloadmanager::crashui {
namespace {

// Sizes are divided by 1024 x 1024, though the status line labels them MB.
constexpr double kMiB = 1048576;

// 1572864 bytes give 1.5, written by the i18n number formatter.
std::string mib(std::uint64_t bytes) {
  return i18n::decimal(static_cast<double>(bytes) / kMiB, 1);
}

}  // namespace

// The text is a key in English, which the caller translates. The freeze is tested first, so a
// frozen program that has since ended still reads as one that stopped responding. A panic counts
// as an internal error only while the program lives; after that it closed unexpectedly.
std::string_view heading(jvr_crash::protocol::Kind kind, bool app_alive, bool answered_again) {
  using jvr_crash::protocol::Kind;
  if (kind == Kind::Freeze)
    return answered_again ? "Skerry Download Manager stopped responding for a while"
                          : "Skerry Download Manager stopped responding";
  if (kind == Kind::Panic && app_alive) return "Skerry Download Manager hit an internal error";
  return "Skerry Download Manager closed unexpectedly";
}

std::string full_text(std::string_view note, std::string_view report) {
  const std::string_view trimmed = kiln_text::trim_unicode(note);
  if (trimmed.empty()) return std::string(report);
  std::string out = "What I was doing:\n";
  out += trimmed;
  out += "\n\n";
  out += report;
  return out;
}

std::optional<std::string> status(const Shared& shared) {
  if (shared.fetching)
    return kiln_i18n::fill(
        i18n::t("Making the report readable: fetching the symbols ({done} of {total} MB)…"),
        {{"done", mib(shared.fetching->done)},
         {"total", shared.fetching->total ? mib(*shared.fetching->total) : std::string("?")}});
  if (shared.found)
    return kiln_i18n::fill(
        i18n::t("Already reported as issue #{number}: {title}"),
        {{"number", std::to_string(shared.found->number)}, {"title", shared.found->title}});
  // The background clears `searching` in the same change that stores the result, so no frame sees
  // the search as both running and done.
  if (shared.searching) return std::string(i18n::t("Looking for this problem on GitHub…"));
  // Comes last, so a failed fetch shows only when no search is running and no issue was found.
  if (shared.symbols_error)
    return std::string(
        i18n::t("The symbols couldn't be fetched: some lines of the report show addresses instead "
                "of names (the developers can still read them)."));
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::crashui
