#pragma once
// The desktop's name for a kind of file, as a file manager shows it: the comment that the
// shared-mime-info database gives the file's MIME type.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "jvr_platform/file_icons.hpp"

namespace jvr_platform {

// The <comment> of `mime/<type>.xml` in the first data folder that holds it: the one in the
// language ("pt-BR" and "pt_BR" alike, then the bare "pt"), else the untranslated one; empty
// when there is none.
std::string mime_comment(std::span<const std::filesystem::path> data_dirs, std::string_view mime,
                         std::string_view language);

namespace win32 {

// The type name of a file name by its extension; empty when no glob takes the extension, or
// the name has none.
std::string type_name(const FileIcons& icons, std::string_view file_name,
                      std::string_view language);

}  // namespace win32
}  // namespace jvr_platform
