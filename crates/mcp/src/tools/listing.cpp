/*
 * Fetches the whole list from the app and does the filtering, ordering and cutting on this side.
 * list_downloads cleans up the arguments first, because filter_list compares them as they are. The
 * result is one compact JSON object with the kept downloads, the number that matched and the total
 * speed the app reported.
 */
#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "jvr_mcp/filter.hpp"
#include "jvr_mcp/server.hpp"
#include "kiln_json/compact.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "text.hpp"

namespace jvr_mcp {
namespace {

using jvr_ipc::api::DownloadInfo;

constexpr std::size_t kDefaultLimit = 100;

// size and added are always present, as null when unknown; error is a key only when there is one.
nlohmann::json written(const DownloadInfo& d) {
  nlohmann::json o = {{"id", d.id},
                      {"file", d.file},
                      {"url", d.url},
                      {"path", d.path},
                      {"status", d.status},
                      {"size", nullptr},
                      {"downloaded", d.downloaded},
                      {"speed", d.speed},
                      {"added", nullptr},
                      {"category", d.category}};
  if (d.size) o["size"] = *d.size;
  if (d.added) o["added"] = *d.added;
  if (d.error) o["error"] = *d.error;
  return o;
}

std::string status_list() {
  std::string out = "[";
  for (const char* name : kStatusNames) {
    // More than the opening bracket means a name is already there, so no comma comes before the
    // first.
    if (out.size() > 1) out += ", ";
    out += text::quoted(name);
  }
  return out + "]";
}

// The status name the argument chooses: none for no restriction, or the failure text.
std::expected<std::optional<std::string>, std::string> chosen_status(
    const std::optional<std::string>& given) {
  if (!given) return std::nullopt;
  const std::string_view trimmed = kiln_text::trim_unicode(*given);
  if (trimmed.empty()) return std::nullopt;
  for (const char* name : kStatusNames) {
    // Case is ignored here but filter_list compares with ==, so the spelling from kStatusNames is
    // returned and not the caller's.
    if (kiln_text::same_ascii(trimmed, name)) return std::string(name);
  }
  return std::unexpected("Unknown status " + text::quoted(trimmed) + ": use one of " +
                         status_list() + ".");
}

}  // namespace

Filtered filter_list(std::vector<DownloadInfo> downloads, const std::optional<std::string>& status,
                     const std::optional<std::string>& search, std::size_t limit) {
  // Expects search to be in lower case already: only the file name and address are lowered here.
  // Either one containing the text is enough to keep the download.
  std::erase_if(downloads, [&](const DownloadInfo& d) {
    if (status && d.status != *status) return true;
    if (!search) return false;
    return text::lower(d.file).find(*search) == std::string::npos &&
           text::lower(d.url).find(*search) == std::string::npos;
  });
  Filtered out;
  // Counted before the cut below: with 250 matches and a limit of 100, matching is 250 and 100
  // downloads are returned.
  out.matching = downloads.size();
  // Highest id first, and it must come before the cut, or the limit would drop arbitrary
  // downloads.
  std::ranges::stable_sort(downloads, std::ranges::greater{}, &DownloadInfo::id);
  if (downloads.size() > limit) downloads.resize(limit);
  out.downloads = std::move(downloads);
  return out;
}

Outcome Server::list_downloads(const ListArgs& args) const {
  jvr_ipc::Command command;
  command.query = "list";
  Outcome answer = call(command);
  if (answer.failed) return answer;
  auto list = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(answer.text);
  if (!list) return Outcome::failure("unreadable answer: " + list.error());
  // Looked at only after the list has arrived, so a failed call is reported ahead of an unknown
  // status.
  auto status = chosen_status(args.status);
  if (!status) return Outcome::failure(std::move(status.error()));
  std::optional<std::string> search;
  if (args.search) {
    std::string lowered = text::lower(kiln_text::trim_unicode(*args.search));
    // A search of nothing but white space counts as no search.
    if (!lowered.empty()) search = std::move(lowered);
  }
  Filtered kept =
      filter_list(std::move(list->downloads), *status, search, args.limit.value_or(kDefaultLimit));
  nlohmann::json downloads = nlohmann::json::array();
  for (const auto& d : kept.downloads)
    downloads.push_back(written(d));
  const nlohmann::json result = {
      {"downloads", std::move(downloads)}, {"matching", kept.matching}, {"speed", list->speed}};
  return Outcome::success(kiln_json::compact(result));
}

}  // namespace jvr_mcp
