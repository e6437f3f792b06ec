#pragma once
// The Help menu's pages, the problem report, and the check for a newer version of the program
// on the makers' update feed.

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <variant>

#include "jvr_toolkit/repaint.hpp"

namespace jvr_engine::rt {
class Runtime;
}
namespace skerrydownloadmanager::update {
class Job;
}

namespace skerrydownloadmanager::help {

// "1.0.10" and seven hexadecimal characters of the build's source revision.
std::string_view version();
std::string revision();

// The address of a help page ("options.md", "README.md#tutorials", "" for the home page) on
// the site in the language, or without a language folder when its help is not translated.
std::string page_url(std::string_view site, std::string_view page, std::string_view language);
// The page on the makers' site in the interface's language; none in a build without a site.
std::optional<std::string> help_address(std::string_view page);
// These open their page with the system's handler (nothing in the off-screen test mode) and
// are false in a build without a site, where there is no page to open.
bool open_page(std::string_view page);
bool support();
bool rate_in_store();
// Opens the problem-report page with a description of this system, from a thread of its own.
bool report_problem();
// Where the help and the problem report go in a build without a site.
std::string without_site();
// Why a button or link that opens a page of the makers' site cannot act (`without_site`);
// none in a build with a site. Such controls are drawn disabled with it as hover text.
std::optional<std::string> no_site_reason();

// What the problem report tells of this system.
struct ReportFacts {
  std::string os;
  std::string os_version;
  std::string version;
  std::string language;
  std::string install;
};
ReportFacts report_facts();
std::string report_address(std::string_view site, const ReportFacts& facts);
// The application/x-www-form-urlencoded form of a value.
std::string form_encoded(std::string_view value);

// Every Markdown link of the text replaced by its label.
std::string link_texts(std::string_view text);
// The release notes as the lines shown under "What's new:".
std::string notes_lines(std::string_view text);

// One release the feed offers.
struct Release {
  std::string version;
  std::string date;
  std::string text;
  std::string page;
  std::vector<std::pair<std::string, std::string>> files;    // name, address
  std::vector<std::pair<std::string, std::string>> digests;  // name, SHA-256 in lower case
  std::string host;
  bool operator==(const Release&) const = default;
};

// The release's page as the "Download" button may open it: https, on the feed's own host.
std::optional<std::string> download_page(const Release& release);

// What a check found: none when this version is the newest, else the newer release.
struct Found {
  std::optional<Release> newer;
  bool operator==(const Found&) const = default;
};
using CheckResult = std::expected<Found, std::string>;

// Where a running check leaves its result for the UI thread.
struct Slot {
  std::mutex lock;
  std::optional<CheckResult> result;

  std::optional<CheckResult> take() {
    std::lock_guard hold(lock);
    return std::exchange(result, std::nullopt);
  }
};

// Starts a check on the runtime; the caller keeps only the slot, which the check fills and
// then asks for a frame.
std::shared_ptr<Slot> check(jvr_engine::rt::Runtime& runtime, tk::RepaintHandle repaint);

// Reads a feed's text against this program's version; the feed's host is the trusted one.
CheckResult read_feed(std::string_view body, std::string_view trusted_host,
                      std::string_view own_version);

namespace newer {
struct Key {
  std::vector<std::uint64_t> numbers;
  bool final = true;
};
Key key(std::string_view version);
// Whether version `a` is newer than `b`.
bool is_newer(std::string_view a, std::string_view b);
}  // namespace newer

// The state of the Updates window (its window is drawn by a later part of the program).
struct Updates {
  struct Checking {};
  struct Error {
    std::string text;
  };
  struct UpToDate {};
  // None; opened in the package installer (true); or the failed installation's text.
  std::optional<std::expected<bool, std::string>> installed;
  std::variant<Checking, Error, UpToDate, Release> state;
  std::shared_ptr<Slot> running_check;
  std::shared_ptr<update::Job> running_job;

  // The first of this copy's release file names (in order of preference) that the release
  // offers; none without a release, or after a failed installation.
  std::optional<std::string> offered_file(const std::vector<std::string>& names) const;
};
Updates found(Release release);

}  // namespace skerrydownloadmanager::help
