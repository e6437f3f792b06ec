// The remote-control page in a real browser against the real program in headless mode:
// opened from the pairing link, it shows the pairing card in the program's texts and breaks
// none of the server's content security policy.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "headless_run.hpp"
#include "jvr_test/gui_session.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "remote_phone.hpp"

namespace {

namespace fs = std::filesystem;
using namespace headless_run;
using namespace remote_phone;

TEST(HeadlessPage, TheQrLinkOpensThePairingCardWithinThePagesOwnPolicy) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  // Picked before the start because the program and the link given to the browser must name the
  // same port.
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto program = start_listening(data, port);
  const std::string code = prompted_code(*program);
  ASSERT_EQ(code.size(), 8u);

  // The code travels in the fragment, which a browser does not send to the server, so the page's
  // own script has to read it. The virtual time budget gives the scripts up to ten seconds of page
  // time before the DOM is dumped. Certificate errors are ignored because the program made its
  // certificate itself.
  const Ended browser =
      run_to_end({"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--user-data-dir=" + (tmp / "browser").string(), "--ignore-certificate-errors",
                  "--enable-logging=stderr", "--v=0", "--virtual-time-budget=10000", "--dump-dom",
                  "https://127.0.0.1:" + std::to_string(port) + "/#pair=" + code},
                 clean_env({{"HOME", tmp.path().string()}}));
  EXPECT_EQ(browser.status, 0) << browser.out;
  // Chromium's console starts its message about something a content security policy blocked with
  // these words; the logging switch above brings the console out of the browser.
  EXPECT_EQ(browser.out.find("Refused to"), std::string::npos) << browser.out;
  // The whole opening tag is matched, so a hidden attribute on the pairing card would fail here.
  // The main section must carry one, which a dumped DOM writes as hidden="".
  EXPECT_NE(browser.out.find(R"(<section id="pair" class="card">)"), std::string::npos)
      << browser.out;
  EXPECT_NE(browser.out.find(R"(<section id="main" hidden="">)"), std::string::npos) << browser.out;
  // The texts came from the program: the hooks were filled.
  EXPECT_NE(browser.out.find(R"(data-t="Pair">Pair</button>)"), std::string::npos);

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

TEST(HeadlessPage, APhonePairsOnThePageAddsADownloadAndRemovesItWhileItRuns) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  if (std::system("/usr/bin/python3 -c 'import websocket' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3-websocket";
  }
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto program = start_listening(data, port, {{"JVR_DOWNLOADS", downloads.string()}});
  const std::string code = prompted_code(*program);
  ASSERT_EQ(code.size(), 8u);
  // Served slowly so that the download is still running when the page removes it.
  SlowFile file("/big.bin", 4 * 1024 * 1024);

  const std::string script = std::string(JVR_APP_TEST_DATA) + "/../support/page_phone.py";
  // The script drives the browser and prints one JSON object with what it saw; the checks below
  // read that object.
  const Ended ran = run_to_end(
      {"/usr/bin/python3", script, (tmp / "browser").string(),
       "https://127.0.0.1:" + std::to_string(port) + "/#pair=" + code, file.server.url("/big.bin")},
      clean_env({{"HOME", tmp.path().string()}}));
  // With exceptions off, output that is not JSON gives a value that is no object, so the next line
  // fails and shows the raw text.
  const auto seen = nlohmann::json::parse(ran.out, nullptr, false);
  ASSERT_TRUE(seen.is_object()) << ran.out;
  EXPECT_FALSE(seen.contains("failed")) << ran.out;
  // The page shows the code in two halves: 12345678 appears as "1234 5678".
  EXPECT_EQ(seen.value("code", ""), code.substr(0, 4) + " " + code.substr(4));
  // The fragment must be gone after pairing, so the code does not stay in the address. The default
  // "?" makes a missing key fail instead of passing as empty; the false in the next check does the
  // same.
  EXPECT_EQ(seen.value("hash", "?"), "");
  EXPECT_EQ(seen.value("main hidden", false), true);
  const std::string token = seen.value("token", "");
  EXPECT_EQ(token.size(), 64u);
  // Lowercase hex digits only: 64 of them stand for 32 bytes.
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(jvr_test::read_file(data / "remote" / "devices.json").find("\"page probe\""),
            std::string::npos);
  EXPECT_EQ(seen.value("toast", ""), "Added.");
  EXPECT_EQ(seen.value("question", ""), "Remove big.bin from the list?");
  // Here only the failure text is ruled out; that the row is really gone is checked through the
  // list below.
  EXPECT_NE(seen.value("last toast", ""), "JVR could not do it.");
  // "{size} free" with the free space of the downloads' disk.
  EXPECT_TRUE(seen.value("summary", "").ends_with(" free")) << ran.out;

  // The program's list no longer holds it.
  const Phone phone{port, token};
  // Asked with the token the page received, so this also shows that the token works outside the
  // browser.
  const auto list = nlohmann::json::parse(phone.get("/api/list").body, nullptr, false);
  ASSERT_TRUE(list.is_object());
  EXPECT_TRUE(list["downloads"].empty()) << list.dump();

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// The page's look on a phone-sized screen, light, dark and right to left, over one fixed list.
TEST(HeadlessPage, LooksAsItsReferencesInLightDarkAndRightToLeft) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium";
  if (std::system("/usr/bin/python3 -c 'import websocket' 2>/dev/null") != 0) {
    GTEST_SKIP() << "no python3-websocket";
  }
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const std::uint16_t port = jvr_test::free_loopback_port();
  auto program = start_listening(data, port);
  const std::string code = prompted_code(*program);
  ASSERT_EQ(code.size(), 8u);
  // Paired over HTTPS rather than on the page: the script gets a ready token and a link without a
  // code.
  const Phone phone = paired(port, code, "looks");
  ASSERT_EQ(phone.token.size(), 64u);

  const std::string script = std::string(JVR_APP_TEST_DATA) + "/../support/page_looks.py";
  fs::create_directories(tmp / "shots");
  const Ended ran = run_to_end(
      {"/usr/bin/python3", script, (tmp / "browser").string(),
       "https://127.0.0.1:" + std::to_string(port) + "/", phone.token, (tmp / "shots").string()},
      clean_env({{"HOME", tmp.path().string()}}));
  // Compared as exact text, so any report from the script, and any stray line of output, fails the
  // test.
  EXPECT_EQ(ran.out, "{}\n");
  const fs::path refs = fs::path(JVR_APP_TEST_DATA) / "remote-page";
  // Outside the test's own temporary folder, so what is put here can still be looked at after the
  // test.
  const fs::path keep = fs::temp_directory_path() / "jvr-remote-page";
  for (const char* look : {"light", "dark", "rtl"}) {
    SCOPED_TRACE(look);
    // An expectation, not an assertion: one look that differs does not keep the others from being
    // compared.
    EXPECT_TRUE(jvr_test::matches_reference(tmp / "shots" / (std::string(look) + ".png"),
                                            refs / (std::string(look) + ".png"), keep));
  }

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

}  // namespace
