#pragma once
// In-place extraction by the outside program Mossbrook, which removes the archive as its files
// come out: a work folder of its own, a run record that lets an interrupted run go on, and the
// reading of its outcome.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_extract/records.hpp"

namespace jvr_extract::mossbrook {

// The archive's path as the run records know it: its exact bytes, so that A.zip and a.zip are
// two archives.
std::string path_key(const std::filesystem::path& archive);
// The archive's run record in the runs folder.
std::filesystem::path record_file(const std::filesystem::path& runs,
                                  const std::filesystem::path& archive);
// Whether Mossbrook's progress file lies beside the archive: an in-place run was interrupted.
bool progress(const std::filesystem::path& archive);
// The work folder the archive's run record names, when the record is this archive's.
std::optional<std::filesystem::path> find(const std::filesystem::path& runs,
                                          const std::filesystem::path& archive);
// Whether Mossbrook's failure text says it will not work in place.
bool not_in_place(std::string_view text);
// What Mossbrook's exit status and error output say; none for success.
std::optional<Error> outcome(int status, std::string_view errors, bool password_given);

}  // namespace jvr_extract::mossbrook

namespace jvr_extract {

// Runs Mossbrook on the archive into a work folder inside policy.target (the recorded one when
// it resumes), then moves what came out into place.
Result<Report> in_place(const std::filesystem::path& mossbrook,
                        const std::filesystem::path& archive, const std::filesystem::path& runs,
                        const std::optional<std::filesystem::path>& recorded, const Policy& policy);

}  // namespace jvr_extract
