#pragma once
// Which drawing ways are tried, in which order, and the memory of earlier failures that the
// marker files in the data folder keep across starts.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/settings/neighbours.hpp"

namespace skerrydownloadmanager::renderer {

// Every way is an OpenGL 3 context; the way sets which adapter it accepts.
enum class Way : std::uint8_t { hardware, warp, hardware_else_warp, no_adapter, opengl };
// The ways with a pair of marker files.
enum class Marked : std::uint8_t { hardware, warp, opengl };

std::string_view name(Way way);
std::string_view name(Marked way);
std::optional<Marked> marked(Way way);

enum class Why : std::uint8_t {
  NoAdapter,
  NoFirstFrame,
  EndedEarly,
  LostTwice,
  TooOld,
  FrozeInDriver,
  Other
};
// The word stored in a failure file.
std::string_view word(Why why);
std::string_view variant_name(Why why);
std::optional<Why> why_of_word(std::string_view word);

enum class Because : std::uint8_t { chosen, usual, override_, gpu_failed_before, opengl_unfit };
// The log's reason; `detail` is the failure detail the last two carry.
std::string words(Because because, std::string_view detail = {});

struct Known {
  bool hardware = false;
  bool warp = false;
  bool opengl = false;
  bool operator==(const Known&) const = default;
};

struct Plan {
  std::vector<Way> ways;
  std::vector<Way> watched;
  bool from_settings = true;
  Because because = Because::usual;
  bool operator==(const Plan&) const = default;
};

// The testing override: the value after a "renderer" switch, else JVR_RENDERER (`env`).
std::optional<std::string> overridden(std::span<const std::string> args,
                                      std::optional<std::string_view> env);
// A way named by a text; `test_mode` allows the adapter-less "-none" forms.
std::optional<Way> parse(std::string_view text, bool test_mode);
Plan plan(std::optional<Api> setting, std::optional<std::string_view> override_text, Known known,
          bool test_mode);

struct Failure {
  Why why = Why::Other;
  std::string detail;
  bool operator==(const Failure&) const = default;
};
// The contents of a failure file, and the text that writes one.
Failure read_failure(Marked way, std::string_view text);
std::string failure_text(Why why, std::string_view detail);

struct Files {
  std::filesystem::path starting;
  std::filesystem::path failed;
};
Files files(Marked way, const std::filesystem::path& data_dir);
// "direct3d-" + name in the data folder.
std::filesystem::path file(const std::filesystem::path& data_dir, std::string_view name);

// The start's read of one way's markers: its failure detail, or none when it never failed.
// A left-over starting marker becomes an ended-early failure.
std::optional<std::string> failed_before(Marked way, const std::filesystem::path& data_dir);
// The read-only form: true when either marker of the way exists.
bool suspect(Marked way, const std::filesystem::path& data_dir);

void remember_failure(Marked way, Why why, std::string_view detail,
                      const std::filesystem::path& data_dir);
void set_failed(std::optional<Marked> way, Why why, std::optional<std::string_view> detail);
void forget(std::span<const Marked> ways, const std::filesystem::path& data_dir);
// A way the user picks is tried again at the next start; the details stay.
void forget_failure(const std::filesystem::path& data_dir);
void forget_gl_failure(const std::filesystem::path& data_dir);

// The in-memory failure state.
std::optional<Why> gpu_failure();
std::optional<Why> gl_failure();
std::optional<std::string> failure_detail(Marked way);
void clear_failures_for_tests();

}  // namespace skerrydownloadmanager::renderer
