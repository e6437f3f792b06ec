#pragma once
// Which files in a folder belong to a video job, the search for the saved file by name, and the
// record a folder keeps of the command line's video runs into it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/naming/destination.hpp"
#include "jvr_tools/cookies.hpp"

namespace jvr_tools::video {

bool media_ext(std::string_view ext);
std::optional<std::filesystem::path> saved_by_name(const proc::Args& download_args);
std::vector<std::filesystem::path> own_files(const std::filesystem::path& folder,
                                             std::string_view stem, bool with_finals);
std::vector<std::filesystem::path> side_files(const std::filesystem::path& video);
bool yt_dlp_leftover(const std::vector<std::string>& parts);
// Whether a run of the video saved as `name` in `folder` was cut off, by any trace a run leaves
// until it ends: a stream's state, part file or piece folder, yt-dlp's own parts and separate
// streams, or the file itself still the transport stream its pieces were joined into. With the
// file there, only the traces of the file itself count, so a finished video is never taken.
// Traces tell nothing of whose run it was: a browser leaves ".part" files too.
bool cut_off(const std::filesystem::path& folder, std::string_view name);

// The record, hidden beside the files: each run's asked name, page, file and whether it saved it.
// Only what it names is a run's own; any other file in the folder is the user's.
inline constexpr std::string_view kRunsRecord = ".jvr-videos.json";

enum class Own : std::uint8_t {
  Fresh,       // no recorded run: a new name, recorded as this run's
  Unfinished,  // a recorded run of the name and page that has not saved it yet: continued
  Saved,       // a recorded run saved it
};
struct Placed {
  std::filesystem::path path;
  Own own = Own::Fresh;
};

// Where the video of `page` asked to be saved as `name` goes: the file a recorded run of the
// same name and page is making, or with `take_saved` the one it saved (also a recorded run's
// file that stands whole, by `cut_off`); else the first numbered stem that no entry of the
// folder and no recorded run takes, recorded before the run writes anything.
std::expected<Placed, jvr_engine::naming::PlaceError> place(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            std::string_view page, bool take_saved);
// The free stem alone, recorded nowhere: for a caller whose own list records its runs.
std::expected<std::filesystem::path, jvr_engine::naming::PlaceError> free_place(
    const std::filesystem::path& folder, std::string_view name);
// The stems the folder's recorded runs hold.
std::vector<std::string> recorded_stems(const std::filesystem::path& folder);
// The run of `name` and `page` saved `file`: kept as saved, so that the same command run again
// tells it saved, or forgotten, so that a run again saves a copy of its own.
void settle(const std::filesystem::path& folder, std::string_view name, std::string_view page,
            const std::filesystem::path& file, bool keep);
// The run of `name` and `page` failed: forgotten when nothing of it is left in the folder to go
// on with, so that a refused run leaves no record behind.
void give_up(const std::filesystem::path& folder, std::string_view name, std::string_view page);

}  // namespace jvr_tools::video
