// Runs the answer scenarios of tests/data/derivation against a local server: each case says what
// the server answers and what the classification and the naming must make of the real answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "download/request/derive.hpp"
#include "download/request/not_a_page.hpp"
#include "jvr_engine/download/error.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/sniff.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_text/hex.hpp"

namespace {

using namespace std::chrono_literals;
namespace dl = jvr_engine::download;
namespace fs = std::filesystem;

// One case as read from its file. Fields sit in a map, so a repeated key keeps its last value,
// while headers sit in a list, so repeated names and their order reach the server.
struct Scenario {
  std::string source;  // file and line, for the trace
  std::string title;
  std::map<std::string, std::string> fields;
  std::vector<std::pair<std::string, std::string>> headers;

  // An absent key gives nullopt, which callers use to tell "not stated" from an empty value.
  std::optional<std::string> get(const std::string& key) const {
    auto it = fields.find(key);
    if (it == fields.end()) return std::nullopt;
    return it->second;
  }
};

// \n, \r, \t, \\ and \xNN; everything else as written.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char next = text[++i];
    if (next == 'n') {
      out.push_back('\n');
    } else if (next == 'r') {
      out.push_back('\r');
    } else if (next == 't') {
      out.push_back('\t');
    } else if (next == 'x' && i + 2 < text.size() && kiln_text::hex_value(text[i + 1]) >= 0 &&
               kiln_text::hex_value(text[i + 2]) >= 0) {
      // Two hex digits make one byte: \x41 gives 4 * 16 + 1 = 65, the letter A. This lets a case
      // hold bytes that a text line cannot.
      out.push_back(static_cast<char>(kiln_text::hex_value(text[i + 1]) * 16 +
                                      kiln_text::hex_value(text[i + 2])));
      // Skips the two digits; the loop's own step then moves past the second one.
      i += 2;
    } else {
      out.push_back(next);
    }
  }
  return out;
}

// "== title" starts a case; "key: value" lines follow; "#" lines are comments.
std::vector<Scenario> load_cases() {
  std::vector<Scenario> cases;
  fs::path folder = fs::path(JVR_ENGINE_TEST_DATA) / "derivation";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".cases") files.push_back(entry.path());
  }
  // Directory iteration has no fixed order; sorting keeps case order, and so the index in each
  // address, the same from run to run.
  std::ranges::sort(files);
  for (const fs::path& file : files) {
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // An empty line is skipped and does not end a case; only the next title does.
      if (line.empty() || line.starts_with('#')) continue;
      if (line.starts_with("== ")) {
        cases.push_back(Scenario{
            file.filename().string() + ":" + std::to_string(number), line.substr(3), {}, {}});
        continue;
      }
      auto colon = line.find(": ");
      // A field before the first title has no case to go into, and back() on an empty list is
      // undefined. The bad line is reported as a non-fatal failure, since this function returns a
      // value and so cannot use ASSERT, and reading goes on.
      if (cases.empty() || colon == std::string::npos) {
        ADD_FAILURE() << file << ":" << number << ": cannot read " << line;
        continue;
      }
      std::string key = line.substr(0, colon);
      // Only the first ": " separates, so the value may hold more of them.
      std::string value = unescape(line.substr(colon + 2));
      if (key == "header") {
        // The header value was unescaped before this split. A header with no ": " is sent with the
        // whole text as its name and an empty value.
        auto split = value.find(": ");
        cases.back().headers.emplace_back(
            value.substr(0, split), split == std::string::npos ? "" : value.substr(split + 2));
      } else {
        cases.back().fields[key] = value;
      }
    }
  }
  return cases;
}

// The tool is what have_tool looks for before the command is run.
struct Maker {
  std::string tool;
  std::string command;  // run in the work folder; writes out.<kind>
};

// Real files of each kind, made by the tools that write them.
const std::map<std::string, Maker>& makers() {
  // Both inputs are generated by ffmpeg itself, so no sample media is needed: a 0.2 s tone here,
  // and below 0.4 s of pictures at 5 per second, which is 2 frames.
  static const std::string a = "ffmpeg -loglevel error -y -f lavfi -i sine=duration=0.2 ";
  static const std::string v =
      "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=32x32:rate=5:duration=0.4 ";
  // Each command must write out.<key>, because made() builds the path from the key. The mp3-raw
  // entry names its format with -f since ffmpeg cannot tell it from that ending, and it leaves out
  // the ID3v2 tag and the Xing frame.
  static const std::map<std::string, Maker> table = {
      {"zip", {"zip", "printf hello > a.txt && zip -q out.zip a.txt"}},
      {"gz", {"gzip", "printf hello | gzip -c > out.gz"}},
      {"xz", {"xz", "printf hello | xz -c > out.xz"}},
      {"tar", {"tar", "printf hello > a.txt && tar -cf out.tar a.txt"}},
      {"pdf", {"ps2pdf", "printf '%%!PS\\nshowpage\\n' > a.ps && ps2pdf a.ps out.pdf"}},
      {"png", {"convert", "convert -size 8x8 xc:red out.png"}},
      {"jpg", {"convert", "convert -size 8x8 xc:red out.jpg"}},
      {"gif", {"convert", "convert -size 8x8 xc:red out.gif"}},
      {"mp3", {"ffmpeg", a + "out.mp3"}},
      {"mp3-raw", {"ffmpeg", a + "-id3v2_version 0 -write_xing 0 -f mp3 out.mp3-raw"}},
      {"aac", {"ffmpeg", a + "-c:a aac -f adts out.aac"}},
      {"m4a", {"ffmpeg", a + "-c:a aac out.m4a"}},
      {"3gp", {"ffmpeg", a + "-c:a aac out.3gp"}},
      {"flac", {"ffmpeg", a + "out.flac"}},
      {"wav", {"ffmpeg", a + "out.wav"}},
      {"ogg", {"ffmpeg", a + "-c:a libopus out.ogg"}},
      {"webm", {"ffmpeg", a + "-c:a libopus out.webm"}},
      {"mp4", {"ffmpeg", v + "-c:v mpeg4 out.mp4"}},
      {"mov", {"ffmpeg", v + "-c:v mpeg4 out.mov"}},
      {"mkv", {"ffmpeg", v + "-c:v mpeg4 out.mkv"}},
      {"avi", {"ffmpeg", v + "-c:v mpeg4 out.avi"}},
      {"flv", {"ffmpeg", v + "-c:v flv out.flv"}},
  };
  return table;
}

bool have_tool(const std::string& tool) {
  // The shell's own lookup decides; its exit status is 0 only when the name resolves.
  return std::system(("command -v " + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Carries everything the checks need out of the coroutine. The head stays empty when sending
// fails, and error then says why.
struct ScenarioFetch {
  std::optional<jvr_engine::http::Head> head;
  std::string first;  // up to kLook bytes of the body
  std::string error;
  // What not_a_page made of the answer: "passes" (the body then reads whole) or the error.
  std::string peek = "passes";
  bool peek_kept_bytes = true;
};

constexpr std::size_t kLook = 65'536;

// The address is taken by value, so the coroutine owns its copy; the client is a reference and
// must live until the fetch has finished.
asio::awaitable<ScenarioFetch> fetch(jvr_engine::http::Client& client, std::string address) {
  ScenarioFetch out;
  jvr_engine::http::Request request;
  request.url = *jvr_engine::url::Url::parse(address);
  auto sent = co_await client.send(std::move(request));
  if (!sent) {
    out.error = dl::Error::from(sent.error()).text();
    co_return out;
  }
  // Status, headers, address and length are copied now because the answer is moved into the body
  // below.
  jvr_engine::http::Head head;
  head.status = sent->status();
  head.headers = sent->headers();
  head.url = sent->url();
  head.len = sent->content_length();
  out.head = std::move(head);
  auto looking = dl::peek(dl::Body(std::move(*sent)), kLook);
  auto looked = co_await std::move(looking);
  if (!looked) {
    out.error = looked.error().text();
    co_return out;
  }
  out.first.assign(reinterpret_cast<const char*>(looked->look.data()), looked->look.size());
  // The look must not use up the body: the same body goes on to not_a_page, and the one that comes
  // back is read again from its start.
  auto checking = dl::not_a_page(std::move(looked->body));
  auto checked = co_await std::move(checking);
  if (!checked) {
    out.peek = checked.error().text();
    co_return out;
  }
  std::string again;
  // Reads until at least as many bytes as the look held have come back. A failure or the end of
  // the body stops it early.
  while (again.size() < out.first.size()) {
    auto piece = co_await checked->chunk();
    if (!piece || !*piece) break;
    again.append(reinterpret_cast<const char*>((*piece)->data()), (*piece)->size());
  }
  // A prefix test, because the last piece may run past the look. Too few bytes or different ones
  // make it false; an empty look makes it true.
  out.peek_kept_bytes = again.starts_with(out.first);
  co_return out;
}

std::string yes_no(bool value) {
  return value ? "yes" : "no";
}

class DerivationScenarios : public ::testing::Test {
 protected:
  jvr_engine::rt::Runtime runtime_{2};
  jvr_test::HttpServer server_;
  jvr_test::TempDir work_;
  // Remembers missing tools as well, as an empty path, so each kind is looked up and made at most
  // once.
  std::map<std::string, std::optional<fs::path>> made_;

  // The tool-made file of the kind; none when its tool is missing.
  std::optional<fs::path> made(const std::string& kind) {
    if (auto it = made_.find(kind); it != made_.end()) return it->second;
    // An unknown kind makes at() throw, so a misspelt body-file fails the test instead of being
    // skipped.
    const Maker& maker = makers().at(kind);
    std::optional<fs::path> path;
    if (have_tool(maker.tool)) {
      // One folder per kind, as several commands write the same a.txt.
      fs::path folder = work_ / kind;
      fs::create_directories(folder);
      std::string command = "cd '" + folder.string() + "' && " + maker.command;
      // A failing command is reported, but the path is still returned.
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
      path = folder / ("out." + kind);
    }
    made_[kind] = path;
    return path;
  }
};

TEST_F(DerivationScenarios, AnswersAreClassifiedAndNamed) {
  auto cases = load_cases();
  // Without this, a missing set of cases would pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  jvr_engine::http::ClientConfig config;
  config.user_agent = "jvr-test";
  config.connect_timeout = 5s;
  config.read_timeout = 5s;
  jvr_engine::http::Client client(runtime_.executor(), config);

  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Scenario& c = cases[index];
    SCOPED_TRACE(c.source + " " + c.title);

    jvr_test::HttpResponse response;
    response.status = std::stoi(c.get("status").value_or("200"));
    for (const auto& [name, value] : c.headers)
      response.headers.add(name, value);
    // A body-file wins over a body field in the same case.
    if (auto kind = c.get("body-file")) {
      auto path = made(*kind);
      if (!path) {
        // Only this case is passed over: GTEST_SKIP would return from the test and drop all the
        // cases after it.
        std::cout << "[ SKIPPED  ] " << c.source << ": no tool for " << *kind << "\n";
        continue;
      }
      response.body = jvr_test::Body::file(*path);
    } else {
      response.body = jvr_test::Body(c.get("body").value_or(""));
    }
    // All cases share one server, so the index keeps equal paths apart.
    std::string prefix = "/c" + std::to_string(index);
    std::string target = c.get("url").value_or("/file");
    // The handler is registered without the query, but the request carries it: for case 3, /a?x=1
    // is registered as /c3/a and fetched as /c3/a?x=1.
    std::string path_only = target.substr(0, target.find('?'));
    server_.on(prefix + path_only, response);
    std::string address = server_.url(prefix + target);

    ScenarioFetch got = runtime_.block_on(fetch(client, address));
    // A case that expects a failed fetch ends here, as there is no answer to classify.
    if (auto error = c.get("fetch-error")) {
      EXPECT_EQ(got.error, *error);
      continue;
    }
    ASSERT_TRUE(got.head) << got.error;
    const jvr_engine::http::Head& head = *got.head;

    std::optional<jvr_engine::unlock::Unlocked> unlocked;
    if (auto name = c.get("unlocked-name")) {
      unlocked.emplace();
      unlocked->url = head.url;
      unlocked->name = *name;
    }
    // The file type is judged from the first 64 bytes at most, while the HTML checks below see
    // more of the body.
    std::string look = got.first.substr(0, 64);
    bool by_bytes = dl::names_by_bytes(head, unlocked);
    std::optional<std::string> sniffed = jvr_engine::naming::sniff(look);
    std::string name;
    if (auto title = c.get("title")) {
      // The run's options hold no title, so a given title goes to the name rules directly.
      jvr_engine::naming::NameHints hints;
      auto type = head.headers.get("Content-Type");
      hints.content_type = type;
      // The sniffed type may shape the name only when names_by_bytes allows it. The view points
      // into sniffed, which outlives the call.
      hints.sniffed =
          by_bytes && sniffed ? std::optional<std::string_view>(*sniffed) : std::nullopt;
      hints.title = *title;
      name = jvr_engine::naming::answer_name(head.url, hints);
    } else {
      name = dl::name_for(head, by_bytes ? sniffed : std::nullopt, unlocked, dl::Options{});
    }

    // What the first request makes of the answer.
    auto expected_type = c.get("expected-type");
    // Without an expected name, the name just derived stands in for it in the page checks.
    std::string expected_name = c.get("expected-name").value_or(name);
    auto type = head.headers.get("Content-Type");
    std::optional<dl::RefreshTarget> refresh;
    // A usable Refresh header wins; a meta refresh is looked for only when there is none and the
    // answer looks like a page by its headers or its bytes.
    if (auto header = head.headers.get("Refresh")) refresh = dl::refresh_target(*header, head.url);
    if (!refresh && (dl::is_web_page(head.headers) || dl::sniffs_as_html(got.first))) {
      refresh = dl::meta_refresh(got.first, head.url);
    }
    std::string verdict = "file";
    std::string error = "none";
    // The order decides between answers that fit several classes: a bot check beats a refresh, and
    // a refresh beats a page.
    if (dl::is_bot_check(head.status, head.headers)) {
      verdict = "bot-check";
      error = dl::Error(dl::Error::BotCheck{}).text();
    } else if (refresh) {
      verdict = "refresh";
    } else if (!dl::never_a_page(type, expected_name) &&
               (dl::is_web_page(head.headers) || dl::sniffs_as_html(got.first.substr(0, 1024)))) {
      verdict = "page";
      // A page is an error only when none was expected, so a case can have class "page" with error
      // "none".
      if (!dl::expects_web_page(expected_name, expected_type)) {
        error = dl::Error(dl::Error::GotWebPage{}).text();
      }
    }

    // Compares only what the case states, so each case can pin just the values it is about.
    auto check = [&](const std::string& key, const std::string& seen) {
      if (auto want = c.get(key)) {
        EXPECT_EQ(seen, *want) << key;
      }
    };
    check("name", name);
    check("class", verdict);
    check("error", error);
    check("by-bytes", yes_no(by_bytes));
    check("sniff", sniffed.value_or("none"));
    check("html", yes_no(dl::sniffs_as_html(got.first)));
    check("web-page", yes_no(dl::is_web_page(head.headers)));
    check("never-page", yes_no(dl::never_a_page(type, expected_name)));
    check("peek", got.peek);
    EXPECT_TRUE(got.peek_kept_bytes) << "the look took bytes from the body";
    if (auto want = c.get("refresh")) {
      std::string seen = "none";
      if (refresh) {
        seen = std::to_string(refresh->delay.count()) + "ms " + refresh->address.str();
      }
      std::string expected = *want;
      // The part after the first space is resolved against the final address, because a case
      // cannot know the server's address in advance. "none" has no space and is compared as it is.
      if (auto space = expected.find(' '); space != std::string::npos) {
        expected =
            expected.substr(0, space + 1) + head.url.join(expected.substr(space + 1)).value().str();
      }
      EXPECT_EQ(seen, expected);
    }
    if (auto want = c.get("other-file")) {
      std::optional<std::uint64_t> size;
      if (auto text = c.get("expected-size")) size = std::stoull(*text);
      // Here the expected name is passed only if the case states it, without falling back on the
      // derived name.
      auto dest = c.get("expected-name");
      bool other = dl::expects_other_file(expected_type, size, dest, head.url);
      EXPECT_EQ(yes_no(other), *want);
    }
  }
}

}  // namespace
