/*
 * Runs graphical programs on an X display of their own and observes them through files. GuiSession
 * brings up Xvfb and then openbox, and start launches a program whose environment names a dump
 * file, a screenshot file and an actions file. wait_dump polls the dump, act appends requests, and
 * window and node search the parsed tree. The free functions compare a screenshot with a reference
 * image and keep the evidence of a mismatch. Waiting is mostly done by until, which repeats a
 * check up to a limit.
 */
#include "jvr_test/gui_session.hpp"

#include <stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace jvr_test {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, which wait_dump treats like an unfinished
// dump.
std::string json_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the session starts keeps its files (the window manager's log, the GL driver's shader
// cache, a program's settings) in the session's folder unless the test names a home itself.
std::map<std::string, std::string> home_in(const std::filesystem::path& dir,
                                           std::map<std::string, std::string> env) {
  // A home named by the test switches all of this off, including the XDG folders.
  if (env.contains("HOME")) return env;
  const std::filesystem::path home = dir / "home";
  std::filesystem::create_directories(home);
  // try_emplace leaves an XDG folder that the test has already set as it is.
  env.try_emplace("HOME", home.string());
  env.try_emplace("XDG_CONFIG_HOME", (home / ".config").string());
  env.try_emplace("XDG_DATA_HOME", (home / ".local/share").string());
  env.try_emplace("XDG_STATE_HOME", (home / ".local/state").string());
  env.try_emplace("XDG_CACHE_HOME", (home / ".cache").string());
  return env;
}

}  // namespace

// The check runs before the clock is looked at, so it happens at least once even with a limit of
// 0. A slow check is not interrupted and can overrun the limit.
bool until(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Strips the four Unicode direction isolates, U+2066 to U+2069, which are invisible but would make
// comparisons with plain text fail.
std::string plain(std::string text) {
  for (const std::string mark : {"\u2066", "\u2067", "\u2068", "\u2069"})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.erase(at, mark.size());
  return text;
}

// Coordinates outside the image give transparent black instead of an error.
std::array<std::uint8_t, 4> Png::at(std::uint32_t x, std::uint32_t y) const {
  if (x >= width || y >= height) return {0, 0, 0, 0};
  // Rows follow one another at four bytes a pixel: in an image 10 wide, pixel (3, 2) starts at (2
  // * 10 + 3) * 4 = 92. The cast keeps the product from overflowing 32 bits.
  const std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Alpha is left out, so a point outside the image reads as "#000000". The buffer holds exactly
// seven characters and the terminating zero.
std::string Png::hex(std::uint32_t x, std::uint32_t y) const {
  const auto p = at(x, y);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", p[0], p[1], p[2]);
  return buf;
}

std::optional<Png> read_png(const std::filesystem::path& path) {
  int w = 0, h = 0, n = 0;
  // The 4 asks for RGBA whatever the file holds, which is what at() relies on; n receives the
  // file's own channel count and is not used.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return std::nullopt;
  Png out{std::uint32_t(w), std::uint32_t(h),
          std::vector<std::uint8_t>(data, data + std::size_t(w) * std::size_t(h) * 4)};
  stbi_image_free(data);
  return out;
}

// The first executable match in PATH order wins; an empty path means that none was found.
std::filesystem::path find_tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const auto candidate = std::filesystem::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

::testing::AssertionResult settles_on_reference(const std::filesystem::path& shot,
                                                const std::filesystem::path& reference,
                                                const std::filesystem::path& keep,
                                                std::chrono::seconds limit) {
  const auto bytes = [&] {
    std::ifstream in(shot, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  };
  // Rewriting a reference would accept the first picture found, so this first waits for the file
  // to hold still: two reads in a row, about a second apart, must be equal and not empty. After 30
  // seconds it goes on regardless.
  if (std::getenv("JVR_UPDATE_REFS")) {
    std::string before;
    until(
        [&] {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          const std::string now = bytes();
          // exchange stores the new bytes and returns the earlier ones, so the first read is
          // compared with an empty string and cannot pass.
          return !now.empty() && std::exchange(before, now) == now;
        },
        std::chrono::seconds(30));
  }
  ::testing::AssertionResult last = ::testing::AssertionFailure() << "no screenshot " << shot;
  // A mismatch may just be an early frame, so it is tried again until the limit; the last
  // failure's message is what the test reports.
  until(
      [&] {
        last = matches_reference(shot, reference, keep);
        return bool(last);
      },
      limit);
  return last;
}

::testing::AssertionResult matches_reference(const std::filesystem::path& actual,
                                             const std::filesystem::path& reference,
                                             const std::filesystem::path& keep) {
  const char* update = std::getenv("JVR_UPDATE_REFS");
  // Only the value 1 rewrites the reference, and no comparison is made then.
  if (update && std::string_view(update) == "1") {
    std::filesystem::create_directories(reference.parent_path());
    std::filesystem::copy_file(actual, reference,
                               std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "reference rewritten";
  }
  const auto image = read_png(actual);
  if (!image) return ::testing::AssertionFailure() << "no readable screenshot " << actual;
  if (!std::filesystem::exists(reference))
    return ::testing::AssertionFailure()
           << "no reference " << reference << " (JVR_UPDATE_REFS=1 writes it)";
  std::filesystem::create_directories(keep);
  const auto diff = keep / (reference.stem().string() + "-diff.png");
  // The paths are passed as the shell's arguments $0 to $2, so spaces or quotes in them are not
  // interpreted. compare prints its count on standard error, which has to be merged because Child
  // captures standard output alone. The fuzz lets small colour differences count as equal.
  Child compare(find_tool("sh"), {"-c", "compare -metric AE -fuzz 2% \"$0\" \"$1\" \"$2\" 2>&1",
                                  reference.string(), actual.string(), diff.string()});
  const std::string out = compare.read_all();
  compare.wait();
  char* end = nullptr;
  const double differing = std::strtod(out.c_str(), &end);
  // Half a percent of the pixels may differ: 1024 by 768 is 786432 pixels, so the limit is
  // 3932.16, and 3932 passes where 3933 fails.
  const double limit = 0.005 * double(image->width) * double(image->height);
  // If end has not moved, compare printed no number, for instance an error message, and that
  // counts as a mismatch.
  if (end != out.c_str() && differing < limit) {
    std::filesystem::remove(diff);
    return ::testing::AssertionSuccess();
  }
  // The screenshot is copied next to the difference image, since the next start removes the
  // session's own file.
  const auto kept = keep / (reference.stem().string() + "-actual.png");
  std::filesystem::copy_file(actual, kept, std::filesystem::copy_options::overwrite_existing);
  return ::testing::AssertionFailure()
         << "screenshot differs from " << reference << ": compare said \"" << out << "\" (limit "
         << limit << " pixels); kept " << kept << " and " << diff;
}

GuiSession::GuiSession() : GuiSession("1024x768") {}

GuiSession::GuiSession(const std::string& screen) {
  // Checked up front so that a missing tool is named at once. compare is not needed to start a
  // session, but matches_reference runs it.
  for (const char* t : {"Xvfb", "openbox", "xdotool", "xprop", "compare"})
    if (find_tool(t).empty())
      throw std::runtime_error(std::string(t) +
                               " is not installed (scripts/install-deps.sh installs it)");
  // Xvfb picks a free display and writes its number on the descriptor given. A display can be
  // lost to another session starting at the same moment, or its window manager fail to come up
  // on a loaded machine: the whole pair is started again on a new display.
  for (int attempt = 1;; ++attempt) {
    // Descriptor 1 is the pipe that Child reads, so the display number arrives through read_line.
    // Tying the server to the test process keeps it from outliving a test that crashes.
    xvfb_ =
        std::make_unique<Child>(find_tool("Xvfb"),
                                std::vector<std::string>{"-displayfd", "1", "-screen", "0",
                                                         screen + "x24", "-nolisten", "tcp"},
                                Child::Options{.env = home_in(dir(), {}), .dies_with_test = true});
    const auto number = xvfb_->read_line(60s);
    if (number && !number->empty()) {
      display_ = ":" + *number;
      wm_ = std::make_unique<Child>(
          find_tool("openbox"), std::vector<std::string>{"--sm-disable"},
          Child::Options{.env = home_in(dir(), {{"DISPLAY", display_}}), .dies_with_test = true});
      // Without a window manager SDL gives every new window the focus; wait until it runs.
      bool ended = false;
      // The wait also stops when openbox exits, so up alone does not mean success; ended has to be
      // false as well.
      const bool up = until(
          [&] {
            ended = wm_->wait(0ms).has_value();
            return ended ||
                   tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                       std::string::npos;
          },
          60s);
      if (up && !ended) return;
    }
    // The window manager goes before the display it is connected to. The third failed attempt
    // throws instead of starting over.
    wm_.reset();
    xvfb_.reset();
    if (attempt == 3)
      throw std::runtime_error(number && !number->empty()
                                   ? "openbox did not start on " + display_
                                   : std::string("Xvfb gave no display number"));
  }
}

GuiSession::~GuiSession() {
  wm_.reset();
  xvfb_.reset();
}

std::unique_ptr<Child> GuiSession::start(const std::filesystem::path& program,
                                         const std::vector<std::string>& args,
                                         const std::map<std::string, std::string>& env) {
  // Removes the last program's files, so wait_dump cannot match a stale dump; the actions file is
  // emptied too. The paths are shared by the session, so they serve the program started last.
  std::filesystem::remove(dump_path());
  std::filesystem::remove(shot_path());
  { std::ofstream(actions_path(), std::ios::trunc); }
  Child::Options options;
  options.dies_with_test = true;
  options.env = {{"DISPLAY", display_},
                 {"JVR_TEST_A11Y_DUMP", dump_path().string()},
                 {"JVR_TEST_SHOT", shot_path().string()},
                 {"JVR_TEST_A11Y_ACTIONS", actions_path().string()},
                 // A loaded machine's software driver may need more than the usual 10 s for a
                 // first frame; the tests of that watch set their own limit.
                 {"JVR_TEST_FIRST_FRAME_LIMIT", "300"},
                 // The GL driver leaks at exit from libraries unloaded by then.
                 {"ASAN_OPTIONS", "detect_leaks=0"},
                 // Without a session bus, libdbus would start one through X for the window
                 // library, and on a loaded machine that start can hang the first frame for good;
                 // the checks of a bus give their own.
                 {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir() / "no-bus").string()}};
  // The test's values replace the defaults above. They go in before home_in runs, so that it sees
  // a HOME given by the test.
  for (const auto& [k, v] : env)
    options.env[k] = v;
  options.env = home_in(dir(), std::move(options.env));
  return std::make_unique<Child>(program, args, options);
}

std::optional<GuiSession::Json> GuiSession::wait_dump(const Predicate& pred,
                                                      std::chrono::seconds limit) {
  std::optional<Json> found;
  until(
      [&] {
        // Parsing with exceptions off turns a missing or half-written file into a discarded value,
        // which is simply tried again.
        const Json dump = Json::parse(json_text(dump_path()), nullptr, false);
        if (dump.is_discarded() || !pred(dump)) return false;
        found = dump;
        return true;
      },
      limit);
  return found;
}

// Appends one JSON request per line. The stream is closed on return, so the line is in the file by
// then.
void GuiSession::act(const Json& request) {
  std::ofstream out(actions_path(), std::ios::app | std::ios::binary);
  out << request.dump() << "\n";
}

// Returns standard output alone. Reading and waiting have a minute each, and a tool still running
// after that is killed when c goes out of scope.
std::string GuiSession::tool(const std::string& name, const std::vector<std::string>& args) {
  Child c(find_tool(name), args, Child::Options{.env = home_in(dir(), {{"DISPLAY", display_}})});
  std::string out = c.read_all(60s);
  c.wait(60s);
  return out;
}

std::string GuiSession::find_window(const std::vector<std::string>& search,
                                    std::chrono::seconds limit) {
  std::vector<std::string> args = {"search"};
  args.insert(args.end(), search.begin(), search.end());
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const std::string out = tool("xdotool", args);
    // xdotool prints one window id per line and the first is taken; without a line break, substr
    // takes the whole output. An empty result at the limit means that no window was found.
    std::string first = out.substr(0, out.find('\n'));
    if (!first.empty() || std::chrono::steady_clock::now() > end) return first;
    std::this_thread::sleep_for(100ms);
  }
}

// The result points into dump, so the dump must outlive it. A window without a title counts as
// having an empty one.
const GuiSession::Json* GuiSession::window(const Json& dump, const std::string& title) {
  if (!dump.contains("windows")) return nullptr;
  for (const Json& w : dump["windows"])
    if (w.value("title", "") == title) return &w;
  return nullptr;
}

// Depth first: a node is tested before its children, and a whole subtree before the next sibling,
// so the first match in document order is returned. The pointer is valid as long as the window's
// JSON is.
const GuiSession::Json* GuiSession::node(const Json& window, const Predicate& pred) {
  // Held in a std::function so that the lambda can call itself by name.
  std::function<const Json*(const Json&)> search = [&](const Json& nodes) -> const Json* {
    for (const Json& n : nodes) {
      if (pred(n)) return &n;
      if (n.contains("children"))
        if (const Json* c = search(n["children"])) return c;
    }
    return nullptr;
  };
  return window.contains("nodes") ? search(window["nodes"]) : nullptr;
}

}  // namespace jvr_test
