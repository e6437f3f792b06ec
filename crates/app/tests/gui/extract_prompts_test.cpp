// The extraction queue's two questions in the real program under Xvfb: a finished ZIP that
// needs a password, and a finished 7z while 7-Zip is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "program_fixture.hpp"

namespace {

using program_test::Json;
using program_test::ProgramTest;
using program_test::read_or_empty;
namespace fs = std::filesystem;

// The text without the bidirectional isolates the names stand in.
std::string without_first_strong_isolates(std::string text) {
  for (const std::string mark : {"\u2068", "\u2069"})
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
      text.erase(at, mark.size());
  return text;
}

const Json* node_of(const Json& w, const std::string& label) {
  return jvr_test::GuiSession::node(w, [&](const Json& n) {
    return n["label"].is_string() && without_first_strong_isolates(n["label"]) == label;
  });
}

class ExtractPrompts : public ProgramTest {
 protected:
  // Serves the archive made in the folder and has the program download it at once.
  void fetch(const fs::path& archive) {
    jvr_test::FileResource file;
    file.body = read_or_empty(archive);
    server_.on_file("/" + archive.filename().string(), file);
    jvr_ipc::Command command;
    command.url = server_.url("/" + archive.filename().string());
    command.silent = true;
    ASSERT_TRUE(jvr_ipc::send_at(data() / "ipc.json", command).has_value());
  }
  void sh(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }
  bool found_below(const fs::path& folder, const std::string& name) {
    return jvr_test::until([&] {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(folder, ec))
        if (e.path().filename() == name) return true;
      return false;
    });
  }
  jvr_test::HttpServer server_;
  jvr_test::TempDir src_;
};

TEST_F(ExtractPrompts, APasswordIsAskedAgainWhenWrongAndNeverKept) {
  const std::string password = "Qz7secret";
  jvr_test::write_file(src_ / "inner.txt", "inside");
  sh("cd '" + src_.path().string() + "' && zip -q -P " + password + " x.zip inner.txt");
  start({{"extract_auto", true}, {"show_progress", false}});
  fetch(src_ / "x.zip");
  const std::string title = "Archive password";
  ASSERT_TRUE(dump_of(title, [&](const Json& w) {
    const Json* extract = node_of(w, "Extract");
    return node_of(w, "x.zip is protected by a password:") && extract &&
           (*extract)["enabled"] == false;
  })) << log();
  // Typed into the box, which has the keys from the start; Enter goes after the typed keys.
  const auto type = [&](const std::string& text) {
    ASSERT_FALSE(focused_window(title).empty());
    session_->tool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    session_->tool("xdotool", {"type", "--delay", "20", text});
    key("Return");
  };
  type("Wx9wrong");
  ASSERT_TRUE(dump_of(title, [&](const Json& w) {
    const Json* extract = node_of(w, "Extract");
    // The tried password stays in the box.
    return node_of(w, "Wrong password for x.zip. Type it again:") && extract &&
           (*extract)["enabled"] == true;
  })) << log();
  // The box is named for what it asks and shows screen readers no typed character.
  const auto box = dump_of(title, [](const Json& w) {
    return jvr_test::GuiSession::node(w, [](const Json& n) {
      return n["role"] == "text input" && n["label"] == "Archive password";
    });
  });
  ASSERT_TRUE(box);
  EXPECT_EQ(box->dump().find("Wx9wrong"), std::string::npos);
  type(password);
  EXPECT_TRUE(window_gone(title));
  EXPECT_TRUE(found_below(downloads(), "inner.txt")) << log();
  const std::string dump = read_or_empty(session_->dump_path());
  close();
  for (const std::string& text : {dump, log(), read_or_empty(data() / "downloads.json")})
    EXPECT_EQ(text.find(password), std::string::npos);
}

TEST_F(ExtractPrompts, AesZipsOfAnySizeExtractOnceTheRightPasswordIsTyped) {
  // Random entries of 300 KB, 1.2 MB and 20 MB, zipped by 7-Zip with each key size, stored and
  // deflated.
  const std::vector<std::string> entries = {"small.bin", "middle.bin", "large.bin"};
  const std::size_t sizes[] = {300'000, 1'200'000, 20'000'000};
  for (std::size_t i = 0; i < entries.size(); ++i)
    sh("head -c " + std::to_string(sizes[i]) + " /dev/urandom > '" + (src_ / entries[i]).string() +
       "'");
  const std::string password = "s3cret";
  std::vector<std::string> archives;
  for (const std::string bits : {"128", "256"})
    for (const std::string method : {"-mx0", "-mm=Deflate -mx5"}) {
      const std::string name = "aes" + bits + (method == "-mx0" ? "-stored" : "-deflated") + ".zip";
      sh("cd '" + src_.path().string() + "' && 7zz a -bd -bso0 -tzip -mem=AES" + bits + " " +
         method + " -p" + password + " " + name + " small.bin middle.bin large.bin");
      archives.push_back(name);
    }
  start({{"extract_auto", true}, {"show_progress", false}});
  const std::string title = "Archive password";
  const auto type = [&](const std::string& text) {
    ASSERT_FALSE(focused_window(title).empty());
    session_->tool("xdotool", {"key", "--clearmodifiers", "ctrl+a"});
    session_->tool("xdotool", {"type", "--delay", "20", text});
    key("Return");
  };
  for (std::size_t a = 0; a < archives.size(); ++a) {
    const std::string& archive = archives[a];
    SCOPED_TRACE(archive);
    fetch(src_ / archive);
    ASSERT_TRUE(dump_of(title, [&](const Json& w) {
      return node_of(w, archive + " is protected by a password:") != nullptr;
    })) << log();
    if (a == 0) {
      type("S3cret");
      ASSERT_TRUE(dump_of(title, [&](const Json& w) {
        return node_of(w, "Wrong password for " + archive + ". Type it again:") != nullptr;
      })) << log();
    }
    type(password);
    ASSERT_TRUE(window_gone(title));
    // The archive's tree beside it (in its category's folder), each entry equal to its source.
    const std::string stem = fs::path(archive).stem().string();
    fs::path folder;
    ASSERT_TRUE(jvr_test::until([&] {
      std::error_code ec;
      for (const auto& e : fs::recursive_directory_iterator(downloads(), ec))
        if (e.path().filename() == stem && fs::is_directory(e.path())) folder = e.path();
      return !folder.empty();
    })) << log();
    for (const std::string& entry : entries) {
      ASSERT_TRUE(jvr_test::until([&] { return fs::exists(folder / entry); })) << log();
      ASSERT_TRUE(jvr_test::until([&] {
        return fs::file_size(folder / entry) == fs::file_size(src_ / entry);
      })) << entry;
      EXPECT_TRUE(read_or_empty(folder / entry) == read_or_empty(src_ / entry)) << entry;
    }
  }
}

TEST_F(ExtractPrompts, Without7ZipTheSiteIsOfferedAndOkEndsTheWindow) {
  jvr_test::write_file(src_ / "inner.txt", "inside");
  sh("cd '" + src_.path().string() + "' && 7zz a -bd x.7z inner.txt >/dev/null");
  // The desktop's opener, standing in: it logs what it was asked to open.
  const fs::path shims = src_ / "bin";
  fs::create_directories(shims);
  const fs::path opened = src_ / "opened.txt";
  jvr_test::write_file(shims / "xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.string() + "'\n");
  fs::permissions(shims / "xdg-open", fs::perms::owner_all);
  // Nothing else on the path but the X tools the check drives, so no 7zz, 7z or 7za.
  for (const char* tool : {"xdotool", "xwininfo", "xprop"})
    fs::create_symlink(jvr_test::find_tool(tool), shims / tool);
  const std::string path = std::getenv("PATH");
  setenv("PATH", shims.c_str(), 1);
  start({{"extract_auto", true}, {"show_progress", false}});
  setenv("PATH", path.c_str(), 1);
  fetch(src_ / "x.7z");
  const std::string title = "7-Zip needed";
  ASSERT_TRUE(dump_of(title, [&](const Json& w) {
    return node_of(w,
                   "x.7z is a 7z or RAR archive. JVR extracts those with 7-Zip, which isn't "
                   "installed.");
  })) << log();
  session_->act({{"window", title}, {"label", "Get 7-Zip"}, {"action", "click"}});
  EXPECT_TRUE(jvr_test::until([&] {
    return read_or_empty(opened).find("https://www.7-zip.org/") != std::string::npos;
  })) << log();
  EXPECT_TRUE(dump_of(title, [](const Json&) { return true; }));
  session_->act({{"window", title}, {"label", "OK"}, {"action", "click"}});
  EXPECT_TRUE(window_gone(title));
  EXPECT_FALSE(fs::exists(downloads() / "inner.txt"));
  close();
}

}  // namespace
