// Text from outside in the real program under Xvfb and openbox: a server's file name and
// answer, a feed's titles, a helper's video title, a page's links and package, and a posting
// site planted with control bytes, C1 controls, broken bytes and a bidirectional override by
// the real servers and helpers; every name, value, tooltip and window title the program shows
// holds none of them raw, and the window draws the text in its visible form.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>

#include "jvr_ipc/client.hpp"
#include "jvr_platform/run_captured.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"
#include "program_fixture.hpp"

namespace {

using jvr_test::GuiSession;
using jvr_test::read_or_empty;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using program_test::Json;

// A terminal title change, a colour, a C1 CSI, a lone CSI byte and a right-to-left override.
const std::string kOutsideBytes =
    "\x1b]0;pwned\x07\x1b[31m\xc2\x9b"
    "C1\x9b"
    "RAW\xe2\x80\xae"
    "gpj";
// The same without the lone byte, for what travels as JSON text.
const std::string kOutsideJsonText =
    "\x1b]0;pwned\x07\x1b[31m\xc2\x9b"
    "C1\xe2\x80\xae"
    "gpj";
// How the start of either reads once shown.
const std::string kOutsideEscape = "\\x1b]0;pwned";

// "\x1b" for a byte a screen must not get raw, each printable byte as itself.
std::string outside_hex(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0xf];
    }
  }
  return out;
}

// What of the text must not reach a screen raw: a C0 control but the line feed, DEL, a C1
// control, an embedding or override, a byte outside well-formed UTF-8. Empty when none.
std::string outside_raw_part(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      if ((b < 0x20 && b != '\n') || b == 0x7f) return "control byte";
      ++at;
      continue;
    }
    const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return "broken byte";
    char32_t c = b & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[at + k]);
      if ((next & 0xc0) != 0x80) return "broken byte";
      c = (c << 6) | (next & 0x3f);
    }
    if (c >= 0x80 && c <= 0x9f) return "C1 control";
    if (c >= 0x202a && c <= 0x202e) return "bidirectional override";
    at += length;
  }
  return {};
}

// Every text of the window's tree (titles, tooltips, names, values) that outside_holds a raw part.
void outside_raw_texts(const Json& j, const std::string& where, std::set<std::string>& found) {
  if (j.is_string()) {
    const std::string text = j.get<std::string>();
    if (const std::string part = outside_raw_part(text); !part.empty())
      found.insert(where + ": " + part + " in \"" + outside_hex(text) + "\"");
  } else if (j.is_structured()) {
    for (const auto& item : j)
      outside_raw_texts(item, where, found);
  }
}

// Whether a text of the tree outside_holds `part`.
bool outside_holds(const Json& j, const std::string& part) {
  if (j.is_string()) return j.get<std::string>().find(part) != std::string::npos;
  if (j.is_structured())
    for (const auto& item : j)
      if (outside_holds(item, part)) return true;
  return false;
}

class OutsideText;

// Where a row's text shows: the window whose title fits, with the part it must show; a hover
// over the main list's row showing `row` for its Status tooltip; then a button to click there.
struct OutsideLook {
  std::string window;
  std::string shows;
  std::string hover_row = {};
  std::string then_click = {};
  // The window's picture, which holds the drawn escapes, against this reference of refs/.
  std::string picture = {};
};

struct OutsideRow {
  std::string name;
  std::function<void(OutsideText&)> plant;
  std::vector<OutsideLook> looks;
};

// The row's name in the test's listing.
void PrintTo(const OutsideRow& row, std::ostream* out) {
  *out << row.name;
}

class OutsideText : public program_test::ProgramTest,
                    public ::testing::WithParamInterface<OutsideRow> {
 public:
  std::unique_ptr<jvr_test::HttpServer> server = std::make_unique<jvr_test::HttpServer>();
  std::uint16_t cnl_port = 0;
  using ProgramTest::log_has;
  static GuiSession* session() { return session_; }

  fs::path bin() const { return home_ / "bin"; }
  void start_program(Json settings, const std::map<std::string, std::string>& more = {}) {
    settings["show_progress"] = settings.value("show_progress", true);
    start(std::move(settings), Json::array(), Json::object(), more);
  }
  bool send(jvr_ipc::Command command) {
    return jvr_ipc::send_at(data() / "ipc.json", command).has_value();
  }
  // The address forwarded by a second start, and File Info's Return once its name came.
  void forward(const std::string& address, const std::string& named) {
    second_start(address);
    ASSERT_TRUE(dump_of(program_test::kFileInfo, [&](const Json& w) {
      return outside_holds(w, named);
    })) << seen();
    ASSERT_FALSE(focused_window(program_test::kFileInfo).empty()) << seen();
    key("Return");
  }
  // Types the text over the text box of that name.
  bool type_into(const std::string& title, const std::string& box, const std::string& text) {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const std::string id = focused_window(title);
      if (id.empty() || !click_node(title, id, [&](const Json& n) {
            return n["role"] == "text input" && n["label"] == box;
          }))
        continue;
      key("ctrl+a");
      session_->tool("xdotool", {"type", "--delay", "30", text});
      if (dump_of(title, [&](const Json& w) {
            return GuiSession::node(w, [&](const Json& n) {
              return n["role"] == "text input" && n["label"] == box && n["value"] == text;
            });
          }))
        return true;
    }
    return false;
  }
  // The answer's text of a form posted with curl to the Click'n'Load receiver.
  std::string post_cnl(const std::vector<std::string>& fields, const std::string& header) {
    std::vector<std::string> args = {"-s", "-H", header};
    for (const auto& field : fields) {
      args.push_back("--data-urlencode");
      args.push_back(field);
    }
    args.push_back("http://127.0.0.1:" + std::to_string(cnl_port) + "/flash/add");
    const auto done = jvr_platform::run_captured("/usr/bin/curl", args, 60s, 1 << 20);
    return done ? done->out : done.error();
  }
  std::string seen() const { return read_or_empty(session_->dump_path()); }
  // Each window's title, tooltip and names and values, as the dump shows them last.
  std::string shown_texts() const {
    const Json d = Json::parse(seen(), nullptr, false);
    if (!d.is_object()) return "a dump that is not JSON:\n" + outside_hex(seen()) + "\n";
    std::string out;
    const std::function<void(const Json&)> walk = [&](const Json& n) {
      for (const char* key : {"label", "value"})
        if (n.contains(key) && n[key].is_string() && !n[key].get<std::string>().empty())
          out += " [" + outside_hex(n[key].get<std::string>()) + "]";
      if (n.contains("children"))
        for (const Json& c : n["children"])
          walk(c);
    };
    for (const Json& w : d.value("windows", Json::array())) {
      out += "\"" + outside_hex(w.value("title", "")) + "\"";
      if (w["tooltip"].is_string())
        out += " tooltip \"" + outside_hex(w["tooltip"].get<std::string>()) + "\"";
      for (const Json& n : w["nodes"])
        walk(n);
      out += "\n";
    }
    return out;
  }

  // Follows the row's looks, every dump read on the way scanned for raw text.
  void follow(const std::vector<OutsideLook>& looks) {
    std::set<std::string> raw;
    bool readable = true;
    const auto scan = [&](const Json& d) {
      if (d.contains("windows"))
        for (const Json& w : d.at("windows"))
          outside_raw_texts(w, "window \"" + outside_hex(w.value("title", "")) + "\"", raw);
    };
    for (const OutsideLook& look : looks) {
      const std::regex title(look.window);
      const auto in_window = [&](const Json& d) -> const Json* {
        if (!d.contains("windows")) return nullptr;
        for (const Json& w : d.at("windows"))
          if (std::regex_search(w.value("title", ""), title)) return &w;
        return nullptr;
      };
      if (!look.hover_row.empty()) hover_status(look.hover_row, look.shows);
      const auto shown = session_->wait_dump([&](const Json& d) {
        scan(d);
        const Json* w = in_window(d);
        if (!w) return false;
        return look.hover_row.empty()
                   ? outside_holds(*w, look.shows)
                   : (*w)["tooltip"].is_string() && outside_holds((*w)["tooltip"], look.shows);
      });
      // A dump the program could not write as UTF-8 JSON never satisfies the wait.
      readable = readable && Json::accept(seen());
      EXPECT_TRUE(shown) << "\"" << look.window << "\" never showed \"" << outside_hex(look.shows)
                         << "\"\n"
                         << shown_texts() << log();
      if (shown) {
        const Json& w = *in_window(*shown);
        shot_read(w.value("title", ""), look.picture);
      }
      if (!look.then_click.empty() && shown)
        session_->act({{"window", (*in_window(*shown))["title"]},
                       {"label", look.then_click},
                       {"action", "click"}});
    }
    EXPECT_TRUE(readable) << "the dump was not JSON in UTF-8:\n" << outside_hex(seen());
    for (const std::string& title : window_names())
      if (const std::string part = outside_raw_part(title); !part.empty())
        raw.insert("the window manager's title: " + part + " in \"" + outside_hex(title) + "\"");
    EXPECT_TRUE(raw.empty()) << [&] {
      std::string out;
      for (const std::string& r : raw)
        out += r + "\n";
      return out;
    }();
  }

 private:
  // The titles the window manager outside_holds for the program's windows, as it got them.
  std::vector<std::string> window_names() {
    std::vector<std::string> names;
    for (const unsigned long id : stacking())
      names.push_back(session_->tool("xdotool", {"getwindowname", std::to_string(id)}));
    return names;
  }
  // The window's screenshot, which the program writes beside the main one, is a picture, and
  // the reference's when there is one.
  void shot_read(const std::string& title, const std::string& picture) {
    if (title == program_test::kTitle) return;
    std::string safe;
    for (const char c : title)
      safe +=
          std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ? c : '_';
    const std::string name = "shot-" + safe + ".png";
    if (!picture.empty()) {
      EXPECT_TRUE(matches_shot(name, fs::path(OUTSIDE_REFS) / picture, OUTSIDE_KEEP));
      return;
    }
    const fs::path shot = session_->dir() / name;
    EXPECT_TRUE(jvr_test::until([&] { return jvr_test::read_png(shot).has_value(); }, 60s)) << shot;
  }
  // The pointer rests on the row's cells from left to right until one's tooltip shows `part`.
  void hover_status(const std::string& row, const std::string& part) {
    const auto fits = [&](const Json& n) {
      return n["role"] == "list box option" && outside_holds(n["label"], row);
    };
    const auto d = dump_of(program_test::kTitle,
                           [&](const Json& w) { return GuiSession::node(w, fits) != nullptr; });
    ASSERT_TRUE(d) << seen();
    ASSERT_FALSE(focused_window(program_test::kTitle).empty());
    const Json& r =
        (*GuiSession::node(*GuiSession::window(*d, program_test::kTitle), fits))["rect"];
    const int y = int((r[1].get<float>() + r[3].get<float>()) / 2);
    for (int x = int(r[0].get<float>()) + 20; x < int(r[2].get<float>()); x += 30) {
      session_->tool("xdotool",
                     {"mousemove", "--window", window_, std::to_string(x), std::to_string(y)});
      if (session_->wait_dump(
              [&](const Json& d) {
                const Json* w = GuiSession::window(d, program_test::kTitle);
                return w && (*w)["tooltip"].is_string() && outside_holds((*w)["tooltip"], part);
              },
              5s))
        return;
    }
  }
};

// A yt-dlp that answers its version at once and gives every page the clip of its folder.
void write_outside_ytdlp(const fs::path& bin, const std::string& title) {
  fs::create_directories(bin);
  std::ofstream(bin / "yt-dlp") << R"(#!/bin/sh
for a in "$@"; do
  case "$a" in
    --version) echo 2025.01.15; exit 0 ;;
    --help) exit 0 ;;
  esac
done
cat "$(dirname "$0")/clip.json"
)";
  ::chmod((bin / "yt-dlp").c_str(), 0755);
  const Json clip{{"title", title},
                  {"extractor", "scripted"},
                  {"duration", 20},
                  {"formats", Json::array({Json{{"format_id", "22"},
                                                {"ext", "mp4"},
                                                {"height", 720},
                                                {"vcodec", "avc1.64001F"},
                                                {"acodec", "mp4a.40.2"},
                                                {"filesize", 2000000}}})}};
  std::ofstream(bin / "clip.json") << clip.dump();
}

const std::string kOutsideProgress = "^[0-9]+% ";
const std::string kOutsideMain = "^" + program_test::kTitle + "$";

const std::vector<OutsideRow>& outside_rows() {
  static const std::vector<OutsideRow> table = {
      {"ServerFileName",
       [](OutsideText& t) {
         jvr_test::FileResource file = jvr_test::paced(2u << 20, 64u << 10);
         // The plain name's bytes read as Latin-1; the extended one's as UTF-8.
         file.content_disposition = "attachment; filename=\"" + kOutsideBytes +
                                    ".bin\"; filename*=UTF-8''%1B%5D0%3Bpwned%07%1B%5B31m%C2%9BC1"
                                    "%9BRAW%E2%80%AEgpj.bin";
         t.server->on_file("/named", file);
         t.start_program({{"start_immediately", false}});
         t.forward(t.server->url("/named"), "pwned");
       },
       // The progress window, the list's row and the row's log in its Status tooltip.
       {{kOutsideProgress + ".*pwned", "pwned"},
        {kOutsideMain, "pwned"},
        {kOutsideMain, "Added", "pwned"}}},
      {"ServerReason",
       [](OutsideText& t) {
         jvr_test::HttpResponse busy = jvr_test::HttpResponse::text(503, kOutsideBytes);
         busy.reason = "\x1b[31mBAD\x07\xc2\x9b\x9b";
         t.server->on("/busy.bin", busy);
         t.start_program({{"start_immediately", false}});
         t.forward(t.server->url("/busy.bin"), "busy.bin");
       },
       // The server's own phrase stays out: the program tells the status in its words.
       {{"^busy\\.bin$", "(503 Service Unavailable)", "", "Cancel"},
        {kOutsideMain, "busy.bin"},
        {kOutsideMain, "503 Service Unavailable", "busy.bin"}}},
      {"FeedTitles",
       [](OutsideText& t) {
         const std::string doc = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" +
                                 kOutsideBytes + "</title><item><title>" + kOutsideBytes +
                                 "</title><guid>1</guid><link>https://x.example/n</link></item>"
                                 "</channel></rss>";
         t.server->on("/feed.xml", [doc](const jvr_test::HttpRequest&) {
           jvr_test::HttpResponse answer = jvr_test::HttpResponse::text(200, doc);
           answer.headers.set("Content-Type", "application/rss+xml");
           return answer;
         });
         t.start_program({{"show_progress", false}});
         jvr_ipc::Command show;
         show.show = "rss";
         ASSERT_TRUE(t.send(show));
         ASSERT_TRUE(t.type_into("RSS feeds", "Feed address", t.server->url("/feed.xml")))
             << t.seen();
         t.session()->act({{"window", "RSS feeds"}, {"label", "Add feed"}, {"action", "click"}});
       },
       {{"^RSS feeds$", kOutsideEscape}}},
      {"VideoTitle",
       [](OutsideText& t) {
         write_outside_ytdlp(t.bin(), kOutsideJsonText);
         t.start_program({{"show_progress", false}},
                         {{"PATH", t.bin().string() + ":" + std::getenv("PATH")}});
         jvr_ipc::Command page;
         page.video_page = "https://video.example.com/watch?v=hostile";
         ASSERT_TRUE(t.send(page));
       },
       {{"^" + program_test::kVideo + "$", kOutsideEscape, "", "", "outside-video.png"}}},
      {"GrabbedLinks",
       [](OutsideText& t) {
         t.start_program({{"show_progress", false}, {"grabber_check", false}});
         jvr_ipc::Command batch;
         const std::string coded = "pack%1B%5D0%3Bpwned%07%C2%9B%9B%E2%80%AE";
         batch.links = {"http://127.0.0.1:9/" + coded + ".part1.rar",
                        "http://127.0.0.1:9/" + coded + ".part2.rar",
                        "http://127.0.0.1:9/raw" + kOutsideJsonText + ".bin"};
         ASSERT_TRUE(t.send(batch));
       },
       {{"^Link grabber$", "pack_]0;pwned"}}},
      {"ClickNLoadSite",
       [](OutsideText& t) {
         t.cnl_port = jvr_test::free_loopback_port();
         t.start_program({{"show_progress", false}, {"cnl_on", true}},
                         {{"JVR_TEST_CNL_PORT", std::to_string(t.cnl_port)}});
         if (!t.log_has("Click'n'Load listening on 127.0.0.1:" + std::to_string(t.cnl_port)))
           GTEST_SKIP() << "no Click'n'Load port hook in this build";
         // A site whose name, read as Unicode, turns the text after it around.
         EXPECT_EQ(t.post_cnl({"urls=https://dl.example/a.zip\nhttps://dl.example/b.zip",
                               "package=" + kOutsideBytes},
                              "Referer: https://xn--pwnedgpj-uu3d.example/page"),
                   "success\r\n");
       },
       // The question names the site; the grabber's package takes the posted name.
       {{"^Click'n'Load$", "pwned", "", "Allow"}, {"^Link grabber$", kOutsideEscape}}},
  };
  return table;
}

TEST_P(OutsideText, ShowsOnlyItsVisibleForm) {
  GetParam().plant(*this);
  if (HasFatalFailure() || IsSkipped()) return;
  follow(GetParam().looks);
  close();
}

INSTANTIATE_TEST_SUITE_P(Rows, OutsideText, ::testing::ValuesIn(outside_rows()),
                         [](const ::testing::TestParamInfo<OutsideRow>& info) {
                           return info.param.name;
                         });

}  // namespace
