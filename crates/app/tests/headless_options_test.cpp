/*
 * Checks how the headless mode reads its command line and environment by calling its helper
 * functions directly, with no program started. Tables of inputs with their expected results cover
 * option values and ports, and single checks cover the hint for foreign files and the switch
 * itself.
 */
#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/headless/headless.hpp"

namespace skerrydownloadmanager::headless {
namespace {

TEST(HeadlessOptions, FirstArgumentNamingTheOptionDecidesBeforeTheEnvironment) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* env;
    std::optional<std::string> expected;
  };
  // An argument that names the option settles the matter even when its value is empty or blank:
  // "--port=" with 7000 in the environment gives no value, not 7000. A bare "--port" at the end
  // has nothing after it to take, so there the 7000 is used.
  const Case cases[] = {
      {"separate value", {"--headless", "--port", "9000"}, "7000", "9000"},
      {"joined value", {"--port=9000"}, "7000", "9000"},
      {"first one wins", {"--port=1", "--port=2"}, nullptr, "1"},
      {"empty joined value is absent, env not read", {"--port="}, "7000", std::nullopt},
      {"blank value is absent", {"--port", "  "}, "7000", std::nullopt},
      {"name as last argument is passed over", {"--port"}, "7000", "7000"},
      {"environment when no argument names it", {"--headless"}, "7000", "7000"},
      {"blank environment is absent", {}, " ", std::nullopt},
      {"nothing anywhere", {}, nullptr, std::nullopt},
      {"a longer name is another option", {"--portal=5"}, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::ScopedEnv env("JVR_TEST_PORT_OPTION", c.env);
    EXPECT_EQ(setting(c.args, "port", "JVR_TEST_PORT_OPTION"), c.expected);
  }
}

TEST(HeadlessOptions, PortsAreDecimalsFromOneTo65535) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  // Blanks around the number and one plus sign are accepted. 70000 must be refused before it is
  // narrowed, since in sixteen bits it would become 4464.
  const Case cases[] = {{"8463", 8463},       {" +8463 ", 8463},     {"1", 1},
                        {"65535", 65535},     {"0", std::nullopt},   {"70000", std::nullopt},
                        {"-5", std::nullopt}, {"84a", std::nullopt}, {"", std::nullopt},
                        {"++1", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(port_of(c.text), c.port);
  }
}

TEST(HeadlessOptions, OnlyAPermissionErrorGetsTheOwnershipHint) {
  EXPECT_TRUE(not_ours(std::make_error_code(std::errc::permission_denied))
                  .starts_with("\nIt belongs to another user: "));
  // Other errors give an empty string, so a caller can append the result to its message
  // unconditionally.
  EXPECT_EQ(not_ours(std::make_error_code(std::errc::no_space_on_device)), "");
}

TEST(HeadlessOptions, AskedOnlyByTheExactSwitchInAnyPosition) {
  EXPECT_TRUE(asked(std::vector<std::string>{"--data", "d", "--headless"}));
  EXPECT_FALSE(asked(std::vector<std::string>{"--HEADLESS"}));
  EXPECT_FALSE(asked(std::vector<std::string>{"--headless=1"}));
}

}  // namespace
}  // namespace skerrydownloadmanager::headless
