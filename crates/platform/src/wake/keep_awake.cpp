/*
 * Keeps the computer from sleeping by holding an inhibitor descriptor from logind, got over the
 * system bus. The lock lasts as long as the descriptor is open, so the bus connection is needed
 * only for the request. The free functions at the end share one KeepAwake and one WakeTimer per
 * process, each made at its first use with the log that set_up() stored by then. set_up()
 * therefore has to come first for its log to be used.
 */
#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

#include "dbus/bus.hpp"
#include "jvr_platform/wake.hpp"

namespace jvr_platform::wake {

KeepAwake::KeepAwake(std::optional<std::string> bus_address, Log log)
    : bus_address_(std::move(bus_address)), log_(std::move(log)) {}

bool KeepAwake::holding() const {
  std::lock_guard lock(mutex_);
  return bool(inhibitor_);
}

// Replaces the current hold: the old one is dropped first, so after a failed request nothing is
// held. No reason just releases. The log is called with mutex_ held, so it must not call back into
// this object.
void KeepAwake::keep_awake(std::optional<std::string> reason) {
  std::lock_guard lock(mutex_);
  // Closing the descriptor ends logind's inhibitor.
  inhibitor_.reset();
  if (!reason) return;
  // sd-bus gives errors as negative errno values while strerror wants positive ones: -110 is
  // looked up as 110.
  const auto warn = [&](const char* what, int error) {
    if (log_)
      log_(LogLevel::Warning,
           std::string("wake: ") + what + " (" + std::strerror(error < 0 ? -error : error) + ")");
  };
  // From here on each step runs only while error is not negative, so every outcome after the bus
  // is open reaches the cleanup at the end.
  int error = 0;
  dbus::Bus bus = dbus::open(bus_address_, dbus::Which::System, error);
  if (!bus) return warn("no bus to ask logind to keep the computer awake", error);
  sd_bus_error call_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  sd_bus_message* call = nullptr;
  error = sd_bus_message_new_method_call(bus.get(), &call, "org.freedesktop.login1",
                                         "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager", "Inhibit");
  if (error >= 0)
    error = sd_bus_message_append(call, "ssss", "sleep", "Skerry Download Manager", reason->c_str(),
                                  "block");
  // The limit is in microseconds: five seconds for logind to answer.
  if (error >= 0) error = sd_bus_call(bus.get(), call, 5'000'000, &call_error, &reply);
  int fd = -1;
  if (error >= 0) error = sd_bus_message_read(reply, "h", &fd);
  // The message owns its descriptor; ours is a copy.
  if (error >= 0) inhibitor_.reset(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
  // A failed copy leaves inhibitor_ empty without touching error, so errno is turned into the
  // negative form that the check below expects.
  if (error >= 0 && !inhibitor_) error = -errno;
  if (error < 0) {
    // The bus's own message says more than an error number, so it is preferred when the call
    // returned one.
    if (log_ && sd_bus_error_is_set(&call_error))
      log_(LogLevel::Warning,
           std::string("wake: logind's Inhibit failed (") + call_error.message + ")");
    else
      warn("logind's Inhibit failed", error);
  }
  // All three accept values that were never filled in, as when the call message couldn't be made.
  sd_bus_error_free(&call_error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
}

void open_power_options() {}

namespace {

struct Program {
  std::mutex mutex;
  Log log;
};

Program& program() {
  static Program p;
  return p;
}

// Returns a copy, so the mutex is not held while the log is in use.
Log program_log() {
  std::lock_guard lock(program().mutex);
  return program().log;
}

}  // namespace

void set_up(Log log) {
  std::lock_guard lock(program().mutex);
  program().log = std::move(log);
}

std::expected<void, Error> wake_at(std::optional<Target> target) {
  // Built once, at the first call: a log set later doesn't reach it.
  static WakeTimer timer(program_log());
  return timer.wake_at(std::move(target));
}

// True when a hold is in place afterwards; false after a release as well as after a failed
// request.
bool keep_awake(std::optional<std::string> reason) {
  static KeepAwake hold(std::nullopt, program_log());
  hold.keep_awake(std::move(reason));
  return hold.holding();
}

}  // namespace jvr_platform::wake
