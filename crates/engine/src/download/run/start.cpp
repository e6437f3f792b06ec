#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "download/run/runs.hpp"
#include "jvr_engine/disk/check.hpp"
#include "jvr_engine/download/download.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/rt/descriptors.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {
namespace {

// Kept absolute, so that the state file resumes from any working folder, and without "." steps,
// so that the path shown is the one a user would write. An empty file path names no file and
// stays empty.
std::filesystem::path absolute_of(const std::filesystem::path& dest, bool names_file) {
  if (dest.empty() && names_file) return dest;
  std::error_code failed;
  std::filesystem::path whole = dest.empty() ? std::filesystem::current_path(failed)
                                             : std::filesystem::absolute(dest, failed);
  if (failed) return dest;
  // A trailing separator stays: its empty last step is kept.
  std::filesystem::path plain;
  for (const auto& step : whole) {
    if (step != ".") plain /= step;
  }
  return plain;
}

// A run opens no more connections than its lease of the open files carries. Without one from its
// caller it takes what the budget holds now, its first connection even beyond it: a download
// that could never start would fail where one more file fits.
void hold_descriptors(Options& options) {
  if (!options.descriptors) {
    auto lease = rt::Descriptors::process().take_between(
        rt::download_descriptors(1), rt::download_descriptors(options.connections()));
    options.descriptors = std::make_shared<const rt::DescriptorLease>(std::move(lease));
  }
  options.connection_count =
      std::min(options.connections(), rt::connections_in(options.descriptors->count()));
}

}  // namespace

Download Download::start_with(asio::any_io_executor executor, Request request, Options options,
                              std::optional<KeptAnswer> kept) {
  request.dest = absolute_of(request.dest, request.names_file);
  const bool ftp = ftp::is_ftp(request.url);
  // A password in an FTP address is never shown.
  auto shared = std::make_shared<Shared>(ftp ? ftp::without_password(request.url) : request.url);
  // Set before the run task starts, so that a limit changed right after the start is kept.
  shared->limiter.set(options.speed_limit);
  hold_descriptors(options);
  std::stop_source cancel;
  if (ftp) {
    auto run = run_fresh_ftp(std::move(request), std::move(options), shared);
    return spawn(std::move(executor), std::move(shared), std::move(cancel), std::move(run));
  }
  auto run = run_fresh(std::move(options), std::move(request), std::move(kept), shared);
  return spawn(std::move(executor), std::move(shared), std::move(cancel), std::move(run));
}

std::expected<Download, Error> Download::resume(asio::any_io_executor executor,
                                                std::filesystem::path state_path,
                                                http::Headers headers, Options options) {
  const std::filesystem::path folder = state_path.parent_path();
  if (!folder.empty()) {
    std::error_code failed;
    if (!std::filesystem::is_directory(folder, failed)) {
      return std::unexpected(Error(disk::unavailable_folder(folder)));
    }
  }
  auto loaded = state::ResumeState::load(state_path);
  if (!loaded) return std::unexpected(Error(Error::BadState{std::move(loaded.error())}));
  auto shared = std::make_shared<Shared>(loaded->url);
  shared->limiter.set(options.speed_limit);
  hold_descriptors(options);
  std::stop_source cancel;
  auto run =
      run_resume(std::move(options), std::move(headers), std::move(*loaded), state_path, shared);
  return spawn(std::move(executor), std::move(shared), std::move(cancel), std::move(run));
}

}  // namespace jvr_engine::download
