// Whether gallery-dl reads an address, and the folder a gallery's files go to.
#include <chrono>

#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/gallery.hpp"

namespace jvr_tools::gallery {
namespace {

constexpr auto kCheckLimit = std::chrono::seconds(60);

// These wordings set "no extractor fits this address" apart from other failures of gallery-dl.
bool unsupported(std::string_view message) {
  return message.find("Unsupported URL") != std::string_view::npos ||
         message.find("No suitable extractor found") != std::string_view::npos;
}

}  // namespace

// A successful run means yes, and a failure with one of the messages above means no. Other
// failures stay errors, so a timeout is not mistaken for a no.
proc::Result<bool> handles(const Installed& program, std::string_view address) {
  auto command = proc::gallery_dl(program, {"--extractor-info"}, address);
  if (!command) return std::unexpected(command.error());
  auto ran = proc::output(std::move(*command), "gallery-dl", kCheckLimit);
  if (ran) return true;
  if (const auto* failed = std::get_if<proc::ProcError::Failed>(&ran.error().kind()))
    if (unsupported(failed->message)) return false;
  return std::unexpected(ran.error());
}

std::string name_of(const jvr_engine::url::Url& address) {
  std::string_view path = address.path();
  while (path.ends_with('/'))
    path.remove_suffix(1);
  // "/user/art/" has lost its last slash by now and gives "art". Without a slash, rfind returns
  // npos, and npos + 1 wraps to 0, which takes the whole path.
  const std::string_view last = path.substr(path.rfind('/') + 1);
  std::string name = jvr_engine::url::percent_decode(last);
  if (name.empty()) name = address.host();
  if (name.empty()) return "gallery";
  // Sanitizing comes after decoding because "%2F" only turns into a slash there.
  return jvr_engine::naming::sanitize(name);
}

}  // namespace jvr_tools::gallery
