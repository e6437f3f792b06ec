#pragma once
// 7z and RAR archives, extracted by the 7-Zip console program into the staging folder and
// checked afterwards: what is unsafe goes, and only the entries 7-Zip lists for the archive
// count as written.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "jvr_extract/records.hpp"
#include "jvr_extract/safe.hpp"

namespace jvr_extract::external {

Result<void> extract(const std::filesystem::path& seven_zip, const std::filesystem::path& archive,
                     safe::Writer& writer, const std::optional<std::string>& password);

// The paths of the entries in 7-Zip's technical listing (`l -slt -ba`), with the folders that
// lead to them, as 7-Zip writes them below its output folder.
std::set<std::string> listed_paths(std::string_view listing);

// The names 7-Zip quotes in its error output: the archive's path as it was given, and the
// entries of its listing.
struct Quoted {
  std::string archive;
  std::set<std::string> entries;
};

// What a failed run's error output says went wrong, in 7-Zip's own words: a name it quotes
// ("encrypted.7z", "wrong password.txt") says nothing of the failure.
Error failure(std::string_view error_output, bool password_given, const Quoted& quoted = {});

}  // namespace jvr_extract::external
