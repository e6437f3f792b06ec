// What stands in the place of a file the session keeps in the torrents folder: a file just over
// the bound of its kind, a link that leads nowhere, a FIFO. Each is refused without its bytes
// being taken, told once, and a file the session writes is made anew beside the link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "jvr_test/temp_dir.hpp"
#include "jvr_torrent/blocklist.hpp"
#include "jvr_torrent/blocklist_refresh.hpp"
#include "jvr_torrent/metainfo.hpp"
#include "jvr_torrent/renames.hpp"
#include "jvr_torrent/saved.hpp"
#include "jvr_torrent/source.hpp"
#include "kiln_os/regular_file.hpp"
#include "pack.hpp"
#include "quiet_session.hpp"

namespace {

namespace fs = std::filesystem;
using torrent_test::quiet;
using torrent_test::started;

enum class Form : std::uint8_t { kOverBound, kDanglingLink, kFifo };

struct FormCase {
  const char* name;
  Form form;
};

const FormCase kForms[] = {
    {"a file one byte over its bound", Form::kOverBound},
    {"a link that leads nowhere", Form::kDanglingLink},
    {"a FIFO", Form::kFifo},
};

// Puts the form at `path`; an over-bound file begins with `text` and is sparse after it.
void plant(const fs::path& path, Form form, std::size_t bound, std::string_view text) {
  fs::create_directories(path.parent_path());
  switch (form) {
    case Form::kOverBound: {
      torrent_test::write_text(path, text);
      ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bound) + 1), 0) << path;
      break;
    }
    case Form::kDanglingLink:
      ASSERT_EQ(::symlink((path.parent_path() / "gone" / "nothing").c_str(), path.c_str()), 0);
      break;
    case Form::kFifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
      break;
  }
}

// What a refusal of the form says.
std::string word_for(Form form, std::size_t bound) {
  switch (form) {
    case Form::kOverBound:
      return "larger than " + kiln_os::size_text(bound);
    case Form::kDanglingLink:
      return "a link";
    case Form::kFifo:
      return "a FIFO";
  }
  return {};
}

// Whether one sentence names the file and the word, and no other names the file.
::testing::AssertionResult told_once(const std::vector<std::string>& told, const fs::path& file,
                                     const std::string& word) {
  int naming = 0;
  bool with_word = false;
  for (const auto& sentence : told) {
    if (!sentence.starts_with(file.string() + " ")) continue;
    ++naming;
    with_word = with_word || sentence.find(word) != std::string::npos;
  }
  if (naming == 1 && with_word) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << "not told once with \"" << word << "\":";
  for (const auto& sentence : told)
    failure << "\n  " << sentence;
  return failure;
}

std::string hex_hash(const torrent_test::Bytes& bytes) {
  return *jvr_torrent::hash_of(bytes);
}

void write_bytes(const fs::path& path, const torrent_test::Bytes& bytes) {
  torrent_test::write_text(path, std::string(bytes.begin(), bytes.end()));
}

// A session folder that names one torrent, with its .torrent; the torrent's hash.
std::string saved_torrent(const fs::path& torrents) {
  const auto bytes = torrent_test::pack_folder(torrents.parent_path() / "made", {{"a", "a"}});
  const auto hash = hex_hash(bytes);
  write_bytes(torrents / "session" / (hash + ".torrent"), bytes);
  torrent_test::write_text(torrents / "session" / "session.json",
                           R"({"version":2,"torrents":{")" + hash + R"(":{"info_hash":")" + hash +
                               R"(","trackers":[],"paused":true,"save_path":")" +
                               (torrents.parent_path() / "dl").string() + R"("}}})");
  return hash;
}

// A file the session reads: where it lies in the torrents folder, the bound of its kind, what a
// usable one would begin with, and the reading; whether the reading took anything from it.
struct Reader {
  const char* name;
  std::function<fs::path(const fs::path& torrents)> place;
  std::size_t bound;
  std::string text;
  std::function<bool(const fs::path& torrents)> read;
};

const std::string kBlocklistAddress = "http://127.0.0.1:9/list.p2p";

std::vector<Reader> readers() {
  return {
      {"listen-port", [](const fs::path& t) { return t / jvr_torrent::kListenPortFile; },
       kiln_os::bound::kMarker, "6881",
       [](const fs::path& t) { return jvr_torrent::saved_port(t).has_value(); }},
      {"dht.json", [](const fs::path& t) { return t / jvr_torrent::kDhtFile; },
       kiln_os::bound::kRecord, "d3:dht0:e",
       [](const fs::path& t) { return jvr_torrent::saved_dht(t).has_value(); }},
      {"blocklist.source",
       [](const fs::path& t) { return t / jvr_torrent::blocklist::kSourceFile; },
       kiln_os::bound::kMarker, kBlocklistAddress,
       [](const fs::path& t) {
         torrent_test::write_text(t / jvr_torrent::blocklist::kListFile, "jvr:1.2.3.4-1.2.3.5\n");
         return jvr_torrent::blocklist::blocklist_updated(t, kBlocklistAddress).has_value();
       }},
      {"renames.json", [](const fs::path& t) { return t / "session" / "renames.json"; },
       kiln_os::bound::kRecord, R"({")" + std::string(40, 'a') + R"(": "b.txt"})",
       [](const fs::path& t) {
         return !jvr_torrent::rename_plugin::load_disk_map(t / "session").empty();
       }},
      // A member without a hash, which a session that read the file would drop and write anew.
      {"session.json", [](const fs::path& t) { return t / "session" / "session.json"; },
       kiln_os::bound::kStore, R"({"version":2,"torrents":{"n":7}})",
       [](const fs::path& t) {
         jvr_torrent::prepare_saved(t / "session", false);
         std::error_code ec;
         return fs::is_regular_file(fs::symlink_status(t / "session" / "session.json", ec)) &&
                fs::file_size(t / "session" / "session.json", ec) <= kiln_os::bound::kStore;
       }},
      // The session cannot keep a torrent whose .torrent it cannot read.
      {".torrent",
       [](const fs::path& t) {
         const auto hash = saved_torrent(t);
         fs::remove(t / "session" / (hash + ".torrent"));
         return t / "session" / (hash + ".torrent");
       },
       jvr_torrent::kMaxKeptTorrent, "d4:infod",
       [](const fs::path& t) {
         jvr_torrent::prepare_saved(t / "session", false);
         return torrent_test::read_string(t / "session" / "session.json").find("info_hash") !=
                std::string::npos;
       }},
      // Read as the saved torrent comes back, and as the list is: nothing of them shows but the
      // refusal.
      {".bitv", [](const fs::path& t) { return t / "session" / (saved_torrent(t) + ".bitv"); },
       jvr_torrent::kMaxKeptTorrent, "d4:file",
       [](const fs::path& t) {
         auto torrents = started(quiet(t));
         if (torrents) torrents->stop();
         return false;
       }},
      {"blocklist.p2p", [](const fs::path& t) { return t / jvr_torrent::blocklist::kListFile; },
       jvr_torrent::blocklist::kMaxInflated, "jvr:1.2.3.4-1.2.3.5\n",
       [](const fs::path& t) {
         auto config = quiet(t);
         config.blocklist = t / jvr_torrent::blocklist::kListFile;
         auto torrents = started(config);
         if (torrents) torrents->stop();
         return false;
       }},
  };
}

TEST(RefusedFiles, WhatStandsInPlaceOfAFileTheSessionReadsIsRefusedAndToldOnce) {
  for (const auto& reader : readers()) {
    for (const auto& form : kForms) {
      SCOPED_TRACE(std::string(reader.name) + " as " + form.name);
      jvr_test::TempDir dir;
      const fs::path torrents = dir.path() / "torrents";
      (void)kiln_os::take_refusals();
      const fs::path file = reader.place(torrents);
      plant(file, form.form, reader.bound, reader.text);
      EXPECT_FALSE(reader.read(torrents)) << "its content was taken";
      EXPECT_TRUE(told_once(kiln_os::take_refusals(), file, word_for(form.form, reader.bound)));
    }
  }
}

// A link in place of a file the session writes, leading into a folder that is there: the write
// must neither go through it nor be lost.
struct Writer {
  const char* name;
  std::function<fs::path(const fs::path& torrents)> place;
  std::function<void(const std::shared_ptr<jvr_torrent::Torrents>&, const fs::path& torrents)>
      write;
};

TEST(RefusedFiles, ALinkInPlaceOfAFileTheSessionWritesGoesAsideAndTheFileIsMadeAnew) {
  const Writer writers[] = {
      {"the port it listens on", [](const fs::path& t) { return t / jvr_torrent::kListenPortFile; },
       [](const auto& torrents, const fs::path&) { EXPECT_TRUE(torrents->listen_port()); }},
      {"an added torrent's bytes",
       [](const fs::path& t) {
         const auto bytes = torrent_test::pack_folder(t.parent_path() / "made", {{"a", "a"}});
         return t / "session" / (hex_hash(bytes) + ".torrent");
       },
       [](const auto& torrents, const fs::path& t) {
         const auto bytes = torrent_test::read_bytes(t.parent_path() / "made.torrent");
         EXPECT_TRUE(torrents->add(bytes, t.parent_path() / "dl", std::nullopt, true, {}));
       }},
  };
  for (const auto& writer : writers) {
    SCOPED_TRACE(writer.name);
    jvr_test::TempDir dir;
    const fs::path torrents = dir.path() / "torrents";
    const fs::path file = writer.place(torrents);
    const fs::path outside = dir.path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::symlink((outside / "target").c_str(), file.c_str()), 0);
    (void)kiln_os::take_refusals();

    {
      auto session = started(quiet(torrents));
      ASSERT_TRUE(session);
      writer.write(session, torrents);
      session->stop();
    }

    EXPECT_FALSE(fs::exists(outside / "target")) << "written through the link";
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file, ec))) << "not made anew";
    EXPECT_GT(fs::file_size(file, ec), 0u);
    fs::path aside = file;
    aside += ".bad";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(aside, ec))) << "the link not kept aside";
    EXPECT_TRUE(told_once(kiln_os::take_refusals(), file, "a link"));
  }
}

}  // namespace
