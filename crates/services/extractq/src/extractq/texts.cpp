// What the user reads of extraction: which names are archives, and why one failed.
#include <algorithm>
#include <array>
#include <variant>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_extract/volumes.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/extractq/extractq.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::extractq {
namespace {

using E = jvr_extract::Error;

// Makes an owned string of the looked-up text, since the visitor in why returns std::string from
// each of its branches.
std::string tr(std::string_view text) {
  return std::string(i18n::t(text));
}

// Supplies the words after the colon in failed. The branch is picked at compile time by the
// alternative's type, and std::visit needs one return type from all of them. An alternative not
// named here lands in the last branch, which reads e.error.message, so a new kind of error without
// that member stops the build instead of getting a wrong sentence.
std::string why(std::string_view name, const E& error) {
  return std::visit(
      [&](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::NeedsPassword>) {
          return tr("it needs a password");
        } else if constexpr (std::is_same_v<T, E::WrongPassword>) {
          return tr("the password is wrong");
        } else if constexpr (std::is_same_v<T, E::VolumeMissing>) {
          // Number 0 gets the sentence without a number; 3 gives "volume 3 of it is missing".
          if (e.number == 0) return tr("a volume of it is missing");
          // Both plural forms are the same text because n names one volume and counts nothing.
          return i18n::tn(e.number, "volume {n} of it is missing", "volume {n} of it is missing");
        } else if constexpr (std::is_same_v<T, E::Damaged>) {
          // The decoder's own words go to the log, because the sentence the user gets leaves them
          // out.
          jvr_crash::logs::logger("skerrydownloadmanager::extractq")
              .info("extract: {}: {}", name, e.text);
          return tr("it is damaged, or not the archive its name says");
        } else if constexpr (std::is_same_v<T, E::TooBig>) {
          // The text is looked up with its placeholders still in it and filled afterwards, so the
          // lookup key doesn't change with the sizes.
          return kiln_i18n::fill(
              i18n::t("it would write {size}, more than the {limit} there is room or reason for"),
              {{"size", model::size(e.size)}, {"limit", model::size(e.limit)}});
        } else if constexpr (std::is_same_v<T, E::TooManyEntries>) {
          return tr("it holds too many files or folders");
        } else if constexpr (std::is_same_v<T, E::NoSevenZip>) {
          return tr("7z and RAR archives need 7-Zip, which isn't installed");
        } else if constexpr (std::is_same_v<T, E::NoSpace>) {
          return tr(
              "there isn't enough free space for its files, Mossbrook says; nothing was "
              "changed");
        } else if constexpr (std::is_same_v<T, E::StoppedPartway>) {
          return kiln_i18n::fill(i18n::t("it stopped partway. The files extracted so far are in "
                                         "{folder}, the rest is still in the archive: Extract "
                                         "continues"),
                                 {{"folder", i18n::ltr(e.folder.string())}});
        } else if constexpr (std::is_same_v<T, E::MoveStopped>) {
          return kiln_i18n::fill(
              i18n::t("its files came out, but moving them stopped ({error}). Those moved are in "
                      "{to}, the others still in {left}; nothing was deleted"),
              {{"error", e.error},
               {"to", i18n::ltr(e.to.string())},
               {"left", i18n::ltr(e.left.string())}});
        } else if constexpr (std::is_same_v<T, E::NotAnArchive>) {
          return tr("it is not an archive JVR extracts");
        } else if constexpr (std::is_same_v<T, E::Stopped>) {
          return tr("it was stopped");
        } else {
          // os_text shortens the message for the user: "Input/output error (os error 5)" ends up
          // as "disk error: Input/output error".
          return kiln_i18n::fill(i18n::t("disk error: {error}"),
                                 {{"error", errors::os_text(e.error.message)}});
        }
      },
      error.value());
}

}  // namespace

bool archive_name(std::string_view file_name) {
  // Volume names need this test of their own: "c.7z.001" ends in none of the endings below.
  if (jvr_extract::volumes::volume_key(file_name)) return true;
  const std::string lower = kiln_text::ascii_lower(file_name);
  static constexpr std::array<std::string_view, 10> kEndings = {
      ".zip", ".7z", ".rar", ".tar", ".tgz", ".tar.gz", ".txz", ".tar.xz", ".gz", ".xz"};
  return std::ranges::any_of(kEndings, [&](std::string_view ending) {
    // The name must be longer than the ending: "a.zip" has 5 characters against 4 and passes, a
    // bare ".zip" doesn't.
    return lower.size() > ending.size() && lower.ends_with(ending);
  });
}

std::string failed(std::string_view name, const jvr_extract::Error& error) {
  // U+2068 isolates the name, so a right-to-left file name keeps its own direction and doesn't
  // reorder the sentence around it.
  return kiln_i18n::fill(i18n::t("Couldn't extract {name}: {why}"),
                         {{"name", kiln_i18n::wrap(0x2068, name)}, {"why", why(name, error)}});
}

}  // namespace skerrydownloadmanager::extractq
