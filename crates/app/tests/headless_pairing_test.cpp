// Pairing a phone with the real program in headless mode: the prompt it prints, the launcher's
// "pair", a peer's HTTPS client trading the code for a token, and what the data folder keeps.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "headless_run.hpp"
#include "jvr_remote/tls.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "remote_phone.hpp"

namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using namespace remote_phone;
using Json = nlohmann::json;
namespace tls = jvr_remote::tls;

// Runs the launcher's "pair" on the given data folder, named through the environment. It must be
// the folder of the running program, because the launcher's code has to come from that program.
// Extra arguments follow "pair".
Ended cli_pair(const fs::path& data, std::vector<std::string> more = {}) {
  std::vector<std::string> command{JVR_CLI_LAUNCHER, "pair"};
  command.insert(command.end(), more.begin(), more.end());
  return run_to_end(command, clean_env({{"JVR_DATA_DIR", data.string()}}));
}

// Posts the body as it stands and returns what the server answered. -k accepts the certificate the
// program made itself, and -s keeps the progress display out of the output, which callers parse or
// compare as exact text.
Ended curl_pair(std::uint16_t port, const std::string& body) {
  return run_to_end(
      {"curl", "-sk", "--max-time", "60", "-H", "Content-Type: application/json", "--data-binary",
       body, "https://127.0.0.1:" + std::to_string(port) + "/api/pair"},
      clean_env());
}

// Counts characters, not bytes, in UTF-8: bytes of the form 10xxxxxx continue a character and are
// left out. The full block is the three bytes E2 96 88 and counts as one column.
std::size_t columns(const std::string& text) {
  std::size_t n = 0;
  for (const char c : text)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// Lines of equal width made of the four block characters, two module rows a line.
void expect_qr_text(const std::vector<std::string>& lines) {
  // Must stop here when there are no lines, since the width is taken from the first one.
  ASSERT_FALSE(lines.empty());
  const std::size_t width = columns(lines[0]);
  // The smallest QR code is 21 modules wide; the other 4 columns are the margin, two on each side.
  EXPECT_GE(width, 21u + 4u);
  // The drawing is square and a line holds two rows, rounded up for an odd width: 25 columns make
  // 13 lines.
  EXPECT_EQ(lines.size(), (width + 1) / 2);
  for (const auto& line : lines) {
    EXPECT_EQ(columns(line), width) << line;
    // Erases each allowed character wherever it occurs, so whatever remains is a character that
    // does not belong in the drawing.
    std::string rest = line;
    for (const char* block : {"\u2588", "\u2580", "\u2584", " "}) {
      for (auto at = rest.find(block); at != std::string::npos; at = rest.find(block))
        rest.erase(at, std::string(block).size());
    }
    EXPECT_EQ(rest, "") << line;
  }
}

TEST(HeadlessPairing, PromptsUntilADeviceIsPairedAndThePhoneKeepsOnlyItsToken) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto program = start_listening(data, port);
  // Output is read in order, so the fingerprint's lines have to be consumed before the prompt can
  // be the next line.
  read_past_fingerprint(*program);

  const std::string prompt = program->read_line(kGenerous).value_or("");
  ASSERT_TRUE(prompt.starts_with(kPairingPrompt)) << prompt;
  EXPECT_TRUE(prompt.ends_with(
      " (it works for 10 minutes; `skerrydownloadmanager-cli pair` shows a new one):"))
      << prompt;
  // Nine characters: four digits, a space and four digits, as in "1234 5678".
  const std::string shown = prompt.substr(std::strlen(kPairingPrompt), 9);
  EXPECT_EQ(shown.find_first_not_of("0123456789 "), std::string::npos) << shown;
  EXPECT_EQ(shown[4], ' ');
  std::vector<std::string> qr;
  // An empty line ends the drawing. The drawing's own margin cannot be taken for it, because those
  // lines are as wide as the others.
  while (auto line = program->read_line(kGenerous)) {
    if (line->empty()) break;
    qr.push_back(*line);
  }
  expect_qr_text(qr);

  const std::string address = "https://127.0.0.1:" + std::to_string(port) + "/";
  // With --json the launcher prints the app's answer as one JSON line.
  const Ended as_json = cli_pair(data, {"--json"});
  ASSERT_EQ(as_json.status, 0) << as_json.out;
  const Json answer = Json::parse(as_json.out, nullptr, false);
  ASSERT_TRUE(answer.is_object()) << as_json.out;
  EXPECT_EQ(answer.value("code", "").size(), 8u) << as_json.out;
  // Exactly one address is expected, the loopback one the program listens on.
  EXPECT_EQ(answer.value("urls", Json::array()), Json::array({address})) << as_json.out;

  // The launcher's code replaces the one printed; it prints the same drawing of its own link,
  // the address and the code.
  const Ended asked = cli_pair(data, {});
  ASSERT_EQ(asked.status, 0) << asked.out;
  std::vector<std::string> lines;
  std::string out = asked.out;
  // Cuts the output at each newline. What is left in out afterwards is text without a newline at
  // its end, so the check for an empty string proves that the last line was finished.
  for (auto at = out.find('\n'); at != std::string::npos; at = out.find('\n')) {
    lines.push_back(out.substr(0, at));
    out.erase(0, at + 1);
  }
  EXPECT_EQ(out, "");
  // At least one line of drawing, then the blank line, the address and the code; the indexes
  // counted from the end rely on it.
  ASSERT_GE(lines.size(), 4u) << asked.out;
  EXPECT_EQ(lines[lines.size() - 3], "");
  EXPECT_EQ(lines[lines.size() - 2], "Open " + address + " on the phone (or scan the code above),");
  const std::string& told = lines.back();
  ASSERT_TRUE(told.starts_with("then enter the code ")) << told;
  EXPECT_TRUE(told.ends_with(" (it works once, for 10 minutes).")) << told;
  const std::string halves = told.substr(std::strlen("then enter the code "), 9);
  // Drops the space in the middle: "1234 5678" becomes "12345678", the form the link carries.
  const std::string code = halves.substr(0, 4) + halves.substr(5);
  EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << told;
  // Takes off the blank line and the two sentences, which leaves the drawing alone.
  lines.resize(lines.size() - 3);
  expect_qr_text(lines);
  // A barcode reader reads the drawing as the pairing link.
  if (std::system("command -v zbarimg >/dev/null && /usr/bin/python3 -c 'import PIL'") == 0) {
    std::string drawing;
    for (const auto& line : lines)
      drawing += line + "\n";
    jvr_test::write_file(tmp / "qr.txt", drawing);
    const std::string script = std::string(JVR_APP_TEST_DATA) + "/../support/qr_png.py";
    // The paths are passed as arguments, which sh -c numbers from $0, so they need no quoting
    // inside the command. --raw makes zbarimg print the bare content without the name of the
    // barcode type.
    const Ended read = run_to_end(
        {"sh", "-c",
         "/usr/bin/python3 \"$0\" \"$1\" < \"$2\" && zbarimg -q --raw \"$1\" 2>/dev/null", script,
         (tmp / "qr.png").string(), (tmp / "qr.txt").string()});
    EXPECT_EQ(read.out, address + "#pair=" + code + "\n");
  }

  // Sent with the space in the middle, as a person would copy it from the screen; the server has
  // to accept that form.
  const Ended paired = curl_pair(
      port, R"({"code":")" + code.substr(0, 4) + " " + code.substr(4) + R"(","name":"probe"})");
  const Json device = Json::parse(paired.out, nullptr, false);
  ASSERT_TRUE(device.is_object()) << paired.out;
  const std::string token = device.value("token", "");
  // Rebuilt from the parsed values and compared as text, so an additional member, another order or
  // added blanks would fail.
  EXPECT_EQ(paired.out, R"({"id":")" + device.value("id", "") + R"(","name":"probe","token":")" +
                            token + R"("})");
  EXPECT_EQ(token.size(), 64u);

  const fs::path devices = data / "remote" / "devices.json";
  const std::string kept = jvr_test::read_file(devices);
  // The file may hold only the token's hash: someone who reads it does not get the token itself.
  EXPECT_EQ(kept.find(token), std::string::npos);
  // printf %s adds no newline, which would change the digest. sha256sum prints 64 hex digits and
  // then a file name, hence the cut at 64.
  const Ended digest = run_to_end({"sh", "-c", "printf %s \"$0\" | sha256sum", token}, clean_env());
  EXPECT_NE(kept.find("\"hash\": \"" + digest.out.substr(0, 64) + "\""), std::string::npos) << kept;
  struct stat info {};
  ASSERT_EQ(::stat(devices.c_str(), &info), 0);
  // The mask leaves just the permission bits: read and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The page's texts: only English ships.
  const Ended texts = run_to_end(
      {"curl", "-sk", "--max-time", "60",
       "https://127.0.0.1:" + std::to_string(port) + "/api/texts?lang=de-CH;q=0.9,de;q=0.8,en"},
      clean_env());
  // The ordered type keeps the members as they were sent. The plain one sorts its keys, so the
  // checks on the first key and on the sorted texts would pass whatever the server's order was.
  const auto page = nlohmann::ordered_json::parse(texts.out, nullptr, false);
  ASSERT_TRUE(page.is_object()) << texts.out;
  EXPECT_EQ(page.begin().key(), "lang");
  // German is preferred in the request, yet the answer is English and names the language it really
  // uses.
  EXPECT_EQ(page.value("lang", ""), "en");
  EXPECT_EQ(page.value("rtl", true), false);
  std::vector<std::string> keys;
  for (const auto& [key, text] : page["texts"].items())
    keys.push_back(key);
  // Has to be changed along with the set of texts the page is sent.
  EXPECT_EQ(keys.size(), 62u);
  EXPECT_TRUE(std::ranges::is_sorted(keys));
  EXPECT_EQ(page["texts"].value("unit:{n} MB/sec", ""), "{n} MB/sec");

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);

  // With a device paired the next start prints no prompt.
  auto again = start_listening(data, port);
  read_past_fingerprint(*again);
  again->kill(SIGTERM);
  // Read after the signal, so that the output comes to its end and the search covers what was
  // printed up to the exit.
  const std::string rest = again->read_all(kGenerous);
  EXPECT_EQ(again->wait(kGenerous), 0);
  EXPECT_EQ(rest.find(kPairingPrompt), std::string::npos) << rest;
}

// The certificate's file with a FIFO in its place neither keeps the remote control off nor holds
// its start: the FIFO is set aside, a new identity listens, the change is told with the
// fingerprint that was, and a phone pairs.
TEST(HeadlessPairing, ACertificateThatIsAFifoIsSetAsideAndAPhonePairsWithTheNewOne) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path cert = data / "remote" / "cert.der";
  const std::uint16_t port = jvr_test::free_loopback_port();
  std::string old;
  {
    // This run creates the certificate. Waiting for the code shows that the program got as far as
    // pairing, and it has ended before the next start uses the same port and folder.
    auto first = start_listening(data, port);
    ASSERT_FALSE(prompted_code(*first).empty());
    first->kill(SIGTERM);
    EXPECT_EQ(first->wait(kGenerous), 0);
    // Taken while the file is still the first certificate; the message about the change must
    // repeat this value.
    old = tls::fingerprint(jvr_test::read_file(cert));
  }
  // mkfifo fails on a path that exists, so the certificate goes first. Nothing ever writes to the
  // FIFO, so a plain blocking open for reading would wait forever.
  fs::remove(cert);
  ASSERT_EQ(::mkfifo(cert.c_str(), 0600), 0);

  auto program = start_listening(data, port);
  const std::string code = prompted_code(*program);
  ASSERT_FALSE(code.empty());
  const std::vector<std::string> told{
      cert.string() + " was a FIFO, not a file; it is kept as cert.der.bad",
      "so its fingerprint changes (it was " + old + ")."};
  std::string lines;
  // Reads on until both sentences have come, in whichever order. When no further line arrives the
  // loop ends, and the expectations below fail with everything read so far.
  while (std::ranges::any_of(told, [&](const auto& t) { return lines.find(t) == lines.npos; })) {
    const auto line = program->read_line(kGenerous);
    if (!line) break;
    lines += *line + "\n";
  }
  for (const auto& sentence : told)
    EXPECT_NE(lines.find(sentence), std::string::npos) << sentence << " in:\n" << lines;
  EXPECT_EQ(lines.find("could not start"), std::string::npos) << lines;
  // The path must hold a regular file again, with an identity other than the first.
  EXPECT_NE(tls::fingerprint(jvr_test::read_file(cert)), old);

  const Phone phone = paired(port, code, "probe");
  EXPECT_EQ(phone.token.size(), 64u);
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

TEST(HeadlessPairing, TheLauncherCannotPairWhileTheRemoteControlIsOff) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto program = start({"--data", data.string()}, clean_env({{"JVR_REMOTE", "off"}}));
  // The local API is switched on so that the refusal below is about the remote control and not
  // about an API that is off.
  ASSERT_TRUE(switch_api_on(data));
  const Ended refused = cli_pair(data);
  EXPECT_EQ(refused.out, "the remote control isn't listening (Options \u2192 Remote)\n");
  // The status is not zero, so a script that calls the launcher can tell the refusal without
  // reading the sentence.
  EXPECT_EQ(refused.status, 1);
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

}  // namespace
