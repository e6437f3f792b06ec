/*
 * Follows a native-messaging manifest to the program it names and sorts the outcome into three
 * states: no usable manifest, a program that isn't there, or a program file that exists.
 * Holder::of builds the state, and path() reads back the one path that state carries.
 * registered_manifest supplies the other end, turning a registered value into a manifest path.
 */
#include "jvr_browser/browser_holder.hpp"

#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "file_text.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/space.hpp"

namespace jvr_browser::browsers {

namespace json = kiln_json;

namespace {

namespace fs = std::filesystem;

// The trimmed, non-empty program a manifest names, or none.
std::optional<std::string> program_named(const fs::path& manifest) {
  auto text = detail::read_utf8_file(manifest);
  if (!text) return std::nullopt;
  // The shape names the one member wanted here, and being static it is built once and reused by
  // later calls.
  static const json::Shape shape = json::Shape::only(std::vector{kManifestProgram});
  auto doc = json::parse(*text, shape);
  if (!doc || !doc->is_object()) return std::nullopt;
  auto it = doc->find(kManifestProgram);
  if (it == doc->end() || !it->is_string()) return std::nullopt;
  std::string_view trimmed = kiln_text::trim_unicode(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

Holder Holder::of(const fs::path& manifest) {
  auto named = program_named(manifest);
  if (!named) return Holder(ManifestGone{manifest});
  fs::path program(*named);
  // A relative program is taken from the manifest's folder, not the working directory:
  // "/opt/x/host.json" naming "bin/host" gives "/opt/x/bin/host".
  if (!program.is_absolute() && manifest.has_parent_path()) {
    program = manifest.parent_path() / program;
  }
  std::error_code ec;
  fs::file_status status = fs::status(program, ec);
  // The status follows symbolic links, so a link to a regular file is alive, while a dangling link
  // or a folder counts as gone.
  if (ec || !fs::is_regular_file(status)) return Holder(ProgramGone{std::move(program)});
  return Holder(Alive{std::move(program)});
}

const fs::path& Holder::path() const {
  return std::visit(
      [](const auto& state) -> const fs::path& {
        using T = std::decay_t<decltype(state)>;
        if constexpr (std::is_same_v<T, ManifestGone>) {
          return state.manifest;
        } else {
          return state.program;
        }
      },
      state_);
}

fs::path registered_manifest(std::string_view value) {
  std::string_view text = kiln_text::trim_unicode(value);
  // Quotes go after the outer trim, so spaces inside the quotes stay part of the path.
  while (!text.empty() && text.front() == '"')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == '"')
    text.remove_suffix(1);
  return fs::path(text);
}

}  // namespace jvr_browser::browsers
