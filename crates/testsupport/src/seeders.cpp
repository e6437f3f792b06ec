/*
 * Makes torrent content and starts peers that seed it, for tests that need a real download source.
 * A caller gets bytes from payload(), hands them to single_file_torrent() to write the file and
 * its torrent, then passes the folder and torrent to aria2_seed(), which returns once the port
 * accepts connections or a minute has passed. Failures are reported as gtest expectations that do
 * not stop the caller.
 */
#include "jvr_test/seeders.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace jvr_test {

// A xorshift generator with a fixed start value, so equal sizes give equal bytes and a shorter
// payload is a prefix of a longer one.
std::string payload(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t state = 2463534242u;
  for (auto& c : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    c = static_cast<char>(state);
  }
  return out;
}

bool accepts(std::uint16_t port, const char* ip) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &address.sin_addr);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it runs at least once even with a zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::unique_ptr<Child> aria2_seed(const std::filesystem::path& folder,
                                  const std::filesystem::path& torrent, std::uint16_t port) {
  auto child = std::make_unique<Child>(
      "/usr/bin/aria2c",
      std::vector<std::string>{"-q", "--dir=" + folder.string(), "--seed-ratio=0.0",
                               "--bt-seed-unverified=true", "--enable-dht=false",
                               "--enable-dht6=false", "--bt-enable-lpd=false",
                               "--enable-peer-exchange=false",
                               "--listen-port=" + std::to_string(port), torrent.string()});
  EXPECT_TRUE(eventually([&] { return accepts(port); }, std::chrono::seconds(60)))
      << "aria2c never listened on " << port;
  return child;
}

std::filesystem::path single_file_torrent(const std::filesystem::path& folder,
                                          const std::string& name, const std::string& content) {
  std::filesystem::create_directories(folder);
  {
    // The inner scope closes the stream, which flushes the content before mktorrent reads the
    // file.
    std::ofstream out(folder / name, std::ios::binary);
    out << content;
  }
  const auto torrent = folder.parent_path() / (name + ".torrent");
  Child make("/usr/bin/mktorrent", {"-l", "18", "-o", torrent.string(), (folder / name).string()});
  make.read_all();
  EXPECT_EQ(make.wait(), 0);
  return torrent;
}

}  // namespace jvr_test
