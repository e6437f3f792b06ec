// The when-done choices of a finished download: only leaving the program is acted on here; a
// turn-off is kept pending for its countdown.
#include "app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

void App::when_done(const queue::WhenDone& request) {
  if (request.turn_off) {
    turn_off = later::TurnOff{};
    return;
  }
  if (request.exit) {
    log().info("when done: exit");
    quit();
  }
}

}  // namespace skerrydownloadmanager::app
