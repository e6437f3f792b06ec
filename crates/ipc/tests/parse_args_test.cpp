/*
 * Checks how command line arguments become a command, and which argument is left over when nothing
 * takes it. parse_args gives no command at all when it recognises nothing. untaken_arg looks at
 * the same kind of list together with the program's own switches and names the first argument that
 * neither side takes.
 */
#include <gtest/gtest.h>

#include "jvr_ipc/command.hpp"

namespace {

using jvr_ipc::Command;
using jvr_ipc::parse_args;

TEST(ParseArgs, SwitchesAndAddresses) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<Command> want;
  };
  auto with = [](auto set) {
    Command c;
    set(c);
    return std::optional<Command>(c);
  };
  // An empty command and no command are different results. A lone "/d" is recognised but has no
  // value, so it gives a default command, while a bare web address gives nullopt. A value switch
  // takes the next argument even if it looks like a switch: "/f" "/a" sets the name to "/a" and
  // leaves later unset.
  Case cases[] = {
      {"url and folder", {"/d", "https://x.test/a.zip", "-P", "/tmp/f"}, with([](Command& c) {
         c.url = "https://x.test/a.zip";
         c.dir = "/tmp/f";
       })},
      {"any number of leading marks, any case", {"--StartUp"}, with([](Command& c) {
         c.startup = true;
       })},
      {"a plain web address is not recognised", {"https://x.test/a.zip"}, std::nullopt},
      {"nothing", {}, std::nullopt},
      {"torrent file as given", {"/home/u/Linux.TORRENT"}, with([](Command& c) {
         c.url = "/home/u/Linux.TORRENT";
       })},
      {"magnet in any case", {"MAGNET:?xt=urn:btih:abc"}, with([](Command& c) {
         c.url = "MAGNET:?xt=urn:btih:abc";
       })},
      {"value switch at the end leaves the member empty", {"/d"}, with([](Command&) {})},
      {"value switch takes the next argument whatever it is", {"/f", "/a"}, with([](Command& c) {
         c.name = "/a";
       })},
      {"show is lower-cased", {"/show", "Options"}, with([](Command& c) { c.show = "options"; })},
      {"but not what follows the window's name",
       {"/show", "Theme-Add:/tmp/My.TOML"},
       with([](Command& c) { c.show = "theme-add:/tmp/My.TOML"; })},
      {"flags", {"/a", "/n", "/s", "-exit"}, with([](Command& c) {
         c.later = true;
         c.silent = true;
         c.start_queue = true;
         c.exit = true;
       })},
      {"h and q are accepted and do nothing", {"/h", "-q"}, with([](Command&) {})},
      {"later value replaces earlier", {"/d", "one", "/d", "two"}, with([](Command& c) {
         c.url = "two";
       })},
      {"unknown words are ignored", {"/zz", "word"}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse_args(c.args), c.want);
  }
}

// What a program takes besides the command's switches is its own to name; everything else is
// told, the first of it.
TEST(ParseArgs, TheFirstArgumentNothingTakesIsNamed) {
  // The flag says whether the switch takes a value. With renderer set to true, "gl" after it is
  // consumed, and a further "word" is the one reported.
  const jvr_ipc::OwnSwitch own[] = {{"updated", false}, {"renderer", true}};
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> untaken;
  };
  // A bare web address is reported here, just as parse_args does not recognise it, but after "/d"
  // it is taken as the value. With two strangers, "--help" and "/zz", the first is named.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"/a", "/d", "https://x.test/a.zip", "-P", "/tmp/f", "/f", "a.zip"}, std::nullopt},
      {{"--StartUp", "-show", "Options:panels", "/n", "/s", "-exit", "/h", "/q"}, std::nullopt},
      {{"magnet:?xt=urn:btih:abc", "/home/u/Linux.TORRENT"}, std::nullopt},
      {{"/updated", "-RENDERER", "gl"}, std::nullopt},
      {{"/d"}, std::nullopt},
      {{"https://x.test/a.zip"}, "https://x.test/a.zip"},
      {{"/a", "--help", "/zz"}, "--help"},
      {{"/renderer", "gl", "word"}, "word"},
      {{"--headless"}, "--headless"},
      {{""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(jvr_ipc::untaken_arg(c.args, own), c.untaken);
  }
}

}  // namespace
