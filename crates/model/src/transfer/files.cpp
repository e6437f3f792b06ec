// Reading list files and writing exports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <spdlog/spdlog.h>

#include <cerrno>
#include <future>
#include <memory>

#include "jvr_platform/io_error.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace skerrydownloadmanager::transfer {
namespace {

// The sentence says what the picked file is when it is none ("a FIFO, not a file").
ListRead failed(const kiln_os::IoError& error) {
  return ListRead{ListRead::Failed{errors::os_text(error.message)}};
}

// Lines end in CR LF on every platform.
void line(std::string& out, std::string_view text) {
  out.append(text).append("\r\n");
}

// An absent value and an empty one both leave the line out.
void header(std::string& out, std::string_view name, const std::optional<std::string>& value) {
  if (value && !value->empty()) line(out, std::string(name) + *value);
}

}  // namespace

// Reads the whole file, within the limit, and hands its text to import. The answer is one of
// three: the imported rows, a failure with its text, or the size of a file that is too large.
ListRead read_list(const std::filesystem::path& path) {
  // A FIFO or a device named as the list is refused, not waited on.
  auto opened = kiln_os::open_regular(path);
  if (!opened) return failed(opened.error());
  // The descriptor is owned from here on, so each return below closes it.
  const jvr_platform::UniqueFd fd = std::move(opened->fd);
  const struct stat& st = opened->st;
  // The size is checked first so that a file known to be too large is refused before the buffer is
  // allocated.
  if (static_cast<std::uint64_t>(st.st_size) > kListLimit) {
    return ListRead{ListRead::TooLarge{static_cast<std::uint64_t>(st.st_size)}};
  }
  // One byte past the limit tells a file that grew while it was read.
  std::string bytes;
  bytes.resize(kListLimit + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    // One read may give fewer bytes than asked for, so the loop goes on until the end of the file
    // or a full buffer. A read interrupted by a signal is simply repeated.
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(kiln_os::IoError::last_os_error());
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // The buffer ends one byte past the limit, so the size reported here is always kListLimit + 1,
  // not the file's real length.
  if (got > kListLimit) return ListRead{ListRead::TooLarge{got}};
  bytes.resize(got);
  // Text that is not valid UTF-8 is not refused: it is converted first, with losses where needed.
  if (kiln_text::valid_utf8(bytes)) return ListRead{import(bytes)};
  return ListRead{import(kiln_text::lossy_utf8(bytes))};
}

// No message means that rows were found. A file that was read well but held no address gets a
// message of its own, apart from a failure.
std::optional<std::string> read_message(const std::filesystem::path& path, const ListRead& read) {
  const std::string file = i18n::ltr(path.string());
  if (const auto* rows = std::get_if<std::vector<Imported>>(&read.value)) {
    if (!rows->empty()) return std::nullopt;
    return kiln_i18n::fill(i18n::t("No web addresses were found in {file}."), {{"file", file}});
  }
  if (const auto* big = std::get_if<ListRead::TooLarge>(&read.value)) {
    return kiln_i18n::fill(
        i18n::t("{file} is too large to be a list of addresses ({size}). Import reads text "
                "files, web pages and .ef2 exports of up to {limit}."),
        {{"file", file}, {"size", model::size(big->size)}, {"limit", model::size(kListLimit)}});
  }
  const auto& f = std::get<ListRead::Failed>(read.value);
  return kiln_i18n::fill(i18n::t("The file could not be read: {error}"), {{"error", f.error}});
}

// Starts the read on a thread of its own and returns at once; finished() collects the answer
// later. The promise is shared because either the task or the fault handler fulfils it, and the
// future is taken before the thread starts.
void Importing::start(std::filesystem::path path) {
  auto read = std::make_shared<std::promise<ListRead>>();
  std::future<ListRead> answer = read->get_future();
  // A read that throws, or gets no thread, fails with the fault's text.
  auto failed = [read](const kiln_tasks::Fault& fault) {
    spdlog::error("{}: {}", fault.place.name(), fault.text());
    read->set_value(ListRead{ListRead::Failed{fault.text()}});
  };
  // The task takes a copy of the path, which leaves the original free to be moved into pending_
  // afterwards.
  kiln_tasks::start_detached("list import", std::move(failed),
                             [read, path] { read->set_value(read_list(path)); });
  pending_.emplace_back(std::move(path), std::move(answer));
}

// Moves the reads that are done from pending_ to answered without waiting for the rest, so it must
// be called again while any are pending. A zero wait only asks whether the answer is there.
void Importing::finished() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    // A future gives its value only once, so the entry is erased right after.
    answered.emplace_back(std::move(it->first), it->second.get());
    it = pending_.erase(it);
  }
}

// Plain text is one address per line. The other format wraps each item in "<" and ">" lines, with
// the address first and then the headers that have a value. Cookies can hold sign-ins, so they are
// written only when the choice asks for them.
std::string export_text(std::span<const model::Item> items, ExportChoice choice) {
  std::string out;
  for (const auto& item : items) {
    if (choice.format == Format::PlainText) {
      line(out, item.url.str());
      continue;
    }
    line(out, "<");
    line(out, item.url.str());
    const jvr_ipc::Command sent = item.sent_request();
    header(out, "referer: ", sent.referer);
    if (choice.cookies) header(out, "cookie: ", sent.cookies);
    header(out, "User-Agent: ", sent.user_agent);
    line(out, ">");
  }
  return out;
}

// Uses the real file system; the overload below does the work on whichever one it is given. No
// value means that the export was saved.
std::optional<std::string> export_to(const std::filesystem::path& path,
                                     std::span<const model::Item> items, ExportChoice choice) {
  kiln_atomic::RealFs fs;
  return export_to(fs, path, items, choice);
}

std::optional<std::string> export_to(kiln_atomic::AtomicFs& fs, const std::filesystem::path& path,
                                     std::span<const model::Item> items, ExportChoice choice) {
  // The full text is built in memory before the write begins.
  const auto written = kiln_atomic::atomic_write(fs, path, export_text(items, choice));
  if (written) return std::nullopt;
  return kiln_i18n::fill(i18n::t("The list could not be saved: {error}"),
                         {{"error", errors::os_text(written.error().message)}});
}

}  // namespace skerrydownloadmanager::transfer
