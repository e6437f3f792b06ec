#include "jvr_engine/pac/routes.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "jvr_engine/net/source.hpp"
#include "jvr_engine/pac/routes_async.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"
#include "pac/answer.hpp"
#include "pac/cache.hpp"
#include "pac/my_ip.hpp"

namespace jvr_engine::pac {

void PrintTo(const Route& route, std::ostream* os) {
  if (const auto* via = route.get_if<Route::Via>()) {
    *os << "Via(" << via->address << ")";
  } else {
    *os << "Direct";
  }
}

namespace {

using Routes = std::vector<Route>;

Route via(std::string address) {
  return Route::Via{std::move(address)};
}
const Route kDirect = Route::Direct{};

// Every test runs the real runner built with the tree.
class PacTest : public ::testing::Test {
 protected:
  jvr_test::ScopedEnv runner_{"JVR_TEST_PAC_RUNNER", JVR_PAC_RUNNER_PATH};
};

// A script whose answer is "PROXY " and the expression's value, so the value comes back as the
// host of one http proxy address (the values used have no spaces).
std::string answering(const std::string& expression) {
  return "function FindProxyForURL(url, host) { return 'PROXY ' + String(" + expression + "); }";
}

std::optional<std::string> value_of(const std::string& expression) {
  const auto result = routes(answering(expression), "http://value.test/");
  if (!result) {
    ADD_FAILURE() << expression << ": " << result.error();
    return std::nullopt;
  }
  if (result->size() != 1 || result->front().get_if<Route::Via>() == nullptr) {
    ADD_FAILURE() << expression << ": not a single proxy";
    return std::nullopt;
  }
  return result->front().get_if<Route::Via>()->address.substr(std::string("http://").size());
}

// A stand-in runner: a shell script that speaks the runner's protocol by hand.
std::filesystem::path fake_runner(const jvr_test::TempDir& dir, const std::string& body) {
  const auto path = dir / "runner.sh";
  jvr_test::write_file(path, "#!/bin/sh\ncat >/dev/null\n" + body);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

TEST(PacAnswer, ParsesEntriesInTheirOrder) {
  struct Case {
    const char* answer;
    Routes expected;
  };
  const Case cases[] = {
      {"PROXY p:8080; SOCKS s:1080; DIRECT",
       {via("http://p:8080"), via("socks5://s:1080"), kDirect}},
      {"proxy p:8080; socks s:1080; direct",
       {via("http://p:8080"), via("socks5://s:1080"), kDirect}},
      {"HTTPS h:443;SOCKS4 s4:1080;SOCKS5 s5:1081;HTTP w:80",
       {via("https://h:443"), via("socks4://s4:1080"), via("socks5://s5:1081"),
        via("http://w:80")}},
      {"  PROXY \t a:1  further words ;;; DIRECT  ", {via("http://a:1"), kDirect}},
      {"PROXY a:1 DIRECT", {via("http://a:1")}},
      {"PROXY; SOCKS ;DIRECT", {kDirect}},
      {"FTP f:21; PROXY [::1]:3128", {via("http://[::1]:3128")}},
      {"", {}},
      {"junk", {}},
      {";", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(parse_answer(c.answer), c.expected);
  }
}

TEST_F(PacTest, AnswersBecomeRoutesAndNothingUsableMeansDirect) {
  struct Case {
    const char* body;
    Routes expected;
  };
  const Case cases[] = {
      {"return 'PROXY p:8080; SOCKS s:1080; DIRECT';",
       {via("http://p:8080"), via("socks5://s:1080"), kDirect}},
      {"return 'PROXY ' + host + ':3128';", {via("http://answers.test:3128")}},
      {"return '';", {kDirect}},
      {"return 'NOWHERE';", {kDirect}},
      {"return;", {kDirect}},  // "undefined"
      {"return { toString: function () { return 'SOCKS4 obj:1'; } };", {via("socks4://obj:1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto result = routes(std::string("function FindProxyForURL(url, host) {") + c.body + "}",
                               "http://answers.test/file");
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, c.expected);
  }
}

TEST_F(PacTest, FailuresSayWhy) {
  struct Case {
    const char* script;
    const char* says;
  };
  const Case cases[] = {
      {"var proxy = 'DIRECT';", "the script has no FindProxyForURL"},
      {"var FindProxyForURL = 'DIRECT';", "the script has no FindProxyForURL"},
      {"function FindProxyForURL(url, host) { return 'DIRECT';", "SyntaxError"},
      {"function FindProxyForURL(url, host) { throw new Error('no proxy today'); }",
       "no proxy today"},
      {"function FindProxyForURL(url, host) { return host.no.such; }", "TypeError"},
      {"throw new Error('broken at load');", "broken at load"},
      {"function FindProxyForURL(url, host) { return FindProxyForURL(url, host) + 1; }",
       "RangeError"},
      // One request past the cap, so that even a slow machine meets it before the time limit.
      {"function FindProxyForURL() { return 'x'.repeat(64 * 1024 * 1024); }",
       "more than 32 MiB of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const auto result = routes(c.script, "http://failures.test/");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(c.says), std::string::npos) << result.error();
  }
}

TEST_F(PacTest, AScriptThatNeverEndsIsStoppedAtTheDeadline) {
  const auto result =
      routes("function FindProxyForURL(url, host) { while (true) {} }", "http://loop.test/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the script ran longer than 2 s and was stopped");
}

TEST_F(PacTest, ARunnerThatNeverAnswersIsKilledAndReaped) {
  const jvr_test::TempDir dir;
  const auto pid_file = dir / "pid";
  const auto runner = fake_runner(dir, "echo $$ > '" + pid_file.string() + "'\nexec sleep 30\n");
  const jvr_test::ScopedEnv chosen("JVR_TEST_PAC_RUNNER", runner.c_str());

  const auto result = routes("// silent runner", "http://silent.test/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "the script ran longer than 2 s and was stopped");
  const pid_t pid = std::stoi(jvr_test::read_file(pid_file));
  // Neither running nor left as a zombie.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

TEST_F(PacTest, TimeSpentInNameLookUpsDoesNotCount) {
  const jvr_test::TempDir dir;
  // A 3 s look-up, longer than the script's own 2 s, and then an answer.
  const auto runner = fake_runner(dir,
                                  "printf 'R\\000\\000\\000\\000'\nsleep 3\n"
                                  "printf 'r\\000\\000\\000\\000'\n"
                                  "printf 'A\\000\\000\\000\\014PROXY slow:1'\n");
  const jvr_test::ScopedEnv chosen("JVR_TEST_PAC_RUNNER", runner.c_str());

  const auto result = routes("// slow look-up", "http://slow.test/");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Routes{via("http://slow:1")});
}

TEST_F(PacTest, AScriptLargerThanAPipeBufferArrivesWhole) {
  const std::string script = "// " + std::string(4 << 20, 'x') +
                             "\nfunction FindProxyForURL(url, host) { return 'PROXY big:1'; }";
  const auto result = routes(script, "http://big.test/");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Routes{via("http://big:1")});
}

TEST_F(PacTest, AMissingRunnerIsAnError) {
  const jvr_test::ScopedEnv chosen("JVR_TEST_PAC_RUNNER", "/nonexistent/skerrydownloadmanager-pac");
  const auto result = routes("// no runner", "http://norunner.test/");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("could not be started"), std::string::npos) << result.error();
}

TEST_F(PacTest, PreludeFunctions) {
  struct Case {
    std::string expression;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"isPlainHostName('www')", "true"},
      {"isPlainHostName('www.example.com')", "false"},
      {"dnsDomainIs('www.Example.com', '.example.COM')", "true"},
      {"dnsDomainIs('example.com', '.example.com')", "false"},
      {"dnsDomainIs('www.example.org', '.example.com')", "false"},
      {"localHostOrDomainIs('www.example.com', 'www.example.com')", "true"},
      {"localHostOrDomainIs('WWW', 'www.example.com')", "true"},
      {"localHostOrDomainIs('www.other.com', 'www.example.com')", "false"},
      {"localHostOrDomainIs('home', 'www.example.com')", "false"},
      {"dnsResolve('localhost')", "127.0.0.1"},
      {"dnsResolve('10.1.2.3')", "10.1.2.3"},
      {"dnsResolve('name.invalid')", "null"},
      {"dnsResolve('::1')", "null"},  // only IPv6: no IPv4 answer
      {"isResolvable('localhost')", "true"},
      {"isResolvable('name.invalid')", "false"},
      {"dnsDomainLevels('www')", "0"},
      {"dnsDomainLevels('www.example.com')", "2"},
      {"convert_addr('10.1.2.3')", "167838211"},
      {"convert_addr('10.1.2')", "0"},
      {"__jvrAddr('255.255.255.255')", "4294967295"},
      {"__jvrAddr('256.1.1.1')", "null"},
      {"__jvrAddr('1.2.3.x')", "null"},
      {"__jvrAddr('1..2.3')", "null"},
      {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0.0')", "true"},
      {"isInNet('11.1.2.3', '10.0.0.0', '255.0.0.0')", "false"},
      {"isInNet('200.1.2.3', '200.0.0.0', '255.255.0.0')", "false"},
      {"isInNet('200.0.2.3', '200.0.0.0', '255.255.0.0')", "true"},
      {"isInNet('localhost', '127.0.0.0', '255.0.0.0')", "true"},
      {"isInNet('name.invalid', '10.0.0.0', '255.0.0.0')", "false"},
      {"isInNet('10.1.2.3', '10.0.0.0', '255.0.0')", "false"},
      {"shExpMatch('a.b.c', '*.c')", "true"},
      {"shExpMatch('axc', 'a.c')", "false"},
      {"shExpMatch('abc', 'a?c')", "true"},
      {"shExpMatch('ac', 'a?c')", "false"},
      {"shExpMatch('ABC', 'abc')", "false"},
      {"shExpMatch('http://x/(1)+[a]$', 'http://x/(?)+[a]$')", "true"},
      {"shExpMatch('http://x/1', 'http://x/(?)+')", "false"},
      {"shExpMatch('anything', '*')", "true"},
      {"myIpAddress()", my_ip()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(value_of(c.expression), c.value);
  }
}

TEST_F(PacTest, PreludeDateAndTimeFunctions) {
  const char* days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  std::tm local{};
  ::localtime_r(&now, &local);
  const auto q = [](const std::string& s) { return "'" + s + "'"; };
  const auto n = [](int v) { return std::to_string(v); };
  const std::string today = days[utc.tm_wday];
  const std::string tomorrow = days[(utc.tm_wday + 1) % 7];
  const std::string yesterday = days[(utc.tm_wday + 6) % 7];
  const int hour = utc.tm_hour;
  const int year = utc.tm_year + 1900;
  const std::string month = months[utc.tm_mon];
  const std::string next_month = months[(utc.tm_mon + 1) % 12];
  const std::string last_month = months[(utc.tm_mon + 11) % 12];
  const int day = utc.tm_mday;
  const int other_day = day == 1 ? 2 : 1;

  struct Case {
    std::string expression;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"weekdayRange(" + q(today) + ", 'GMT')", "true"},
      {"weekdayRange(" + q(tomorrow) + ", 'gmt')", "false"},
      {"weekdayRange(" + q(yesterday) + ", " + q(tomorrow) + ", 'GMT')", "true"},
      // Wraps past SAT and leaves out only today.
      {"weekdayRange(" + q(tomorrow) + ", " + q(yesterday) + ", 'GMT')", "false"},
      {"weekdayRange(" + q(days[local.tm_wday]) + ")", "true"},
      {"weekdayRange('FUNDAY', 'GMT')", "false"},
      {"timeRange(" + n(hour) + ", 'GMT')", "true"},
      {"timeRange(" + n((hour + 1) % 24) + ", " + n((hour + 23) % 24) + ", 'GMT')", "false"},
      {"timeRange(" + n((hour + 23) % 24) + ", " + n((hour + 1) % 24) + ", 'GMT')", "true"},
      {"timeRange(0, 0, 23, 59, 'GMT')", "true"},
      {"timeRange(0, 0, 0, 23, 59, 59, 'GMT')", "true"},
      {"timeRange(1, 2, 3)", "false"},
      {"dateRange(" + n(year) + ", 'GMT')", "true"},
      {"dateRange(" + n(year + 1) + ", 'GMT')", "false"},
      {"dateRange(" + q(month) + ", 'GMT')", "true"},
      {"dateRange(" + n(day) + ", 'GMT')", "true"},
      {"dateRange(" + n(other_day) + ", 'GMT')", "false"},
      {"dateRange(" + q(last_month) + ", " + q(next_month) + ", 'GMT')", "true"},
      {"dateRange(" + q(next_month) + ", " + q(last_month) + ", 'GMT')", "false"},
      {"dateRange(" + n(day) + ", " + q(month) + ", " + n(year - 1) + ", " + n(day) + ", " +
           q(month) + ", " + n(year + 1) + ", 'GMT')",
       "true"},
      {"dateRange(1, " + q(month) + ", " + n(year + 1) + ", 28, " + q(month) + ", " + n(year + 2) +
           ", 'GMT')",
       "false"},
      // Three arguments: the first end has one of them, the second end two.
      {"dateRange(1, " + n(year + 1) + ", 1, 'GMT')", "true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(value_of(c.expression), c.value);
  }
}

TEST_F(PacTest, TheScriptSeesHttpsAddressesWithoutPathOrQuery) {
  struct Case {
    const char* address;
    Routes expected;
  };
  const Case cases[] = {
      {"https://Example.COM:8443/a/b?q=1#part",
       {via("http://https://example.com:8443/"), via("http://example.com")}},
      {"http://example.com/a/b?q=1",
       {via("http://http://example.com/a/b?q=1"), via("http://example.com")}},
      {"http://user:secret@example.com/x",
       {via("http://http://example.com/x"), via("http://example.com")}},
      {"https://user:secret@example.com/x",
       {via("http://https://example.com/"), via("http://example.com")}},
      {"ftp://files.example.com/f.zip",
       {via("http://ftp://files.example.com/f.zip"), via("http://files.example.com")}},
      {"not an address", {via("http://not")}},
  };
  const std::string script =
      "function FindProxyForURL(url, host) { return 'PROXY ' + url + '; PROXY ' + host; }";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto result = routes(script, c.address);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, c.expected);
  }
}

TEST_F(PacTest, AnswersAreKeptPerScriptAndAddress) {
  // Each run answers differently, so an equal answer is a kept one.
  const std::string script = "function FindProxyForURL() { return 'PROXY ' + Math.random(); }";
  const auto first = routes(script, "https://kept.test/a?x=1");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(routes(script, "https://kept.test/b"), first);
  EXPECT_NE(routes(script, "https://kept.test:444/a?x=1"), first);

  const auto plain = routes(script, "http://kept.test/a");
  ASSERT_TRUE(plain) << plain.error();
  EXPECT_EQ(routes(script, "http://kept.test/a"), plain);
  EXPECT_NE(routes(script, "http://kept.test/b"), plain);
  EXPECT_NE(routes(script + " ", "http://kept.test/a"), plain);
}

TEST_F(PacTest, FailuresAreNotKept) {
  const jvr_test::TempDir dir;
  const auto count = dir / "count";
  // Fails on its first run only, and counts its runs.
  const auto runner =
      fake_runner(dir, "n=$(cat '" + count.string() +
                           "' 2>/dev/null || echo 0)\necho $((n + 1)) > '" + count.string() +
                           "'\nif [ \"$n\" = 0 ]; then printf 'E\\000\\000\\000\\005first'; "
                           "else printf 'A\\000\\000\\000\\006DIRECT'; fi\n");
  const jvr_test::ScopedEnv chosen("JVR_TEST_PAC_RUNNER", runner.c_str());

  const std::string script = "// fails once";
  const auto first = routes(script, "http://once.test/");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "first");
  EXPECT_EQ(routes(script, "http://once.test/"), Routes{kDirect});
  EXPECT_EQ(routes(script, "http://once.test/"), Routes{kDirect});
  EXPECT_EQ(jvr_test::read_file(count), "2\n");
}

TEST(PacAnswerCache, StartsAgainFromEmptyWhenFull) {
  AnswerCache cache;
  for (std::size_t i = 0; i < AnswerCache::kCapacity; ++i) {
    cache.store(1, "http://h" + std::to_string(i) + "/", {kDirect});
  }
  EXPECT_EQ(cache.size(), AnswerCache::kCapacity);
  EXPECT_EQ(cache.find(1, "http://h0/"), Routes{kDirect});
  EXPECT_EQ(cache.find(2, "http://h0/"), std::nullopt);

  cache.store(1, "http://new/", {via("http://p:1")});
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_EQ(cache.find(1, "http://h0/"), std::nullopt);
  EXPECT_EQ(cache.find(1, "http://new/"), Routes{via("http://p:1")});
}

TEST(PacMyIp, SourceAddressThenFirstAdapterAddressThenLoopback) {
  net::Adapter v6_only;
  v6_only.name = "v6";
  v6_only.ipv6 = {*net::Ipv6Addr::parse("2001:db8::5")};
  net::Adapter v4;
  v4.name = "v4";
  v4.ipv4 = {*net::Ipv4Addr::parse("10.0.0.7"), *net::Ipv4Addr::parse("10.0.0.8")};

  EXPECT_EQ(my_ip(std::nullopt, {}), "127.0.0.1");
  EXPECT_EQ(my_ip(std::nullopt, {v6_only}), "127.0.0.1");
  EXPECT_EQ(my_ip(std::nullopt, {v6_only, v4}), "10.0.0.7");
  EXPECT_EQ(my_ip(net::IpAddr::parse("192.168.1.5"), {v4}), "192.168.1.5");
  EXPECT_EQ(my_ip(net::IpAddr::parse("2001:db8::9"), {v4}), "2001:db8::9");
}

TEST_F(PacTest, RunsOnABlockingWorker) {
  rt::Runtime runtime(1);
  auto script = std::make_shared<const std::string>(
      "function FindProxyForURL(url, host) { return 'SOCKS ' + host + ':1080'; }");
  const auto result = runtime.block_on(routes_async(script, "http://worker.test/x"));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, Routes{via("socks5://worker.test:1080")});
}

}  // namespace
}  // namespace jvr_engine::pac
