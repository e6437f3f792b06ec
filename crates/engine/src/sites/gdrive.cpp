/*
 * Recognises the many forms of Google Drive and Docs addresses and turns them into direct download
 * or export addresses. parse checks the host, splits the path and lets locate find the kind and
 * id; rewrite, not_a_file and expects_file build on the resulting Link. file_id also accepts
 * confirmed download addresses, which parse declines, so an address made by rewrite is not
 * rewritten again but still counts as a file. refused reads the outcome of a request from its
 * final host and status.
 */
#include "jvr_engine/sites/gdrive.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "address_parts.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::sites::gdrive {
namespace {

using Segments = std::span<const std::string_view>;

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

// A "/u/{n}/" account prefix: its number, and the segments after it.
std::optional<std::string_view> account(Segments& rest) {
  if (rest.size() >= 2 && rest[0] == "u" && is_digits(rest[1])) {
    std::string_view number = rest[1];
    rest = rest.subspan(2);
    return number;
  }
  return std::nullopt;
}

// The single "id" of the query, when it is a file id.
std::optional<std::string> query_id(const parts::Pairs& pairs) {
  std::optional<std::string> id;
  for (const auto& [name, value] : pairs) {
    if (name != "id") continue;
    // A second "id" makes the address ambiguous, so it is declined even if both values agree.
    if (id) return std::nullopt;
    id = value;
  }
  if (!id || !is_id(*id)) return std::nullopt;
  return id;
}

// account is a view into the address's path, so parse copies it into the Link before returning.
struct Located {
  Kind kind;
  std::string id;
  std::optional<std::string_view> account;
};

// Matches the path forms in turn; once the first segment settles the form, a mismatch further on
// returns nullopt instead of trying the next. "/drive/u/1/folders/" plus an id gives a Folder with
// account "1", while "/drive/my-drive" gives nothing.
std::optional<Located> locate(const url::Url& address, Segments all, const parts::Pairs& pairs) {
  bool drive = host_is(address, kDriveHost);
  bool docs = host_is(address, kDocsHost);
  bool download = host_is(address, kDownloadHost);
  if (all.empty()) return std::nullopt;
  std::string_view head = all[0];
  Segments rest = all.subspan(1);

  if (drive && head == "drive") {
    auto number = account(rest);
    if (!rest.empty() && rest[0] == "mobile") rest = rest.subspan(1);
    if (rest.size() >= 2 && rest[0] == "folders" && is_id(rest[1])) {
      return Located{Kind::Folder, std::string(rest[1]), number};
    }
    return std::nullopt;
  }
  if (drive && all.size() == 1 && (head == "embeddedfolderview" || head == "folderview")) {
    auto id = query_id(pairs);
    if (!id) return std::nullopt;
    return Located{Kind::Folder, std::move(*id), std::nullopt};
  }
  if (docs) {
    if (auto kind = from_path(head)) {
      auto number = account(rest);
      bool two = rest.size() == 2;
      // "export" isn't among these words, so the export addresses that rewrite builds are not
      // located again.
      bool three = rest.size() == 3 &&
                   one_of(rest[2], {"edit", "view", "copy", "preview", "htmlview", "mobilebasic"});
      if ((two || three) && rest[0] == "d" && is_id(rest[1])) {
        return Located{*kind, std::string(rest[1]), number};
      }
      return std::nullopt;
    }
  }
  if ((drive || docs) && head == "file") {
    // account shortens rest only when it finds a prefix, so "/file/u/0/d/ID/view" and
    // "/file/d/ID/view" pass the same checks below.
    auto number = account(rest);
    bool two = rest.size() == 2;
    bool three = rest.size() == 3 && one_of(rest[2], {"view", "edit", "preview"});
    if ((two || three) && rest[0] == "d" && is_id(rest[1])) {
      return Located{Kind::File, std::string(rest[1]), number};
    }
    return std::nullopt;
  }
  if (all.size() == 1 && one_of(head, {"uc", "open", "download"})) {
    // A download address that already carries its confirmation is fetched as it stands.
    if (download && parts::first(pairs, "confirm")) return std::nullopt;
    auto id = query_id(pairs);
    if (!id) return std::nullopt;
    return Located{Kind::File, std::move(*id), std::nullopt};
  }
  return std::nullopt;
}

}  // namespace

std::optional<Kind> from_path(std::string_view word) {
  if (word == "document") return Kind::Document;
  if (word == "spreadsheets") return Kind::Spreadsheet;
  if (word == "presentation") return Kind::Presentation;
  if (word == "drawings") return Kind::Drawing;
  return std::nullopt;
}

std::optional<std::string_view> path(Kind kind) {
  switch (kind) {
    case Kind::Document:
      return "document";
    case Kind::Spreadsheet:
      return "spreadsheets";
    case Kind::Presentation:
      return "presentation";
    case Kind::Drawing:
      return "drawings";
    case Kind::File:
    case Kind::Folder:
      break;
  }
  return std::nullopt;
}

// Has no value for Drawing, which rewrite exports through a path of its own; rewrite dereferences
// the result only for the three kinds that have one.
std::optional<std::string_view> format(Kind kind) {
  switch (kind) {
    case Kind::Document:
      return "docx";
    case Kind::Spreadsheet:
      return "xlsx";
    case Kind::Presentation:
      return "pptx";
    case Kind::Drawing:
    case Kind::File:
    case Kind::Folder:
      break;
  }
  return std::nullopt;
}

// The minimum length keeps ordinary words in the id's place from passing, and the allowed
// characters need no escaping when rewrite puts the id into a path.
bool is_id(std::string_view text) {
  return text.size() >= 25 && std::ranges::all_of(text, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

bool host_is(const url::Url& address, std::string_view host) {
  return kiln_text::same_ascii(address.host(), host);
}

bool is_drive_host(const url::Url& address) {
  return parts::is_http(address) && (host_is(address, kDriveHost) || host_is(address, kDocsHost) ||
                                     host_is(address, kDownloadHost));
}

std::optional<Link> parse(const url::Url& address) {
  if (!is_drive_host(address)) return std::nullopt;
  auto all = parts::segments(address);
  if (!all) return std::nullopt;
  // Drops the empty segment left by one trailing slash, so "/file/d/ID/" reads like "/file/d/ID".
  // For "/" it leaves no segments, which locate declines.
  if (!all->empty() && all->back().empty()) all->pop_back();
  auto pairs = parts::query(address);
  auto found = locate(address, *all, pairs);
  if (!found) return std::nullopt;
  Link link{std::move(found->id), found->kind, parts::first(pairs, "resourcekey"),
            parts::first(pairs, "authuser")};
  // An "authuser" in the query wins over the number in a "/u/1/" prefix.
  if (!link.account && found->account) link.account = std::string(*found->account);
  return link;
}

std::optional<FileId> file_id(const url::Url& address) {
  // Checked before parse because locate returns nothing for a download address with "confirm", and
  // its id is still wanted here.
  if (is_drive_host(address) && host_is(address, kDownloadHost) &&
      (address.path() == "/uc" || address.path() == "/download")) {
    auto pairs = parts::query(address);
    auto id = query_id(pairs);
    if (!id) return std::nullopt;
    return FileId{std::move(*id), parts::first(pairs, "resourcekey")};
  }
  auto link = parse(address);
  if (!link || link->kind != Kind::File) return std::nullopt;
  return FileId{std::move(link->id), std::move(link->resource_key)};
}

// Builds a new address from the old one's scheme and port. Credentials, the old query and the
// fragment are dropped, so only what the caller puts in pairs is carried over.
std::optional<url::Url> on(const url::Url& address, std::string_view host, std::string_view path,
                           const Pairs& pairs) {
  auto moved = parts::with_host(address.without_credentials().with_query(std::nullopt), host);
  if (!moved) return std::nullopt;
  url::Url built = moved->with_path(path).with_fragment(std::nullopt);
  if (pairs.empty()) return built;
  return built.with_query(parts::form_encode(pairs));
}

std::optional<failure::Refusal> not_a_file(const url::Url& address) {
  auto link = parse(address);
  if (link && link->kind == Kind::Folder) return failure::Refusal(failure::Refusal::Folder{});
  return std::nullopt;
}

// A file goes to the download host; a document, spreadsheet or presentation goes to its export
// path with a format, such as "/document/d/ID/export?format=docx". Folders and unrecognised
// addresses give nullopt.
std::optional<url::Url> rewrite(const url::Url& address) {
  auto link = parse(address);
  if (!link) return std::nullopt;
  Pairs pairs;
  switch (link->kind) {
    case Kind::File:
      pairs = {{"id", link->id}, {"export", "download"}, {"confirm", "t"}};
      // The resource key is carried over from the link when it has one; the account is passed on
      // for files only.
      if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
      if (link->account) pairs.emplace_back("authuser", *link->account);
      return on(address, kDownloadHost, "/download", pairs);
    case Kind::Document:
    case Kind::Spreadsheet:
    case Kind::Presentation:
      pairs = {{"format", std::string(*format(link->kind))}};
      if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
      return on(address, kDocsHost,
                "/" + std::string(*path(link->kind)) + "/d/" + link->id + "/export", pairs);
    case Kind::Drawing:
      if (link->resource_key) pairs.emplace_back("resourcekey", *link->resource_key);
      return on(address, kDocsHost, "/drawings/d/" + link->id + "/export/png", pairs);
    case Kind::Folder:
      break;
  }
  return std::nullopt;
}

// Compares where the request began with where it ended: a Drive address that lands on the sign-in
// host means SignIn whatever the status, while a 401 or 403 from a Drive host itself means
// NoAccess.
std::optional<failure::Refusal> refused(const url::Url& asked, const url::Url& answered,
                                        std::uint16_t status) {
  if (is_drive_host(asked) && host_is(answered, kSignInHost))
    return failure::Refusal(failure::Refusal::SignIn{});
  if (is_drive_host(answered) && (status == 401 || status == 403)) {
    return failure::Refusal(failure::Refusal::NoAccess{});
  }
  return std::nullopt;
}

bool expects_file(const url::Url& address) {
  // Asked first so that a confirmed download address, which parse declines, still counts.
  if (file_id(address)) return true;
  auto link = parse(address);
  return link && link->kind != Kind::Folder;
}

// Gives the "/open" address on the Drive host for the same file, keeping the resource key but not
// the account. Anything file_id doesn't recognise, including documents and folders, gives nullopt.
std::optional<url::Url> second_look(const url::Url& address) {
  auto file = file_id(address);
  if (!file) return std::nullopt;
  Pairs pairs{{"id", file->id}};
  if (file->resource_key) pairs.emplace_back("resourcekey", *file->resource_key);
  return on(address, kDriveHost, "/open", pairs);
}

}  // namespace jvr_engine::sites::gdrive
