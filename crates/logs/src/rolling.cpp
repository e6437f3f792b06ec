#include "jvr_crash/logs/rolling.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_crash::logs {
namespace {

jvr_platform::UniqueFd open_append(const std::filesystem::path& path, bool truncate) {
  // What stands in the log's place (a FIFO, a folder, a link) goes aside: the log starts anew and
  // the refusal shows in it. A link would take the log out of the folder, or nowhere.
  kiln_os::set_aside(path, kiln_os::Links::refuse);
  auto fd = kiln_os::open_own(path, O_WRONLY | O_CREAT | O_APPEND | (truncate ? O_TRUNC : 0), 0600,
                              kiln_os::Links::refuse);
  if (!fd) return {};
  // Logs name addresses and files: they are the user's alone, whatever mode a file had.
  ::fchmod(fd->get(), 0600);
  return std::move(*fd);
}

std::uint64_t length_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool move_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::filesystem::path dir(const std::filesystem::path& data) {
  return data / "logs";
}

std::filesystem::path current(const std::filesystem::path& dir, std::string_view name) {
  return dir / (std::string(name) + ".log");
}

std::filesystem::path rolled(const std::filesystem::path& dir, std::string_view name,
                             std::uint64_t n) {
  return dir / (std::string(name) + "." + std::to_string(n) + ".log");
}

Inner::Inner(std::filesystem::path folder, std::string name, jvr_platform::UniqueFd file,
             std::uint64_t size)
    : folder_(std::move(folder)), name_(std::move(name)), file_(std::move(file)), size_(size) {}

std::optional<Inner> Inner::open(std::filesystem::path folder, std::string name) {
  auto file = open_append(current(folder, name), false);
  if (!file) return std::nullopt;
  const std::uint64_t size = length_of(file.get());
  return Inner(std::move(folder), std::move(name), std::move(file), size);
}

void Inner::append(std::string_view line) {
  if (size_ + line.size() > kRollAt) roll();
  if (!file_) return;
  if (write_all(file_.get(), line)) size_ += line.size();
}

void Inner::roll() {
  file_.reset();
  for (std::uint64_t n = kRolledFiles; n > 1; --n) {
    move_over(rolled(folder_, name_, n - 1), rolled(folder_, name_, n));
  }
  // A current file that cannot be moved aside is emptied instead: it must never grow past
  // its size however long the process runs.
  const bool moved = move_over(current(folder_, name_), rolled(folder_, name_, 1));
  file_ = open_append(current(folder_, name_), !moved);
  size_ = 0;
}

std::optional<Rolling> Rolling::over(Inner inner, const std::string& name) {
  auto [sender, receiver] = kiln_queue::make_channel<Message>();
  // The log cannot tell its own writer's end: stderr does, and the loggers' writes fail after.
  auto told = [name](const kiln_tasks::Fault& fault) {
    std::fprintf(stderr, "%s log: %s\n", name.c_str(), fault.text().c_str());
  };
  const bool started = kiln_tasks::start_detached(
      "log writer", std::move(told),
      [inner = std::move(inner), receiver = std::move(receiver)]() mutable {
        while (true) {
          auto message = receiver.recv_for(std::chrono::hours(1));
          if (!message) {
            if (message.error() == kiln_queue::RecvError::Disconnected) return;
            continue;
          }
          if (auto* line = std::get_if<std::string>(&*message)) {
            inner.append(*line);
          } else {
            // Lines go out unbuffered: every earlier line is with the system already.
            std::get<Flush>(*message).done.send(true);
          }
        }
      });
  if (!started) return std::nullopt;
  return Rolling(std::move(sender));
}

bool Rolling::write(std::string line) const {
  return sender_.send(std::move(line));
}

void Rolling::flush(std::chrono::steady_clock::duration limit) const {
  auto [done, answer] = kiln_queue::make_channel<bool>();
  if (!sender_.send(Flush{std::move(done)})) return;
  (void)answer.recv_for(limit);
}

}  // namespace jvr_crash::logs
