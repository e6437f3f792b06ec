/*
 * Gives each kind of torrent error two forms: a sentence for the user and a debug form that names
 * the kind and its fields. Both visit the same variant, so a new kind needs a branch in each or
 * the build fails.
 */
#include "jvr_torrent/torrent_error.hpp"

#include "kiln_text/visible.hpp"

namespace jvr_torrent {

namespace {

// Inherits from the lambdas and brings in their call operators as one overload set, so std::visit
// picks the branch by the alternative's type. The branches must agree on one return type, hence
// the explicit std::string on those returning literals.
template <class... F>
struct ErrorVisit : F... {
  using F::operator()...;
};
// clang before 17 deduces no aggregate's arguments without a guide.
template <class... F>
ErrorVisit(F...) -> ErrorVisit<F...>;

}  // namespace

std::string TorrentError::text() const {
  return std::visit(
      ErrorVisit{
          [](const NotATorrent&) -> std::string {
            return "this is not a magnet link or a .torrent file";
          },
          [](const UnsafeName& u) -> std::string {
            // The path goes through visible, so a 0x01 byte prints as \x01. The debug form keeps
            // such bytes raw.
            return "this torrent has a file name that isn't safe to write here: " +
                   kiln_text::visible(u.path) + " (" + std::string(u.why) + ")";
          },
          [](const MetadataTimeout&) -> std::string {
            return "no peer sent the torrent's file list in time";
          },
          [](const Unknown&) -> std::string { return "this torrent is not in the list"; },
          [](const Engine& e) { return e.text; },
      },
      value_);
}

std::string TorrentError::debug() const {
  return std::visit(ErrorVisit{
                        [](const NotATorrent&) -> std::string { return "NotATorrent"; },
                        [](const UnsafeName& u) -> std::string {
                          return "UnsafeName { path: \"" + u.path + "\", why: \"" +
                                 std::string(u.why) + "\" }";
                        },
                        [](const MetadataTimeout&) -> std::string { return "MetadataTimeout"; },
                        [](const Unknown&) -> std::string { return "Unknown"; },
                        [](const Engine& e) { return "Engine(\"" + e.text + "\")"; },
                    },
                    value_);
}

TorrentError engine(std::string_view text) {
  return TorrentError::Engine{std::string(text)};
}

}  // namespace jvr_torrent
