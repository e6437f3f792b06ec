// The platform layer's records of the program's own, with something else in their places: the
// sealed keychain and the registry store. A file over the bound of its kind is refused unread
// and left as it is; a FIFO, a folder, a device or a link is told, and the store is made anew
// where its writes would otherwise never land.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "jvr_platform/keychain_file.hpp"
#include "jvr_platform/registry.hpp"
#include "jvr_platform/user_seal.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"

namespace {

namespace fs = std::filesystem;

enum class Form : std::uint8_t { kOverBound, kDanglingLink, kFifo, kFolder, kDevice };

struct FormCase {
  const char* name;
  Form form;
  const char* word;  // what its refusal says, beside the bound of an over-bound file
};

const FormCase kForms[] = {
    {"a file one byte over its bound", Form::kOverBound, "larger than "},
    {"a link that leads nowhere", Form::kDanglingLink, "a link"},
    {"a FIFO", Form::kFifo, "a FIFO"},
    {"a folder", Form::kFolder, "a folder"},
    {"an endless device", Form::kDevice, "a device"},
};

// Puts the form at `path` (an over-bound file sparse, costing no disk); false when the system
// does not let this user make it.
bool plant(const fs::path& path, Form form, std::size_t bound) {
  switch (form) {
    case Form::kOverBound: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) return false;
      const bool sized = ::ftruncate(fd, static_cast<off_t>(bound) + 1) == 0;
      ::close(fd);
      return sized;
    }
    case Form::kDanglingLink:
      return ::symlink((path.parent_path() / "gone" / "nothing").c_str(), path.c_str()) == 0;
    case Form::kFifo:
      return ::mkfifo(path.c_str(), 0600) == 0;
    case Form::kFolder:
      return ::mkdir(path.c_str(), 0700) == 0;
    case Form::kDevice:
      return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
  }
  return false;
}

// The sentences that name the file; one is expected.
std::vector<std::string> told_about(const fs::path& file) {
  std::vector<std::string> out;
  for (auto& sentence : kiln_os::take_refusals())
    if (sentence.starts_with(file.string() + " ")) out.push_back(std::move(sentence));
  return out;
}

// Whether exactly one sentence was told, and it holds `word`.
::testing::AssertionResult says(const std::vector<std::string>& told, std::string_view word) {
  if (told.size() == 1 && told[0].find(word) != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "not told once with \"" << word << "\": " << ::testing::PrintToString(told);
}

fs::file_type type_of(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type();
}

// 100,000 downloads that each keep a password, as the program names and describes them.
std::string many_sign_ins() {
  std::string text = "{";
  for (int id = 100000; id < 200000; ++id) {
    if (id > 100000) text += ',';
    const std::string n = std::to_string(id);
    text += R"("Skerry Download Manager/0a1b2c3d/item/)" + n + R"(":{"secret":"pw-)" + n +
            std::string(23, 'x') + R"(","user":"Skerry Download Manager: download )" + n +
            R"j( (anna.lindqvist@example.com)"})j";
  }
  return text + "}";
}

TEST(RefusedRecords, AKeychainOfAPasswordForEachOf100000DownloadsOpens) {
  jvr_test::TempDir dir;
  const jvr_platform::UserSeal seal(dir.path());
  const std::string plain = many_sign_ins();
  const auto sealed =
      seal.seal({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
  ASSERT_TRUE(sealed) << sealed.error();
  {
    const int fd = ::open((dir / "keychain.sealed").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, sealed->data(), sealed->size()), static_cast<ssize_t>(sealed->size()));
    ::close(fd);
  }
  (void)kiln_os::take_refusals();
  const jvr_platform::KeychainFile keychain(seal);
  const auto found = keychain.read("Skerry Download Manager/0a1b2c3d/item/199999");
  ASSERT_TRUE(found) << found.error().text;
  EXPECT_EQ(*found, "pw-199999" + std::string(23, 'x'));
  EXPECT_TRUE(told_about(dir / "keychain.sealed").empty());
}

TEST(RefusedRecords, WhatStandsInPlaceOfTheKeychainIsToldAndNoSignInIsWrittenOverIt) {
  // Sized from real use: the keychain of the test above holds some 17 MiB.
  constexpr std::size_t kBound = std::size_t{32} << 20;
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.name);
    jvr_test::TempDir dir;
    const fs::path file = dir / "keychain.sealed";
    if (!plant(file, form.form, kBound)) {
      ASSERT_EQ(errno, EPERM) << "could not plant it";
      continue;
    }
    (void)kiln_os::take_refusals();
    const jvr_platform::KeychainFile keychain{jvr_platform::UserSeal(dir.path())};

    const auto read = keychain.read("svc/a/proxy");
    if (read) {
      ADD_FAILURE() << "read as a keychain";
      continue;
    }
    EXPECT_FALSE(read.error().missing);
    EXPECT_FALSE(keychain.write("svc/a/proxy", "Proxy (me)", "s3cret"));

    const std::string word =
        form.form == Form::kOverBound ? "larger than " + kiln_os::size_text(kBound) : form.word;
    EXPECT_NE(read.error().text.find(word), std::string::npos) << read.error().text;
    EXPECT_TRUE(says(told_about(file), word));
    // The user's sign-ins may be in it: it stays as it was.
    std::error_code ec;
    if (form.form == Form::kOverBound) {
      EXPECT_EQ(fs::file_size(file, ec), kBound + 1);
    }
  }
}

TEST(RefusedRecords, WhatStandsInPlaceOfTheRegistryGoesAsideToldAndTheStoreIsMadeAnew) {
  for (const auto& form : kForms) {
    SCOPED_TRACE(form.name);
    jvr_test::TempDir dir;
    const fs::path file = dir / jvr_platform::kRegistryFile;
    if (!plant(file, form.form, kiln_os::bound::kRecord)) {
      ASSERT_EQ(errno, EPERM) << "could not plant it";
      continue;
    }
    (void)kiln_os::take_refusals();
    const jvr_platform::Registry registry(file);

    EXPECT_FALSE(registry.dword(jvr_platform::kAttachmentsKey, "SaveZoneInformation"));
    registry.set_dword(jvr_platform::kAttachmentsKey, "SaveZoneInformation", 1);

    const auto told = told_about(file);
    fs::path aside = file;
    aside += ".bad";
    if (form.form == Form::kOverBound) {
      // A regular file is the user's store, only too large to read: left as it is.
      EXPECT_TRUE(says(told, "larger than " + kiln_os::size_text(kiln_os::bound::kRecord)));
      std::error_code ec;
      EXPECT_EQ(fs::file_size(file, ec), kiln_os::bound::kRecord + 1);
      EXPECT_EQ(type_of(aside), fs::file_type::not_found);
      EXPECT_FALSE(registry.dword(jvr_platform::kAttachmentsKey, "SaveZoneInformation"));
    } else {
      EXPECT_TRUE(says(told, form.word));
      EXPECT_TRUE(says(told, "registry.json.bad"));
      EXPECT_NE(type_of(aside), fs::file_type::not_found) << "not kept aside";
      EXPECT_EQ(type_of(file), fs::file_type::regular) << "not made anew";
      EXPECT_EQ(registry.dword(jvr_platform::kAttachmentsKey, "SaveZoneInformation"), 1u);
    }
  }
}

}  // namespace
