/*
 * Tells whether keyboard cues show: a palette with access_keys_always set wins, otherwise a
 * remembered flag decides, which starts false and which show_cues turns on.
 */
#include "skerrydownloadmanager/winui/cues.hpp"

#include "skerrydownloadmanager/winui/keys.hpp"
#include "skerrydownloadmanager/winui/look.hpp"

namespace skerrydownloadmanager::winui {

namespace {

tk::Id cue_key() {
  return tk::Memory::program_key(winui::keys::kKeyboardCues);
}

}  // namespace

bool cues(tk::Ui& ui) {
  if (winui::look().palette().access_keys_always) return true;
  return ui.memory().get<bool>(cue_key()).value_or(false);
}

void show_cues(tk::Ui& ui) {
  ui.memory().set(cue_key(), true);
}

}  // namespace skerrydownloadmanager::winui
