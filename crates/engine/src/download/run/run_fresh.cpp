#include <algorithm>
#include <utility>

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "download/request/derive.hpp"
#include "download/request/not_a_page.hpp"
#include "download/run/first_answer.hpp"
#include "download/run/run_setup.hpp"
#include "download/run/run_steps.hpp"
#include "download/run/runs.hpp"
#include "download/transfer/ctx.hpp"
#include "http/http_date.hpp"
#include "jvr_engine/disk/human.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/http/status.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_engine/state/validators.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::download {
namespace {

using kiln_text::same_ascii;

// Whether one of the comma-separated items of a header, trimmed, is `token`.
bool lists(const http::Headers& headers, std::string_view name, std::string_view token) {
  for (std::string_view value : headers.get_all(name)) {
    while (!value.empty()) {
      const auto comma = value.find(',');
      if (same_ascii(kiln_text::trim_ascii(value.substr(0, comma)), token)) return true;
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return false;
}

// A server's digest describes the bytes it sends; with a Content-Encoding those are not the
// bytes the file gets.
bool identity_encoded(const http::Headers& headers) {
  for (std::string_view value : headers.get_all("Content-Encoding")) {
    while (!value.empty()) {
      const auto comma = value.find(',');
      const std::string_view coding = kiln_text::trim_ascii(value.substr(0, comma));
      if (!coding.empty() && !same_ascii(coding, "identity")) return false;
      if (comma == std::string_view::npos) break;
      value.remove_prefix(comma + 1);
    }
  }
  return true;
}

std::string status_text(std::uint16_t status) {
  const std::string_view reason = http::reason(status);
  if (reason.empty()) return std::to_string(status);
  return std::to_string(status) + " " + std::string(reason);
}

struct Sized {
  std::optional<std::uint64_t> size;
  bool proven = false;
  bool advertised = false;
};

std::expected<Sized, Error> size_of(const http::Head& head) {
  if (head.status == 206) {
    auto range = parse_content_range(head.headers);
    if (!range) return std::unexpected(std::move(range.error()));
    if (range->start != 0) {
      return std::unexpected(
          Error(Error::BadRange{"probe started at " + std::to_string(range->start)}));
    }
    return Sized{range->total, true, true};
  }
  if (head.status == 200)
    return Sized{head.len, false, lists(head.headers, "Accept-Ranges", "bytes")};
  return std::unexpected(Error(Error::Status{head.status}));
}

// The whole file once more, asked as the first request asked for it, for a server that refuses
// ranges after all.
asio::awaitable<std::expected<Body, Error>> whole_again(const Ctx& run, bool site_agent,
                                                        bool expects_file, bool never_page) {
  const Target now = run.target();
  std::optional<Body> whole;
  if (run.browser) {
    auto browsing = run.browser->get(now.url, now.headers);
    auto browsed = co_await std::move(browsing);
    if (!browsed) co_return std::unexpected(std::move(browsed.error()));
    whole.emplace(std::move(*browsed));
  } else {
    auto getting = get(*run.client, now.url, now.headers, now.body, site_agent, expects_file);
    auto got = co_await std::move(getting);
    if (!got) co_return std::unexpected(std::move(got.error()));
    whole.emplace(whole_body(*got));
  }
  if (!never_page) co_return std::move(*whole);
  auto looking = not_a_page(std::move(*whole));
  co_return co_await std::move(looking);
}

}  // namespace

asio::awaitable<std::expected<Outcome, Error>> run_fresh(Options options, Request request,
                                                         std::optional<KeptAnswer> kept,
                                                         std::shared_ptr<Shared> shared) {
  using Result = std::expected<Outcome, Error>;
  shared->conn(0, [](ConnView&) {});

  const std::optional<std::string> dest_file = dest_name(request);
  std::optional<std::string_view> dest_view;
  if (dest_file) dest_view = *dest_file;
  const bool expects_file =
      expects_other_file(options.expected_type, options.expected_size, dest_view, request.url);

  auto asking = first_answer(options, request, std::move(kept), expects_file, shared);
  auto answered = co_await std::move(asking);
  if (!answered) co_return Result(std::unexpected(std::move(answered.error())));
  FirstHead first = std::move(*answered);
  const http::Head& head = first.head;
  shared->server_record().answered(head);

  if (first.browser) options.connection_count = 1;
  const auto takeover = takeover_after(first.took);

  auto sized = size_of(head);
  if (!sized) co_return Result(std::unexpected(std::move(sized.error())));
  const std::optional<std::uint64_t> size = sized->size;
  const url::Url final_url = head.url;

  shared->event("Connected to " + host_or_mark(final_url) +
                (final_url.str() != first.asked.str() ? " (redirected)" : "") + ": " +
                status_text(head.status) + ", size " + (size ? disk::human(*size) : "unknown"));

  http::Headers headers = first.headers;
  headers.remove("Range");
  std::optional<std::vector<std::uint8_t>> post =
      post_for(options, first.as_get->contains(final_url), headers);
  const bool posted_whole = post.has_value() && head.status != 206;

  std::optional<verify::Hash> checksum = options.checksum;
  if (!checksum && head.status == 200 && identity_encoded(head.headers)) {
    checksum = verify::Hash::from_headers(head.headers);
  }

  const state::Validators validators = state::Validators::from_response(head.headers, final_url);
  std::optional<std::chrono::system_clock::time_point> file_time;
  if (options.keep_server_time) {
    if (auto modified = head.headers.get("Last-Modified"))
      file_time = http::parse_http_date(*modified);
  }
  std::optional<std::string> content_type;
  if (auto type = header_str(head.headers, "Content-Type")) content_type = std::string(*type);

  std::optional<std::string_view> expected_type;
  if (options.expected_type) expected_type = *options.expected_type;
  const std::string judged =
      dest_file ? *dest_file : name_for(head, std::nullopt, first.unlocked, options);
  const bool never_page = never_a_page(expected_type, judged);
  Body body = std::move(first.body);
  if (never_page) {
    auto looking = not_a_page(std::move(body));
    auto looked = co_await std::move(looking);
    if (!looked) co_return Result(std::unexpected(std::move(looked.error())));
    body = std::move(*looked);
  }
  std::optional<std::string> sniffed;
  if (!request.names_file && names_by_bytes(head, first.unlocked)) {
    auto sniffing = sniff_front(std::move(body));
    auto front = co_await std::move(sniffing);
    if (!front) co_return Result(std::unexpected(std::move(front.error())));
    sniffed = std::move(front->extension);
    body = std::move(front->body);
  }
  const std::string name =
      request.names_file ? std::string() : name_for(head, sniffed, first.unlocked, options);

  auto opening = open_destination(request, name, size, sized->proven, options, *shared);
  auto opened = co_await std::move(opening);
  if (!opened) co_return Result(std::unexpected(std::move(opened.error())));
  const std::filesystem::path path = opened->path;

  if (!size) {
    auto streaming = stream_whole(std::move(body), opened->part, path, shared, options.limiter);
    auto written = co_await std::move(streaming);
    if (!written) co_return Result(std::unexpected(std::move(written.error())));
    auto finishing =
        verify_and_finish(path, checksum, std::move(opened->part), Written{*written, false},
                          file_time, shared, options.keep_state_at_end);
    co_return co_await std::move(finishing);
  }

  state::ResumeState state;
  state.version = 1;
  state.url = request.url;
  state.login = request.login;
  state.final_url = final_url;
  state.dest = path;
  state.size = *size;
  state.validators = validators;
  state.content_type = content_type;
  state.checksum = checksum;
  state.asked_as_jvr = first.own_agent;
  state.final_get = options.post.has_value() && !post.has_value();
  state.browser_like = first.browser.has_value();

  std::optional<std::string_view> type_view;
  if (content_type) type_view = *content_type;
  auto ctx = make_ctx({
      .options = options,
      .client = first.client,
      .part = opened->part,
      .shared = shared,
      .as_get = first.as_get,
      .size = *size,
      .target = Target{headers, final_url, post, 0},
      .validators = validators,
      .start =
          {
              // A download an unlocker serves has no requested address to ask again for its link.
              .origin = origin_of(first.asked, first.asked_headers, final_url,
                                  first.unlocked.has_value()),
              .browser = first.browser,
              .ranges_advertised = sized->advertised,
              .posted_whole = posted_whole,
              .expects_page = expects_web_page(path.filename().string(), type_view),
              .never_page = never_page,
          },
      .ranges = sized->proven ? Ranges::Work : Ranges::NotKnown,
  });

  AskAgain again = [site_agent = options.site_agent(), expects_file, never_page](const Ctx& run) {
    return whole_again(run, site_agent, expects_file, never_page);
  };
  std::optional<Body> opening_body(std::move(body));
  auto transferring = transfer_known_size(std::move(opening_body), std::move(state), std::move(ctx),
                                          takeover, std::move(again));
  auto transferred = co_await std::move(transferring);
  if (!transferred) co_return Result(std::unexpected(std::move(transferred.error())));
  const Written written = *transferred;

  auto finishing = verify_and_finish(path, checksum, std::move(opened->part), written, file_time,
                                     shared, options.keep_state_at_end);
  co_return co_await std::move(finishing);
}

}  // namespace jvr_engine::download
