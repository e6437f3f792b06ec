// Texts that servers and a .torrent plant (a file name, a reason phrase, a torrent's name,
// comment and file names) through every output of the console side: the command line in text
// and with --json, the command channel's answers, the MCP server and jvr.log. No byte of them
// acts on a terminal or a log reader, and every JSON line stays JSON.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "headless_run.hpp"
#include "jvr_test/seeders.hpp"
#include "kiln_text/utf8.hpp"
#include "torrent_seeder.hpp"

// Named: the unity build puts other tests' helpers of the same names beside these.
namespace hostile_texts {
namespace {

using namespace headless_run;
using Json = nlohmann::json;

// A title change, a bell, a colour, DEL, a C1 CSI and an override, all valid UTF-8.
const std::string kHostile =
    "\x1b]0;pwned\x07\x1b[31mRED\x7f"
    "C1\xc2\x9b"
    "2J"
    "BIDI\xe2\x80\xae"
    "txt.exe";
// The same with a lone byte that a terminal reading eight-bit codes takes for CSI.
const std::string kBroken = kHostile + "RAW\x9b" + "2J";
// What a torrent's names may hold: an override and a broken byte are no controls to its checks.
const std::string kOverride = "name\xe2\x80\xaegpj.exe";
const std::string kLoneByte =
    "file\x9b"
    "2J.bin";

// The first byte that could act on a terminal: a C0 control other than a line break (a
// carriage return too where a progress line may be rewritten), DEL, C1, a broken byte or a
// bidirectional control. Empty when there is none.
std::string first_raw_control(std::string_view bytes, bool progress) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto cp = kiln_text::code_point_at(bytes, at);
    const char32_t c = cp.value;
    const bool allowed_break = c == '\n' || (progress && c == '\r');
    const bool raw = !cp.valid || (c < 0x20 && !allowed_break) || (c >= 0x7f && c <= 0x9f) ||
                     (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    if (raw) {
      const std::size_t from = at < 40 ? 0 : at - 40;
      return "byte " + std::to_string(at) + " in: " + std::string(bytes.substr(from, 80));
    }
    at += cp.length;
  }
  return {};
}

// Every line is one JSON value.
void expect_json_lines(std::string_view out, const std::string& what) {
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    const std::string line(out.substr(start, end - start));
    start = end == std::string_view::npos ? out.size() : end + 1;
    if (line.empty()) continue;
    EXPECT_TRUE(Json::accept(line)) << what << ": " << line;
  }
}

std::string bencoded(const std::string& text) {
  return std::to_string(text.size()) + ":" + text;
}

// A torrent of one folder and one file whose comment is the hostile text; its announce address
// is on a closed local port.
std::string hostile_torrent(const std::string& name, const std::string& file) {
  const std::string info = "d5:filesld6:lengthi5e4:pathl" + bencoded(file) + "eee4:name" +
                           bencoded(name) +
                           "12:piece lengthi16384e6:pieces20:" + std::string(20, 'p') + "e";
  return "d8:announce" + bencoded("http://127.0.0.1:9/announce") + "7:comment" +
         bencoded(kBroken + "comment") + "4:info" + info + "e";
}

const std::string kLengthC1 =
    "4\xc2\x9b"
    "2J\xe2\x80\xae";
const std::string kLengthBroken = kLengthC1 + "\x9b";

// A torrent whose names pass its checks, and one whose file name does not.
void write_torrents(const fs::path& folder) {
  jvr_test::write_file(folder / "hostile.torrent", hostile_torrent(kOverride, kLoneByte));
  jvr_test::write_file(folder / "refused.torrent", hostile_torrent(kHostile, kBroken));
}

std::string percent_encoded(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
  return out;
}

// A file named by its Content-Disposition, a refusal whose reason phrase is hostile, and two
// lengths that are no byte count, which the download's error sentence quotes: C1, an override
// and (in the first) a broken byte pass the engine's own quoting.
struct HostileSite {
  jvr_test::HttpServer server;
  HostileSite() {
    jvr_test::FileResource named;
    named.body = jvr_test::Body::pattern(4096);
    named.content_disposition =
        "attachment; filename*=UTF-8''" + percent_encoded(kHostile + "named.bin");
    server.on_file("/named", named);
    jvr_test::HttpResponse refused = jvr_test::HttpResponse::text(403, "no");
    refused.reason = "Forbidden " + kBroken;
    server.on("/refused", refused);
    for (const auto& [path, length] :
         {std::pair{"/length-broken", kLengthBroken}, std::pair{"/length-c1", kLengthC1}}) {
      jvr_test::HttpResponse response = jvr_test::HttpResponse::text(200, "body");
      response.headers.set("Content-Length", length);
      server.on(path, response);
    }
  }
};

struct Ran {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Ran cli(const fs::path& tmp, const std::vector<std::string>& args) {
  const fs::path err = tmp / "cli.err";
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>'" + err.string() + "'",
                                 JVR_CLI_LAUNCHER};
  shell.insert(shell.end(), args.begin(), args.end());
  std::map<std::string, std::string> env{{"JVR_DATA_DIR", (tmp / "data").string()}};
  home_beside(tmp / "data", env);
  jvr_test::Child child("/bin/sh", shell, clean_env(env));
  Ran ran;
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  ran.err = jvr_test::read_or_empty(err);
  return ran;
}

TEST(HostileTexts, TheCommandLineShowsEveryPlantedTextWithoutItsControls) {
  jvr_test::TempDir tmp;
  HostileSite site;
  write_torrents(tmp.path());
  const std::string torrent = (tmp / "hostile.torrent").string();
  const std::string refused = (tmp / "refused.torrent").string();
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"get", site.server.url("/named"), "-o", (tmp / "a").string()}, 0},
      {{"--json", "get", site.server.url("/named"), "-o", (tmp / "b").string()}, 0},
      {{"get", site.server.url("/refused"), "-o", (tmp / "c").string()}, 1},
      {{"--json", "get", site.server.url("/refused"), "-o", (tmp / "c").string()}, 1},
      {{"get", site.server.url("/length-broken"), "-o", (tmp / "c").string()}, 1},
      {{"--json", "get", site.server.url("/length-broken"), "-o", (tmp / "c").string()}, 1},
      {{"get", site.server.url("/length-c1"), "-o", (tmp / "c").string()}, 1},
      {{"--json", "get", site.server.url("/length-c1"), "-o", (tmp / "c").string()}, 1},
      {{"torrent-info", torrent}, 0},
      {{"--json", "torrent-info", torrent}, 0},
      {{"torrent-info", refused}, 1},
      {{"--json", "torrent-info", refused}, 1},
  };
  for (const Case& c : cases) {
    const bool json = c.args[0] == "--json";
    const std::string what =
        c.args[json ? 1 : 0] + " " + c.args[json ? 2 : 1] + (json ? " --json" : "");
    SCOPED_TRACE(what);
    const Ran ran = cli(tmp.path(), c.args);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_EQ(first_raw_control(ran.out, !json), "") << "standard output";
    EXPECT_EQ(first_raw_control(ran.err, true), "") << "standard error";
    if (json) expect_json_lines(ran.out, what);
    // An error stands on a line of its own.
    const std::size_t error = ran.err.find("Error: ");
    if (error != std::string::npos) {
      EXPECT_TRUE(error == 0 || ran.err[error - 1] == '\n') << ran.err;
    }
  }
}

// The MCP server's answer to one tool call, as the line it wrote.
std::string mcp_line(const fs::path& data, const std::string& tool) {
  std::map<std::string, std::string> env{{"JVR_DATA_DIR", data.string()}};
  home_beside(data, env);
  jvr_test::Child mcp("/bin/sh", {"-c", "exec \"$0\" 2>/dev/null", JVR_MCP_PROGRAM},
                      clean_env(env));
  mcp.write_input(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{}}})"
      "\n");
  (void)mcp.read_line(kGenerous);
  mcp.write_input(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                  "\n");
  mcp.write_input(R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":")" + tool +
                  R"(","arguments":{}}})"
                  "\n");
  std::string line = mcp.read_line(kGenerous).value_or("");
  mcp.close_input();
  (void)mcp.wait(kGenerous);
  return line;
}

TEST(HostileTexts, TheChannelTheMcpServerAndTheLogShowThemWithoutTheirControls) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  HostileSite site;
  write_torrents(tmp.path());
  save_settings(data, quiet_torrents());
  std::map<std::string, std::string> env;
  home_beside(data, env);
  auto program =
      start({"--data", data.string(), "--downloads", (tmp / "downloads").string()}, clean_env(env));
  ASSERT_TRUE(switch_api_on(data));

  const std::vector<std::string> added{
      site.server.url("/named"), site.server.url("/refused"), site.server.url("/length-broken"),
      site.server.url("/length-c1"), (tmp / "hostile.torrent").string()};
  for (const std::string& url : added) {
    jvr_ipc::Command add;
    add.url = url;
    add.later = url.ends_with(".torrent");
    ASSERT_TRUE(jvr_ipc::exchange_at(data / "ipc.json", add).has_value()) << url;
  }
  // An address that is none: the refusal goes back on the channel and into the log.
  jvr_ipc::Command bad;
  bad.url = "http://127.0.0.1:9/" + kBroken;
  const std::string refusal = jvr_ipc::exchange_at(data / "ipc.json", bad).value_or("");

  // The failures' sentences and the named file reach the list.
  jvr_ipc::Command query;
  query.query = "list";
  std::string answer;
  ASSERT_TRUE(jvr_test::eventually([&] {
    answer = jvr_ipc::exchange_at(data / "ipc.json", query, 30s).value_or("");
    const Json list = Json::parse(answer, nullptr, false);
    if (!list.is_object()) return false;
    std::size_t failed = 0;
    bool done = false;
    for (const Json& d : list["downloads"]) {
      failed += d.contains("error") && d["error"].is_string() ? 1 : 0;
      done = done || d.value("status", "") == "Complete";
    }
    return failed == 3 && done && list["downloads"].size() == added.size();
  })) << answer;

  struct Output {
    std::string what;
    std::string bytes;
    bool json;
  };
  std::vector<Output> outputs{{"the channel's list answer", answer, true},
                              {"the channel's refusal", refusal, true}};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"status"}, std::vector<std::string>{"status", "--json"}}) {
    const Ran ran = cli(tmp.path(), args);
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
    outputs.push_back({"skerrydownloadmanager-cli " + args.back(), ran.out, true});
    outputs.push_back({"skerrydownloadmanager-cli " + args.back() + " errors", ran.err, false});
  }
  const std::string mcp = mcp_line(data, "list_downloads");
  outputs.push_back({"the MCP server's list_downloads", mcp, true});
  const Json called = Json::parse(mcp, nullptr, false);
  ASSERT_TRUE(called.is_object()) << mcp;
  const std::string listed = called["result"]["content"][0].value("text", "");
  outputs.push_back({"the MCP tool's text", listed, true});

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  outputs.push_back({"jvr.log", log, false});

  for (const Output& o : outputs) {
    SCOPED_TRACE(o.what);
    EXPECT_EQ(first_raw_control(o.bytes, false), "");
    if (o.json) expect_json_lines(o.bytes, o.what);
  }
}

}  // namespace
}  // namespace hostile_texts
