/*
 * Connects to a given address or to one of the standard buses and returns the connection owned, or
 * none with the error set.
 */
#include "dbus/bus.hpp"

namespace jvr_platform::dbus {

Bus open(const std::optional<std::string>& address, Which which, int& error) {
  sd_bus* raw = nullptr;
  if (!address) {
    error = which == Which::System ? sd_bus_open_system(&raw) : sd_bus_open_user(&raw);
    return Bus(error < 0 ? nullptr : raw);
  }
  if ((error = sd_bus_new(&raw)) < 0) return nullptr;
  // Owned from here, so a failing step below still releases it.
  Bus bus(raw);
  if ((error = sd_bus_set_address(raw, address->c_str())) < 0 ||
      (error = sd_bus_set_bus_client(raw, 1)) < 0 || (error = sd_bus_start(raw)) < 0)
    return nullptr;
  return bus;
}

}  // namespace jvr_platform::dbus
