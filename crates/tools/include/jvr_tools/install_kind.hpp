#pragma once
// How this copy of the program was installed, which release files suit it, and where the update
// feed that offers them lies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_tools::update {

// The feed's address and the host every file it offers must lie on: JVR_UPDATE_FEED's, else
// the one on the makers' site. The address is empty when the build has no site and none is given.
struct FeedSource {
  std::string address;
  std::string host;
  bool given = false;  // taken from the environment
};
FeedSource feed_source();

// Whether an address may carry the feed or a release file: https, or plain http to a loopback
// host in a test build only.
bool safe_scheme(std::string_view scheme, std::string_view host);

struct Install {
  enum class Kind : std::uint8_t {
    Setup = 0,
    Portable = 1,
    PlainZip = 2,
    Dmg = 3,
    AppImage = 4,
    Deb = 5,
    Rpm = 6,
    TarGz = 7,
    PackageManager = 8,
    Source = 9,
  };
  Kind kind = Kind::Source;

  // The kind of the running copy, found on the first call and kept for the process.
  static Install find();
  // The release file names for the kind, architecture (0 x86-64, 1 ARM64, 2 32-bit x86) and
  // version, in order of preference.
  static std::vector<std::string> assets_on(Kind kind, int architecture, std::string_view version);
  // The English words the problem report uses.
  static std::string_view description(Kind kind);
  std::string_view description() const { return description(kind); }

  bool operator==(const Install&) const = default;
};

// The kind named by a word ("targz", "deb", "source"...); none for another word.
std::optional<Install::Kind> kind_named(std::string_view word);

// How the kind is found on this system, from what each step saw; for the tests.
struct FindInputs {
  std::optional<std::string> test_kind;  // a test build's JVR_TEST_INSTALL_KIND
  std::optional<std::filesystem::path> program;
  std::optional<std::string> appimage;  // APPIMAGE
  std::optional<std::string> appdir;    // APPDIR
  std::optional<std::string> package;   // the package dpkg names for the program file
  Install::Kind built = Install::Kind::Source;
};
Install::Kind find_from(const FindInputs& inputs);

}  // namespace jvr_tools::update
