/*
 * Works out file names from the request or its first answer, and judges from type, name and size
 * whether a file rather than a page is meant. name_for ranks the sources of a name, and
 * names_by_bytes goes through the same sources to tell whether sniffing can add anything, so the
 * two have to change together. Both ask service_names first about the unlocking service's name.
 * extension_in is the test behind the guesses of expects_other_file.
 */
#include "download/request/derive.hpp"

#include <algorithm>
#include <array>
#include <filesystem>

#include "download/request/classify.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_engine/naming/undot.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "naming/words.hpp"

namespace jvr_engine::download {
namespace {

// In bytes. A larger expected size speaks against a page, unless the name itself has a page
// extension.
constexpr std::uint64_t kPageSizeMax = 262'144;

// A name the unlocking service reported wins over the address when the answer names nothing.
bool service_names(const http::Head& head, const std::optional<unlock::Unlocked>& unlocked) {
  return unlocked && unlocked->name && !naming::blank(*unlocked->name) &&
         !head.headers.contains("Content-Disposition");
}

}  // namespace

std::string name_for(const http::Head& head, std::optional<std::string_view> sniffed,
                     const std::optional<unlock::Unlocked>& unlocked, const Options& options) {
  if (service_names(head, unlocked)) return naming::undotted(naming::sanitize(*unlocked->name));
  auto disposition = header_text(head.headers, "Content-Disposition");
  auto type = header_str(head.headers, "Content-Type");
  naming::NameHints hints;
  if (disposition) hints.disposition = *disposition;
  hints.content_type = type;
  hints.sniffed = sniffed;
  if (options.title) hints.title = *options.title;
  return naming::answer_name(head.url, hints);
}

bool names_by_bytes(const http::Head& head, const std::optional<unlock::Unlocked>& unlocked) {
  auto disposition = header_text(head.headers, "Content-Disposition");
  if (service_names(head, unlocked)) return false;
  // A disposition that yields no name does not settle the matter; the address and the type are
  // still asked.
  if (disposition && naming::disposition_name(*disposition)) return false;
  if (!naming::untyped(naming::address_name(head.url))) return false;
  auto type = header_str(head.headers, "Content-Type");
  return !type || !naming::type_extension(*type);
}

std::optional<std::string> dest_name(const Request& request) {
  if (!request.names_file) return std::nullopt;
  // A path that ends in a separator has an empty file name here, which counts as no name.
  std::string name = request.dest.filename().string();
  if (name.empty() || !kiln_text::valid_utf8(name)) return std::nullopt;
  return name;
}

bool expects_other_file(std::optional<std::string_view> expected_type,
                        std::optional<std::uint64_t> expected_size,
                        std::optional<std::string_view> destination_name, const url::Url& address) {
  if (expected_type) {
    std::string_view type = kiln_text::trim_unicode(*expected_type);
    // A stated type decides alone, whatever the name or size: text/html gives false, video/mp4
    // true. A blank one is treated as absent.
    if (!type.empty()) return !is_web_page_type(type);
  }
  std::string name = destination_name ? std::string(*destination_name)
                                      : naming::answer_name(address, naming::NameHints{});
  if (extension_in(name, never_a_page_extensions())) return true;
  // Exactly 262,144 is not over the limit. At 300,000 bytes a name without an extension counts as
  // a file.
  if (expected_size && *expected_size > kPageSizeMax) return !extension_in(name, kPageExtensions);
  return false;
}

bool extension_in(std::string_view name, std::span<const std::string_view> extensions) {
  std::string ext = std::filesystem::path(std::string(name)).extension().string();
  // Fewer than two characters means no extension or a lone dot, as in "file."; the leading dot of
  // ".profile" starts none either. Of "a.tar.gz" only gz is compared.
  if (ext.size() < 2 || !kiln_text::valid_utf8(ext)) return false;
  std::string_view bare = std::string_view(ext).substr(1);
  return std::ranges::any_of(
      extensions, [&](std::string_view entry) { return kiln_text::same_ascii(bare, entry); });
}

}  // namespace jvr_engine::download
