// The command line's downloads through the saved debrid accounts: the real launcher and program
// against the stand-in service, with a list file in a data folder of the test's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_engine/download/download.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/seeders.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/debrid/cli_accounts.hpp"
#include "skerrydownloadmanager/settings/json.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::debrid {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using jvr_debrid::Credential;
using jvr_debrid::ServiceKind;

// What one run of the launcher left behind: its exit status, its standard output with the JSON
// events, and its standard error.
struct Ran {
  std::optional<int> status;
  std::string out;
  std::string err;
};

class CliThroughAccounts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
    ASSERT_TRUE(stand_in.up());
    // The common answers; a test then scripts just the routes in which it differs.
    stand_in.script(Json::parse(jvr_test::read_file(JVR_DEBRID_TEST_DATA "/unlock.json")));
    // 300 * 1024 is 307200 bytes, the size the TorBox case reports for f.bin. served() builds the
    // same bytes for comparison, so the three must change together.
    file.body = jvr_test::Body::pattern(300 * 1024);
    server.on_file("/f.bin", file);
    fs::create_directories(data.path());
  }

  // The list file with one account per entry (enabled unless said), its secret sealed.
  static Json list_with(const std::vector<settings::DebridAccount>& accounts, bool on = true) {
    settings::Settings s = settings::Settings::defaults();
    s.debrid_accounts = accounts;
    s.debrid_on = on;
    // Goes through text because the settings writer's value is not the Json type the tests build
    // their files with.
    return Json::parse(settings::write(s).dump());
  }
  static settings::DebridAccount account(ServiceKind kind, const Credential& credential,
                                         bool enabled = true) {
    settings::DebridAccount a;
    // The same id for every account is enough, as each list here holds a single one.
    a.id = 1;
    a.service = kind;
    a.enabled = enabled;
    a.user = "u";
    a.secret = credential.json();
    return a;
  }
  static settings::DebridAccount token(ServiceKind kind, const std::string& key) {
    return account(kind, Credential(Credential::Token{key}));
  }
  void save(const fs::path& name, const Json& settings) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program starts.
    std::ofstream(data.path() / name) << Json{{"version", 2}, {"settings", settings}}.dump();
  }
  void save(const Json& settings) { save("downloads.json", settings); }

  // `while_running` is called once the program runs, with the launcher's process id.
  Ran get(const std::string& address, const std::function<void(int)>& while_running = {}) {
    const fs::path errors = out_dir.path() / "stderr";
    // With sh -c the argument after the script becomes $0, here the launcher. The exec replaces
    // the shell, so the child's process id is the launcher's own, as while_running expects. Errors
    // go to a file, which keeps them apart from the JSON on standard output.
    const std::string script = "exec \"$0\" \"$@\" 2>'" + errors.string() + "'";
    jvr_test::Child::Options options;
    options.env = {{"JVR_DATA_DIR", data.path().string()},
                   {"JVR_TEST_SEAL_DIR", seal.path().string()},
                   {"JVR_OFFSCREEN", "1"},
                   {"JVR_TEST_DEBRID_BASE", stand_in.base()},
                   {"SSL_CERT_FILE", stand_in.ca_file().string()}};
    jvr_test::Child child("/bin/sh",
                          {"-c", script, JVR_CLI_LAUNCHER, "--json", "get", address, "-o",
                           (out_dir.path() / "out").string() + "/"},
                          options);
    if (while_running) while_running(child.pid());
    Ran ran;
    // Output is drained before the wait: a child blocked on a full pipe would never exit.
    ran.out = child.read_all(120s);
    ran.status = child.wait(120s);
    // Read after the exit, when the child has nothing more to write.
    ran.err = jvr_test::read_file(errors);
    return ran;
  }
  fs::path saved() const { return out_dir.path() / "out" / "f.bin"; }
  std::string served() const { return jvr_test::pattern_bytes(0, 300 * 1024); }
  std::string link() const { return server.url("/f.bin"); }

  jvr_test::DebridStandIn stand_in;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  jvr_test::TempDir data;
  jvr_test::TempDir seal;
  jvr_test::TempDir out_dir;
  // The test's own seal for the secrets it writes, the one the program opens them with.
  jvr_test::ScopedEnv own_seal{"JVR_TEST_SEAL_DIR", seal.path().c_str()};
};

TEST_F(CliThroughAccounts, AnAllDebridDelayedLinkIsWaitedForAndDownloaded) {
  // An array answers successive calls in turn. The unlock gives the delayed id 77, the first poll
  // says not ready with 10 seconds left, and the second poll gives the file server's link.
  stand_in.script({
      {"POST /alldebrid/v4/link/unlock",
       {{"body", {{"status", "success"}, {"data", {{"delayed", 77}}}}}}},
      {"POST /alldebrid/v4/link/delayed",
       Json::array(
           {{{"body", {{"status", "success"}, {"data", {{"status", 0}, {"time_left", 10}}}}}},
            {{"body", {{"status", "success"}, {"data", {{"status", 2}, {"link", link()}}}}}}})},
  });
  save(list_with({token(ServiceKind::AllDebrid, "ad-key")}));
  // While the link is prepared, the program's front holds the accounts' libraries but neither
  // the BitTorrent engine nor the helper programs' archive library.
  std::string maps;
  const Ran ran = get("https://filehost.test/x", [&](int launcher) {
    // Once the first poll has arrived, the program is waiting for the next, which leaves time to
    // look at its memory. An assertion that fails in here leaves only this function, not the test.
    ASSERT_TRUE(jvr_test::eventually([&] {
      return std::ranges::any_of(stand_in.calls(), [](const jvr_test::DebridCall& call) {
        return call.path == "/alldebrid/v4/link/delayed";
      });
    }));
    // Linux lists a thread's child processes in this file, separated by spaces. The main thread's
    // id equals the process id, hence the same number twice.
    const std::string task =
        "/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) + "/children";
    const std::string children = jvr_test::read_file(task);
    ASSERT_FALSE(children.empty());
    // The first number is the program the launcher started: "4242 " gives "4242". Its maps file
    // names the libraries it has loaded.
    maps = jvr_test::read_file("/proc/" + children.substr(0, children.find(' ')) + "/maps");
  });
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
  // Finding libcurl shows that the map was read, and from the right process; on an empty map the
  // two absence checks below would pass by themselves.
  EXPECT_NE(maps.find("libcurl"), std::string::npos);
  EXPECT_EQ(maps.find("libtorrent"), std::string::npos);
  EXPECT_EQ(maps.find("libarchive"), std::string::npos);
  EXPECT_NE(ran.out.find(R"({"event":"through","service":"AllDebrid"})"), std::string::npos)
      << ran.out;
  EXPECT_EQ(jvr_test::read_file(saved()), served());
  std::vector<jvr_test::DebridCall> polls;
  for (const auto& call : stand_in.calls()) {
    if (call.path == "/alldebrid/v4/link/delayed") polls.push_back(call);
  }
  // One poll for each scripted answer: the link comes with the second, and nothing is asked after
  // it.
  ASSERT_EQ(polls.size(), 2u);
  EXPECT_EQ(polls[0].body, "id=77");
  // The program may ask again before the announced 10 seconds are over, but not sooner than 5
  // seconds after the last poll.
  EXPECT_GE(polls[1].at - polls[0].at, 5s);
}

#ifdef JVR_TEST_HOOKS
// The same accounts in this process: the run's events tell of the wait, as the program's windows
// show them.
asio::awaitable<jvr_engine::download::Snapshot> fetched_through_accounts(
    std::string address, std::filesystem::path folder) {
  namespace dl = jvr_engine::download;
  const auto url = *jvr_engine::url::Url::parse(address);
  // Named, not temporaries: GCC 12 may destroy a temporary of an awaited call twice.
  const CliAccounts accounts;
  dl::Options options;
  auto asking = accounts.unlocker(url, options);
  auto answer = co_await std::move(asking);
  // Any other answer leaves the unlocker unset, and the download would then fetch the address as
  // it stands.
  if (const auto* through = std::get_if<jvr_cli::AccountAnswer::Through>(&answer.value())) {
    options.unlocker = through->unlocker;
  }
  dl::Request request;
  request.url = url;
  request.dest = std::move(folder);
  dl::Download download = dl::Download::start_with(
      co_await asio::this_coro::executor, std::move(request), std::move(options), std::nullopt);
  // Taken before wait(), which consumes the download; the final snapshot is read through this
  // handle.
  const auto shared = download.shared();
  auto waiting = std::move(download).wait();
  co_await std::move(waiting);
  co_return shared->snapshot();
}

TEST_F(CliThroughAccounts, TheRunsEventsTellOfTheWaitForTheLink) {
  stand_in.script(Json::parse(
      R"({"POST /alldebrid/v4/link/unlock": {"body": {"status": "success", "data": {"delayed": 77}}}})"));
  stand_in.script(
      {{"POST /alldebrid/v4/link/delayed",
        Json::array(
            {{{"body", {{"status", "success"}, {"data", {{"status", 0}, {"time_left", 10}}}}}},
             {{"body", {{"status", "success"}, {"data", {{"status", 2}, {"link", link()}}}}}}})}});
  // Written before the coroutine runs, because the accounts read the list file when they are asked
  // for an unlocker.
  save(list_with({token(ServiceKind::AllDebrid, "ad-key")}));
  // The accounts run in this process here, so the variables that get() hands to a child are set on
  // the test itself. The seal's folder is already set by the fixture.
  jvr_test::ScopedEnv offscreen("JVR_OFFSCREEN", "1");
  jvr_test::ScopedEnv own_data("JVR_DATA_DIR", data.path().c_str());
  jvr_test::ScopedEnv base("JVR_TEST_DEBRID_BASE", stand_in.base().c_str());
  jvr_test::ScopedEnv trust("SSL_CERT_FILE", stand_in.ca_file().c_str());
  jvr_engine::rt::Runtime runtime{2, 1};
  fs::create_directories(out_dir.path() / "out");
  const auto snapshot =
      runtime.block_on(fetched_through_accounts("https://filehost.test/x", out_dir.path() / "out"));
  EXPECT_EQ(jvr_test::read_file(saved()), served());
  // The 10 in the sentence is the first poll's time_left, carried through to the run's events.
  EXPECT_TRUE(std::ranges::any_of(snapshot.events, [](const jvr_engine::download::Event& e) {
    return e.text == "AllDebrid is preparing the link (about 10 s)";
  }));
}
#endif

TEST_F(CliThroughAccounts, HostListsThatFailAreAWarningAndTheAddressIsFetchedItself) {
  for (const char* route :
       {"GET /alldebrid/v4/hosts/domains", "GET /realdebrid/rest/1.0/hosts/domains"}) {
    // An error status with a page instead of JSON; the warning words it as a service that isn't
    // responding.
    stand_in.script({{route, {{"status", 500}, {"body", "<html>down</html>"}}}});
  }
  save(list_with({token(ServiceKind::AllDebrid, "ad-key")}));
  // The address is the file server's own link, so the fetch can succeed without any account. The
  // exit status stays 0, since the failed list is only a warning.
  const Ran ran = get(link());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.err.find("warning: AllDebrid didn't say which file hosts it takes (it isn't "
                         "responding); downloading the address itself"),
            std::string::npos)
      << ran.err;
  EXPECT_EQ(jvr_test::read_file(saved()), served());
}

// Routing off, or the one account disabled: the services hear nothing.
TEST_F(CliThroughAccounts, NoServiceIsAskedWithRoutingOffOrTheAccountDisabled) {
  // The first list has an enabled account with routing off, the second has routing on with its
  // account disabled. Each switch alone must be enough.
  const std::vector<Json> lists = {
      list_with({token(ServiceKind::AllDebrid, "ad-key")}, false),
      list_with({account(ServiceKind::AllDebrid, Credential(Credential::Token{"ad-key"}), false)}),
  };
  for (const Json& list : lists) {
    save(list);
    const Ran ran = get(link());
    EXPECT_EQ(ran.status, 0) << ran.err;
    // No event may claim that the download went through an account.
    EXPECT_EQ(ran.out.find("through"), std::string::npos) << ran.out;
    EXPECT_EQ(jvr_test::read_file(saved()), served());
    // Removed so that the next run has to fetch its own copy to pass.
    fs::remove(saved());
  }
  // Checked after both runs; it covers the host-list requests as well as the unlocks.
  EXPECT_TRUE(stand_in.calls().empty());
}

TEST_F(CliThroughAccounts, ADamagedListAndFirstCopyLeaveTheAccountOfTheNextCopy) {
  stand_in.script(
      {{"POST /realdebrid/rest/1.0/unrestrict/link", {{"body", {{"download", link()}}}}}});
  // Cut off in the middle of an object, so the JSON doesn't parse. The first copy fails too, which
  // leaves the two numbered copies.
  std::ofstream(data.path() / "downloads.json") << "{\"version\": 2, \"settings\": {";
  std::ofstream(data.path() / "downloads.json.bak") << "not json";
  save("downloads.json.1.bak", list_with({token(ServiceKind::RealDebrid, "rd-key")}));
  // The two readable copies name different services, so the service in the output tells which copy
  // was used. Real-Debrid means the search stopped at copy 1.
  save("downloads.json.2.bak", list_with({token(ServiceKind::TorBox, "tb-key")}));
  const Ran ran = get("https://filehost.test/x");
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find(R"("service":"Real-Debrid")"), std::string::npos) << ran.out;
  EXPECT_EQ(jvr_test::read_file(saved()), served());
  const auto calls = stand_in.calls();
  ASSERT_FALSE(calls.empty());
  // The key comes from the same copy as the service: the last request carries the Real-Debrid
  // account's own token.
  EXPECT_EQ(calls.back().authorization, "Bearer rd-key");
}

// One account of each service that answers in its own way.
TEST_F(CliThroughAccounts, EachServicesAnswerIsTakenOrRefusedAsItDeserves) {
  struct Case {
    const char* what;
    ServiceKind kind;
    // The stand-in's routes, with LINK for the served file's address.
    const char* routes;
    // The sentence the failure holds; none: the file is fetched.
    const char* failure;
  };
  // Two entries for one link are refused, as is an address that isn't a web address. Quotes and
  // blanks around a link are removed. TorBox takes three steps: create the download, find its
  // finished file, then ask for that file's link.
  const Case cases[] = {
      {"Premiumize with two entries", ServiceKind::Premiumize,
       R"({"POST /premiumize/api/transfer/directdl": {"body": {"status": "success", "content": [
           {"path": "f.bin", "link": "LINK"}, {"path": "g.bin", "link": "LINK"}]}}})",
       "Premiumize: the service gave no file for this link"},
      {"Mega-Debrid's quoted link", ServiceKind::MegaDebrid,
       R"({"POST /megadebrid/api.php?action=getLink":
           {"body": {"response_code": "ok", "debridLink": "  \"LINK\" "}}})",
       nullptr},
      {"a file address", ServiceKind::RealDebrid,
       R"({"POST /realdebrid/rest/1.0/unrestrict/link": {"body": {"download": "file:///etc/passwd"}}})",
       "Real-Debrid: the service gave no file for this link"},
      {"TorBox", ServiceKind::TorBox,
       R"({"POST /torbox/v1/api/webdl/createwebdownload": {"body": {"success": true, "data": {"webdownload_id": 9}}},
           "GET /torbox/v1/api/webdl/mylist": {"body": {"success": true, "data": {"id": 9,
             "download_finished": true, "download_present": true,
             "files": [{"id": 3, "name": "f.bin", "size": 307200}]}}},
           "GET /torbox/v1/api/webdl/requestdl": {"body": {"success": true, "data": "LINK"}}})",
       nullptr},
  };
  // Distinctive, so that a match in the output or a log can only be the key itself. The plain
  // "key" of the other cases could match an ordinary word.
  const std::string key = "tb-very-secret-7f3a";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string routes = c.routes;
    // Each round replaces the first LINK left, 4 characters long. The loop ends because the
    // address put in its place doesn't contain that word.
    for (auto at = routes.find("LINK"); at != std::string::npos; at = routes.find("LINK")) {
      routes.replace(at, 4, link());
    }
    stand_in.script(Json::parse(routes));
    save(list_with({token(c.kind, c.kind == ServiceKind::TorBox ? key : "key")}));
    // Compared after a refused answer: the count must not move, which shows that the file server
    // wasn't even asked.
    const std::size_t before = server.request_count();
    const Ran ran = get("https://filehost.test/x");
    if (c.failure) {
      EXPECT_NE(ran.status, 0);
      // With --json the failure's sentence is in the standard output, among the events.
      EXPECT_NE(ran.out.find(c.failure), std::string::npos) << ran.out << ran.err;
      EXPECT_FALSE(fs::exists(saved()));
      EXPECT_EQ(server.request_count(), before);
    } else {
      EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
      EXPECT_EQ(jvr_test::read_file(saved()), served());
      // A file left here would break the next refused case, which expects none.
      fs::remove(saved());
    }
    // Searched after each case, though only the TorBox run has this key.
    EXPECT_EQ(ran.out.find(key), std::string::npos) << ran.out;
    EXPECT_EQ(ran.err.find(key), std::string::npos) << ran.err;
  }
  // Nor in the command line's log.
  for (const auto& entry : fs::recursive_directory_iterator(data.path())) {
    // The walk also meets the list file, which holds the account's secret: sealed, it must not
    // show the key either.
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(jvr_test::read_file(entry.path()).find(key), std::string::npos) << entry.path();
  }
  // The TorBox link was asked for with the key in its query: the one place it goes.
  const auto calls = stand_in.calls();
  // Shows that the key really was in use, without which the searches above would prove nothing.
  EXPECT_TRUE(std::ranges::any_of(calls, [&](const jvr_test::DebridCall& call) {
    return call.path == "/torbox/v1/api/webdl/requestdl" &&
           call.query.find("token=" + key) != std::string::npos;
  }));
}

// A command-line download's proxy is the saved options' own; where they name the system's, or
// there are none or a script that does not load, the system's (the environment's variables).
TEST(CliProxy, TheSavedOptionsChooseTheProxy) {
  using jvr_engine::download::Proxy;
  // CliAccounts is asked in this process and no service is involved, so two folders and two
  // variables replace the fixture, and the test doesn't need nginx.
  jvr_test::TempDir data;
  jvr_test::TempDir seal;
  const jvr_test::ScopedEnv own_data("JVR_DATA_DIR", data.path().c_str());
  const jvr_test::ScopedEnv own_seal("JVR_TEST_SEAL_DIR", seal.path().c_str());
  const std::string script = "function FindProxyForURL(url, host) { return 'DIRECT'; }";
  jvr_test::write_file(data / "company.pac", script);
  // Each case starts from the defaults and changes only what it is about.
  const auto with = [](auto change) {
    settings::Settings s = settings::Settings::defaults();
    change(s);
    return std::optional<settings::Settings>(s);
  };
  struct Case {
    const char* name;
    // Empty means that no list file is written at all, unlike the defaults, which are saved.
    std::optional<settings::Settings> saved;
    Proxy proxy;
  };
  const Case cases[] = {
      {"no options saved", std::nullopt, Proxy::System{}},
      {"the defaults", with([](settings::Settings&) {}), Proxy::System{}},
      {"no proxy", with([](settings::Settings& s) { s.proxy_from_browser = false; }),
       Proxy::None{}},
      {"a manual proxy", with([](settings::Settings& s) {
         s.proxy_mode = 3;
         s.proxy_host = "127.0.0.1";
         s.proxy_port = "3128";
         s.proxy_http = true;
         s.proxy_https = true;
       }),
       Proxy::Manual{"http://127.0.0.1:3128", std::nullopt, true, true}},
      {"a script in a file", with([&](settings::Settings& s) {
         s.proxy_mode = 2;
         s.proxy_script = (data / "company.pac").string();
       }),
       Proxy::Pac{std::make_shared<const std::string>(script)}},
      {"a script that does not load", with([&](settings::Settings& s) {
         s.proxy_mode = 2;
         s.proxy_script = (data / "missing.pac").string();
       }),
       Proxy::System{}},
  };
  jvr_engine::rt::Runtime runtime(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Clears the file of the case before, so that a case that saves nothing finds nothing,
    // wherever it stands in the table.
    fs::remove(data / "downloads.json", ignored);
    if (c.saved) {
      std::ofstream(data / "downloads.json")
          << Json{{"version", 2}, {"settings", Json::parse(settings::write(*c.saved).dump())}}
                 .dump();
    }
    const CliAccounts accounts;
    // proxy() makes its own copy of the script, so for the script case this equality has to
    // compare the text, not the pointers.
    EXPECT_TRUE(runtime.block_on(accounts.proxy()) == c.proxy);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::debrid
