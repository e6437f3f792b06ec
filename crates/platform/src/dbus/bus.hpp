#pragma once
// A connection of sd-bus owned by one service.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace jvr_platform::dbus {

struct BusDeleter {
  void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

enum class Which : std::uint8_t { System, User };

// The bus at `address`, else the system or the user's session bus; none with the error
// (a negative errno) when it cannot be reached.
Bus open(const std::optional<std::string>& address, Which which, int& error);

}  // namespace jvr_platform::dbus
