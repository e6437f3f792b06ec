#include "download/transfer/ranged.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "download/cancellable.hpp"
#include "download/request/classify.hpp"
#include "download/request/declared_length.hpp"
#include "download/request/not_a_page.hpp"
#include "download/transfer/same_file.hpp"
#include "download/transfer/writer.hpp"
#include "http/visible.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/head.hpp"

namespace jvr_engine::download {
namespace {

using Opened = std::expected<Body, Error>;

Opened fail(Error error) {
  return Opened(std::unexpected(std::move(error)));
}

// The replies of a server that cannot start a transfer at an offset (REST refused).
bool refuses_offset(const Error& error) {
  const auto* reply = error.get_if<Error::FtpReply>();
  if (reply == nullptr) return false;
  return reply->code == 500 || reply->code == 501 || reply->code == 502 || reply->code == 504;
}

asio::awaitable<Opened> from_ftp(std::shared_ptr<Ctx> ctx, std::uint64_t from, std::uint64_t end) {
  auto opening = ctx->ftp->open_at(from, end);
  auto giving_way = or_cancelled(std::move(opening));
  auto opened = co_await std::move(giving_way);
  if (!opened) {
    if (opened.error().is<Error::NoRanges>()) {
      ctx->refuse_ranges();
      co_return fail(std::move(opened.error()));
    }
    if (from > 0 && ctx->ranges.load() != Ranges::Work && refuses_offset(opened.error())) {
      ctx->learn_ranges(false);
      co_return fail(Error::NoRanges{});
    }
    co_return fail(std::move(opened.error()));
  }
  if (from > 0) ctx->learn_ranges(true);
  co_return Opened(Body(std::move(*opened)));
}

asio::awaitable<std::expected<http::Response, Error>> send(DownloadClient client,
                                                           http::Request request) {
  auto answer = co_await client.fetch(std::move(request));
  if (!answer) co_return std::unexpected(Error::from(std::move(answer.error())));
  co_return std::move(*answer);
}

// Through the browser-like requester when the first answer came through it, else the client.
asio::awaitable<std::expected<http::Response, Error>> ask(std::shared_ptr<Ctx> ctx, Target target,
                                                          std::string range,
                                                          std::optional<std::string> if_range) {
  if (ctx->browser) {
    http::Headers headers = std::move(target.headers);
    headers.set("Range", range);
    if (if_range) headers.set("If-Range", *if_range);
    auto asking = ctx->browser->get(std::move(target.url), std::move(headers));
    co_return co_await std::move(asking);
  }
  http::Request request = build(target.url, target.body, target.headers, ctx->options.site_agent());
  request.headers.set("Range", range);
  if (if_range) request.headers.set("If-Range", *if_range);
  if (ctx->blocks->bounded()) {
    // Its buffers taken in turns, a transfer holds little of its own; each of its reads fills
    // more of a buffer, one pause less for every buffer it fills.
    request.hold = 32 * 1024;
    request.read_buffer = 64 * 1024;
  } else {
    request.hold = ahead_cap(ctx->options.connections(), ctx->blocks->block_size());
  }
  // The reader offers the writer's buffers on its first ask.
  request.early_hold = 64 * 1024;
  auto sending = send(*ctx->client, std::move(request));
  co_return co_await std::move(sending);
}

// The server gives each of its nodes its own ETag: a 200 to a strong If-Range that is the same
// file by size and date. The tag then proves nothing and is dropped, so that the retry asks
// with the date. True when it was dropped.
bool drops_node_etag(Ctx& ctx, const http::Head& head, std::string_view sent) {
  const auto answer_tag = header_str(head.headers, "ETag");
  const bool other_tag = answer_tag && *answer_tag != sent;
  if (!ctx.ranges_advertised && !other_tag) return false;
  if (!head.len || *head.len != ctx.size) return false;
  const auto answer_date = header_str(head.headers, "Last-Modified");
  return ctx.with_validators([&](state::Validators& validators) {
    if (!validators.last_modified || !answer_date || *answer_date != *validators.last_modified) {
      return false;
    }
    validators.etag.reset();
    validators.etag_host.reset();
    return true;
  });
}

// A 200 to a range request: the server ignored the range, or the file is not the one asked.
asio::awaitable<Opened> whole_answer(std::shared_ptr<Ctx> ctx, http::Response answer,
                                     const http::Head& head,
                                     const std::optional<std::string>& if_range) {
  const bool strong = if_range && !if_range->empty() && if_range->front() == '"';
  if (strong && drops_node_etag(*ctx, head, *if_range)) co_return fail(Error::RangesUnavailable{});
  if (ctx->ranges.load() != Ranges::Work) {
    ctx->learn_ranges(false);
    co_return fail(Error::NoRanges{});
  }
  if (same_file(*ctx, head)) co_return fail(Error::RangesUnavailable{});
  if (ctx->never_page && !ctx->expects_page) {
    auto looking = not_a_page(Body(std::move(answer)));
    auto looked = co_await std::move(looking);
    if (!looked) co_return fail(std::move(looked.error()));
  }
  co_return fail(Error::FileChanged{});
}

asio::awaitable<Opened> from_http(std::shared_ptr<Ctx> ctx, Target target, std::uint64_t from,
                                  std::uint64_t end) {
  std::optional<std::string> host;
  if (!target.url.host().empty()) host = target.url.host();
  std::optional<std::string> if_range = ctx->with_validators(
      [&](state::Validators& validators) { return validators.if_range(host); });
  if (if_range && !http::visible(*if_range)) if_range.reset();
  const std::string range = "bytes=" + std::to_string(from) + "-" + std::to_string(end - 1);

  auto asking = ask(ctx, std::move(target), range, if_range);
  auto giving_way = or_cancelled(std::move(asking));
  auto sent = co_await std::move(giving_way);
  if (!sent) co_return fail(std::move(sent.error()));
  http::Response answer = std::move(*sent);

  const http::Head head = http::Head::of(answer);
  ctx->shared->server_record().connection_answered(head);
  const std::uint16_t status = head.status;

  if (status >= 200 && status <= 299 && is_web_page(head.headers) && !ctx->expects_page) {
    co_return fail(Error::GotWebPage{});
  }
  if (status == 429 || status == 503) {
    co_return fail(Error::Throttled{status, retry_after(head.headers)});
  }
  if (status >= 200 && status <= 299) {
    if (auto fault = unusable_length(head.headers)) co_return fail(Error::BadAnswer{*fault});
  }
  if (status == 206) {
    ctx->learn_ranges(true);
    ctx->ranges_proven.notify();
    auto parsed = parse_content_range(head.headers);
    if (!parsed) co_return fail(std::move(parsed.error()));
    if (parsed->start != from || (parsed->total && *parsed->total != ctx->size)) {
      co_return fail(Error::BadRange{"asked " + std::to_string(from) + "-" +
                                     std::to_string(end - 1) + ", got " +
                                     std::to_string(parsed->start) + ".."});
    }
    co_return Opened(Body(std::move(answer)));
  }
  if (status == 200) {
    auto judging = whole_answer(ctx, std::move(answer), head, if_range);
    co_return co_await std::move(judging);
  }
  co_return fail(Error::Status{status});
}

}  // namespace

asio::awaitable<std::expected<Body, Error>> request(std::shared_ptr<Ctx> ctx, Target target,
                                                    std::uint64_t from, std::uint64_t end) {
  if (!ctx->ftp) {
    // No request asks for more than the cap, its overlap included.
    if (auto cap = ctx->options.cap(); cap && *cap > ctx->options.overlap && end - from > *cap) {
      end = from + *cap;
    }
    auto asking = from_http(std::move(ctx), std::move(target), from, end);
    co_return co_await std::move(asking);
  }
  auto opening = from_ftp(std::move(ctx), from, end);
  co_return co_await std::move(opening);
}

}  // namespace jvr_engine::download
