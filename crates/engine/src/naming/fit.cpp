#include "jvr_engine/naming/fit.hpp"

#include <algorithm>
#include <utility>

#include "jvr_engine/naming/cut.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "naming/text.hpp"

namespace jvr_engine::naming {
namespace {

// Room held back after the folder: the separator, a download's suffix and the NUL for
// fit_name; also the further suffixes a job adds to a stem for fit_stem and stem_fits.
constexpr std::size_t kNameReserve = 16;
constexpr std::size_t kStemReserve = 74;
constexpr std::size_t kStemFitsReserve = 67;
constexpr std::size_t kStemMax = 182;

static_assert(1 + kSuffixRoom + 1 <= kNameReserve);

// What the limit leaves after the folder and the reserve; none when nothing is left.
std::optional<std::size_t> room_after(const std::filesystem::path& folder, std::size_t reserve) {
  const std::size_t limit = path_limit();
  const std::size_t used = Limits::of(true, folder) + reserve;
  if (used > limit) return std::nullopt;
  return limit - used;
}

}  // namespace

std::optional<std::string> fit_name(const std::filesystem::path& folder, std::string_view name) {
  const auto room = room_after(folder, kNameReserve);
  if (!room || *room <= 19) return std::nullopt;
  std::string clamped = clamp_to(name, std::min(*room, kCleanNameMax));
  // An empty name would make the folder itself the destination.
  if (clamped.empty()) return std::nullopt;
  return clamped;
}

std::string fitted(const std::filesystem::path& folder, std::string_view name) {
  auto fit = fit_name(folder, name);
  return fit ? std::move(*fit) : std::string(name);
}

std::optional<std::string> fit_stem(const std::filesystem::path& folder, std::string_view name) {
  const auto room = room_after(folder, kStemReserve);
  if (!room || *room < 20) return std::nullopt;
  const std::size_t budget = std::min(*room, kStemMax);
  auto [stem, ext] = stem_and_ext(name);
  if (stem.empty() || utf8_length(decode(stem)) <= budget) return std::string(name);
  std::string shortened = cut(stem, budget);
  if (shortened.empty()) shortened = "download";
  return shortened + ext;
}

bool stem_fits(const std::filesystem::path& folder, std::string_view name) {
  const Limits limits{.path = path_limit(), .name = kNameLimit, .bytes = true};
  return limits.fit(folder / name, kStemFitsReserve);
}

}  // namespace jvr_engine::naming
