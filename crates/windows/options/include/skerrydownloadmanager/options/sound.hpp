#pragma once
// Playing an event's sound.

#include <string>

namespace skerrydownloadmanager::options {

// Plays the sound file without waiting for it (paplay, else aplay); nothing in the off-screen
// test mode.
void play_sound(const std::string& path);

}  // namespace skerrydownloadmanager::options
