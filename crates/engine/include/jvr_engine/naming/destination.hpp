#pragma once
// Free destinations: numbered names (report (2).pdf), part files and the process-wide set of
// destinations that running downloads hold.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_engine::naming {

// How many numbered variants a search tries before it gives up.
inline constexpr std::uint32_t kMaxNumbered = 10'000;

enum class PlaceError : std::uint8_t {
  NoFreeName,  // every numbered variant up to kMaxNumbered is taken
};

std::string message(PlaceError error);

// The file a download writes before it is renamed to its destination: "name.jvr.part".
std::filesystem::path part_path(const std::filesystem::path& destination);

// Holds one destination in the process-wide set until it is dropped.
class Reservation {
 public:
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  Reservation(Reservation&& other) noexcept;
  Reservation& operator=(Reservation&& other) noexcept;
  ~Reservation();

  const std::filesystem::path& path() const { return path_; }

 private:
  friend std::optional<Reservation> reserve(const std::filesystem::path& path);
  explicit Reservation(std::filesystem::path path) : path_(std::move(path)), held_(true) {}
  void release();

  std::filesystem::path path_;
  bool held_ = false;
};

bool is_reserved(const std::filesystem::path& path);
// None when the path is already held; the check and the insertion are one step.
std::optional<Reservation> reserve(const std::filesystem::path& path);

// The folder joined with the name, or its first numbered variant that no file, part file or
// reservation takes. Reserves nothing. Names are kept short enough for the part-file suffix.
std::expected<std::filesystem::path, PlaceError> unique_path(const std::filesystem::path& folder,
                                                             std::string_view name);

// unique_path of the name fitted to the folder.
std::expected<std::filesystem::path, PlaceError> destination(const std::filesystem::path& folder,
                                                             std::string_view name);

struct Claim {
  std::filesystem::path path;
  Reservation reservation;
};

// unique_path and reserve as one: picks again while another thread wins the name.
std::expected<Claim, PlaceError> claim(const std::filesystem::path& folder, std::string_view name);

// Asked of every free-looking candidate stem; the caller's own placement rules. An empty test
// accepts every stem.
using AcceptStem = std::function<bool(std::string_view stem)>;

// The first numbered stem of the name that no entry of the folder starts with (as the stem
// followed by a dot, or equal to it, letter case aside) and no reservation holds.
std::expected<std::filesystem::path, PlaceError> stem_place(const std::filesystem::path& folder,
                                                            std::string_view name,
                                                            const AcceptStem& accept);

// stem_place of the name with its stem fitted to the folder.
std::expected<std::filesystem::path, PlaceError> stem_destination(
    const std::filesystem::path& folder, std::string_view name, const AcceptStem& accept);

// The stems taken in one folder during a batch of placements; belongs to one caller.
struct Stems {
  std::filesystem::path folder;
  std::set<std::string> taken;  // lower case
  // Per lower-case stem, the first number not tried yet: names that share a stem are numbered
  // on from the last one, so a batch of one title costs one step a name.
  std::map<std::string, std::uint32_t> next;

  Stems(std::filesystem::path folder, const std::vector<std::string>& extra);

  // The next free placement within the batch; its stem is taken from then on.
  std::expected<std::filesystem::path, PlaceError> pick(std::string_view name);
};

}  // namespace jvr_engine::naming
