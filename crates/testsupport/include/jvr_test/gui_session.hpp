#pragma once
// GUI tests against the real program: a private Xvfb (Mesa) with openbox on a free display,
// the program started with the test switches pointing into the session's folder, waits on
// the accessibility dump, xdotool input, and screenshots read and compared with references.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_test {

struct Png {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;

  std::array<std::uint8_t, 4> at(std::uint32_t x, std::uint32_t y) const;
  // "#rrggbb" of the pixel.
  std::string hex(std::uint32_t x, std::uint32_t y) const;
};
std::optional<Png> read_png(const std::filesystem::path& path);

// The screenshot rule: the actual image matches its reference when ImageMagick's
// `compare -metric AE -fuzz 2%` counts under 0.5 % of the pixels. A mismatch keeps the actual
// and difference images in `keep`; JVR_UPDATE_REFS=1 writes the actual over the reference.
::testing::AssertionResult matches_reference(const std::filesystem::path& actual,
                                             const std::filesystem::path& reference,
                                             const std::filesystem::path& keep);

// The screenshot the program keeps rewriting at `shot` against its reference, asked again until
// it matches (pictures and fonts load on threads of their own) or `limit` passes. To write a
// reference, JVR_UPDATE_REFS=1 first waits for two equal shots a second apart.
::testing::AssertionResult settles_on_reference(
    const std::filesystem::path& shot, const std::filesystem::path& reference,
    const std::filesystem::path& keep, std::chrono::seconds limit = std::chrono::seconds(60));

// Polls a condition until it holds: false once `limit` has passed without it.
bool until(const std::function<bool()>& done,
           std::chrono::seconds limit = std::chrono::seconds(90));

// The text without the bidirectional isolates the program wraps names and data in.
std::string plain(std::string text);

// The path of a program on PATH; empty when there is none.
std::filesystem::path find_tool(const std::string& name);

class GuiSession {
 public:
  using Json = nlohmann::json;
  using Predicate = std::function<bool(const Json&)>;

  // Throws std::runtime_error when the X tools are missing or the server does not come up.
  GuiSession();
  // A screen of that size ("640x480").
  explicit GuiSession(const std::string& screen);
  ~GuiSession();
  GuiSession(const GuiSession&) = delete;
  GuiSession& operator=(const GuiSession&) = delete;

  const std::string& display() const { return display_; }
  std::filesystem::path dump_path() const { return dir_ / "dump.json"; }
  std::filesystem::path shot_path() const { return dir_ / "shot.png"; }
  std::filesystem::path actions_path() const { return dir_ / "actions.jsonl"; }
  const std::filesystem::path& dir() const { return dir_.path(); }

  // Starts the program on the session's display with fresh dump, shot and actions files.
  std::unique_ptr<Child> start(const std::filesystem::path& program,
                               const std::vector<std::string>& args,
                               const std::map<std::string, std::string>& env = {});
  // The first dump that satisfies the predicate, read as the program rewrites it.
  std::optional<Json> wait_dump(const Predicate& pred,
                                std::chrono::seconds limit = std::chrono::seconds(90));
  // Appends an action request line.
  void act(const Json& request);
  // Runs an X tool (xdotool, xprop, xwininfo) on the display: its standard output.
  std::string tool(const std::string& name, const std::vector<std::string>& args);
  // The first window `xdotool search` finds with these arguments, asked again until one comes
  // or the limit passes (then empty): a search fails outright when a window it reads goes away
  // meanwhile, as a program's first window may whose drawing way did not start.
  std::string find_window(const std::vector<std::string>& search,
                          std::chrono::seconds limit = std::chrono::seconds(90));

  // The window of the dump with that title, and a node of it (searched depth first).
  static const Json* window(const Json& dump, const std::string& title);
  static const Json* node(const Json& window, const Predicate& pred);

 private:
  TempDir dir_;
  std::string display_;
  std::unique_ptr<Child> xvfb_;
  std::unique_ptr<Child> wm_;
};

}  // namespace jvr_test
