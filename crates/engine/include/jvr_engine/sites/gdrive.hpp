#pragma once
// Google Drive: the address forms of its files, folders and editors, their direct download and
// export addresses, and the pages it answers with instead of a file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/sites/page_says.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites::gdrive {

// File pages, folders and "open" pages.
inline constexpr std::string_view kDriveHost = "drive.google.com";
// Editors and exports.
inline constexpr std::string_view kDocsHost = "docs.google.com";
// Direct file downloads.
inline constexpr std::string_view kDownloadHost = "drive.usercontent.google.com";
// Where a request for a file that needs an account ends up.
inline constexpr std::string_view kSignInHost = "accounts.google.com";
// Its subdomains serve the download addresses a page's script data names.
inline constexpr std::string_view kContentDomain = "googleusercontent.com";

enum class Kind : std::uint8_t { File, Document, Spreadsheet, Presentation, Drawing, Folder };

// The editor kind of a path word ("document", "spreadsheets", "presentation", "drawings").
std::optional<Kind> from_path(std::string_view word);
// The path word of an editor kind; none for File and Folder.
std::optional<std::string_view> path(Kind kind);
// The export format of an editor kind; none for drawings, files and folders.
std::optional<std::string_view> format(Kind kind);

struct Link {
  std::string id;
  Kind kind = Kind::File;
  std::optional<std::string> resource_key;
  std::optional<std::string> account;

  bool operator==(const Link&) const = default;
};

struct FileId {
  std::string id;
  std::optional<std::string> resource_key;

  bool operator==(const FileId&) const = default;
};

using Pairs = std::vector<std::pair<std::string, std::string>>;

// At least 25 ASCII letters, digits, "-" or "_".
bool is_id(std::string_view text);

bool is_drive_host(const url::Url& address);
bool host_is(const url::Url& address, std::string_view host);

std::optional<Link> parse(const url::Url& address);
std::optional<FileId> file_id(const url::Url& address);

// The address moved to the host and path, without credentials, query and fragment, with the
// pairs as its query; scheme and port stay.
std::optional<url::Url> on(const url::Url& address, std::string_view host, std::string_view path,
                           const Pairs& pairs);

std::optional<failure::Refusal> not_a_file(const url::Url& address);
std::optional<url::Url> rewrite(const url::Url& address);
std::optional<failure::Refusal> refused(const url::Url& asked, const url::Url& answered,
                                        std::uint16_t status);
bool expects_file(const url::Url& address);
std::optional<url::Url> second_look(const url::Url& address);
PageSays read_page(const url::Url& page, std::string_view text);

}  // namespace jvr_engine::sites::gdrive
