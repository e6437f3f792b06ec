#pragma once
// What the program does with a finished file: open it with its program, let the user choose
// one, show it in its folder. Each runs on a short-lived thread of its own and tells the user
// by itself when the file is gone or will not open. Also the turn-off commands' failures.

#include <filesystem>
#include <string>
#include <vector>

namespace skerrydownloadmanager::dialogs {

enum class Opened : unsigned char {
  opened,
  failed,  // already told
  asks,    // it would run as a program: only after the user agreed
};

// "{file} was moved elsewhere by dragging it out…", filled.
std::string moved_away_text(const std::filesystem::path& file);
// The confirm question before a file that would run as a program is opened.
std::string runs_as_program_text(const std::filesystem::path& file);

// Opens the file on this thread; `may_run` says the user agreed to running it.
Opened open_download_now(const std::filesystem::path& file, bool moved_away, bool may_run);
// On a thread named "open file"; a file that would run is left for the user to confirm.
void open_download(std::filesystem::path file, bool moved_away, bool may_run = false);
// The files that open_download left for the user to confirm, oldest first.
std::vector<std::filesystem::path> asked_to_run();
// On a thread named "open with": the desktop's chooser of a program.
void open_download_with(std::filesystem::path file, bool moved_away);
// On a thread named "show in folder".
void show_download_in_folder(std::filesystem::path file, bool moved_away);
// Whether the chooser of "Open with..." can be reached at all.
bool can_open_with();

void tell_turn_off_failed(const std::string& error);
// Runs the command to its end on a new thread and tells its failure.
void run_or_tell(std::vector<std::string> argv);

}  // namespace skerrydownloadmanager::dialogs
