/*
 * Gives the readable name of a file's type in a wanted language, taken from the comment elements
 * of the shared MIME XML files. type_name() turns the extension into a MIME type through
 * FileIcons, and mime_comment() searches the text of that type's XML file for the best language
 * match, by plain string search and not with an XML parser. An empty string means that no name was
 * found.
 */
#include "jvr_platform/type_name.hpp"

#include <optional>

#include "desktop/shared_file.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

// Works in one pass and does not decode its own output: "&amp;lt;" becomes "&lt;", not "<". An
// entity outside the table is copied as it stands.
std::string decode_entities(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  while (!text.empty()) {
    bool named = false;
    if (text.front() == '&')
      for (const auto& [entity, c] : kNamed)
        if (text.starts_with(entity)) {
          out += c;
          text.remove_prefix(entity.size());
          named = true;
          break;
        }
    if (!named) {
      out += text.front();
      text.remove_prefix(1);
    }
  }
  return out;
}

// The xml:lang of a start tag's attributes; empty without one.
std::string lang_of(std::string_view attributes) {
  const auto at = attributes.find("xml:lang=");
  // The attribute name with its equals sign takes 9 characters and the opening quote one more, so
  // the value starts at 10.
  if (at == std::string_view::npos || at + 10 > attributes.size()) return {};
  const char quote = attributes[at + 9];
  const auto value = attributes.substr(at + 10);
  const auto end = value.find(quote);
  return end == std::string_view::npos ? std::string{} : std::string(value.substr(0, end));
}

// "pt-BR" becomes "pt_BR", so both spellings compare equal; upper and lower case still differ.
std::string normal_lang(std::string_view language) {
  std::string out(language);
  for (char& c : out)
    if (c == '-') c = '_';
  return out;
}

}  // namespace

std::string mime_comment(std::span<const fs::path> data_dirs, std::string_view mime,
                         std::string_view language) {
  // The type becomes part of a file path, so ".." is refused.
  if (mime.empty() || mime.find("..") != std::string_view::npos) return {};
  for (const fs::path& dir : data_dirs) {
    // Read on the window's thread: what stands in the file's place must not hold it or fill
    // the memory; the next folder's file is taken instead.
    const auto read = desktop::read_shared(dir / "mime" / (std::string(mime) + ".xml"));
    if (!read) continue;
    const std::string& text = *read;
    const std::string wanted = normal_lang(language);
    // "de_AT" has the base "de"; without an underscore the base is the whole language.
    const std::string base = wanted.substr(0, wanted.find('_'));
    std::optional<std::string> plain, exact, bare;
    for (std::size_t at = text.find("<comment"); at != std::string::npos;
         at = text.find("<comment", at + 1)) {
      const auto close = text.find('>', at);
      if (close == std::string::npos) break;
      const auto end = text.find("</comment>", close);
      if (end == std::string::npos) break;
      const std::string_view attributes(text.data() + at + 8, close - at - 8);
      // After the 8 characters of "<comment" only a space or the closing bracket may follow, which
      // passes over longer tag names.
      if (!attributes.empty() && attributes.front() != ' ') continue;
      std::string value =
          decode_entities(std::string_view(text).substr(close + 1, end - close - 1));
      const std::string lang = normal_lang(lang_of(attributes));
      if (lang.empty()) {
        // The first comment of each kind is kept; later ones are ignored.
        if (!plain) plain = std::move(value);
      } else if (!wanted.empty() && lang == wanted) {
        if (!exact) exact = std::move(value);
      } else if (!base.empty() && lang == base) {
        if (!bare) bare = std::move(value);
      }
    }
    // For "de_AT" the order is "de_AT", "de", then the comment without a language. The first
    // readable file decides, even when it holds no match and the result is empty.
    return exact ? *exact : bare ? *bare : plain.value_or("");
  }
  return {};
}

namespace win32 {

std::string type_name(const FileIcons& icons, std::string_view file_name,
                      std::string_view language) {
  // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz", and a name that ends
  // in a dot has no type.
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == file_name.size()) return {};
  // glob_type() is asked because it returns none for an unknown extension, where mime_type() would
  // give a generic type.
  const auto mime = icons.glob_type(file_name.substr(dot + 1));
  if (!mime) return {};
  return mime_comment(icons.places().data_dirs, *mime, language);
}

}  // namespace win32
}  // namespace jvr_platform
