#pragma once
// Downloads stopped to be started again once their jobs have ended.

#include <cstdint>
#include <vector>

namespace skerrydownloadmanager::app {

class App;

// Takes out of `waiting` the ids whose rows are gone and those whose jobs have ended; returns
// the latter, in order. Ids whose jobs are still ending stay.
std::vector<std::uint64_t> take_ended(std::vector<std::uint64_t>& waiting, const App& app);

}  // namespace skerrydownloadmanager::app
