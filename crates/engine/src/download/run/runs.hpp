#pragma once
// The three kinds of run: a fresh HTTP download, a fresh FTP download and the continuation of
// a stopped one. Include only in asynchronous code.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "download/cancellable.hpp"
#include "download/retry_loop.hpp"
#include "download/transfer/part_file.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/probe.hpp"
#include "jvr_engine/download/request.hpp"
#include "jvr_engine/download/shared.hpp"
#include "jvr_engine/ftp/facts.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {

asio::awaitable<std::expected<Outcome, Error>> run_fresh(Options options, Request request,
                                                         std::optional<KeptAnswer> kept,
                                                         std::shared_ptr<Shared> shared);

asio::awaitable<std::expected<Outcome, Error>> run_fresh_ftp(Request request, Options options,
                                                             std::shared_ptr<Shared> shared);

asio::awaitable<std::expected<Outcome, Error>> run_resume(Options options, http::Headers headers,
                                                          state::ResumeState state,
                                                          std::filesystem::path state_path,
                                                          std::shared_ptr<Shared> shared);

using FtpStart = std::pair<ftp::Facts, ftp::Transfer>;

// The claimed destination of a fresh run, its part file created and pre-sized.
struct Opened {
  std::filesystem::path path;
  naming::Reservation reservation;
  PartFile part;
};

// Folder, path limits, room on the volume, the name claimed, the part file made (sparse from
// 5 MiB) and sized, and the download reported as running. `name`: the file name for a folder
// destination.
asio::awaitable<std::expected<Opened, Error>> open_destination(const Request& request,
                                                               std::string_view name,
                                                               std::optional<std::uint64_t> size,
                                                               bool ranges, const Options& options,
                                                               Shared& shared);

}  // namespace jvr_engine::download
