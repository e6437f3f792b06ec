// The paired devices and "devices.json".
#include "jvr_remote/devices.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "jvr_crash/logs/logs.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_remote::devices {
namespace {

// Counts UTF-8 sequences, not bytes, so a cleaned name can take up to 160 bytes.
constexpr std::size_t kNameChars = 40;
// In seconds. It limits how often mere use of a device rewrites the file; adding and removing save
// at once.
constexpr std::int64_t kSeenSaveEvery = 601;

std::string hex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first: the byte 0x0A gives "0a", so the result always has two digits a byte.
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0F];
  }
  return out;
}

// The count is in bytes and the text is twice as long: 32 give a token of 64 digits, 4 an
// identifier of 8.
std::string random_hex(std::size_t count) {
  const auto bytes = random(count);
  return hex(bytes.data(), bytes.size());
}

// The length of the UTF-8 sequence that starts with this byte; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  // 0xC0, 0xC1, continuation bytes and anything above 0xF4 cannot start a sequence and count as
  // one byte, so the caller always moves forward.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

std::optional<std::vector<Device>> parse(const std::string& text) {
  // With exceptions off, broken JSON gives a discarded value, which is no array and so ends in
  // none.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<Device> list;
  for (const auto& item : json) {
    // All or nothing: one malformed entry refuses the whole list, and `load` then keeps the file
    // aside instead of dropping that entry in silence.
    if (!item.is_object()) return std::nullopt;
    for (const char* key : {"id", "name", "hash"}) {
      // Presence is tested first because indexing a constant object with a missing key is
      // undefined.
      if (!item.contains(key) || !item[key].is_string()) return std::nullopt;
    }
    for (const char* key : {"added", "seen"}) {
      if (!item.contains(key) || !item[key].is_number_integer()) return std::nullopt;
    }
    list.push_back(Device{item["id"].get<std::string>(), item["name"].get<std::string>(),
                          item["added"].get<std::int64_t>(), item["seen"].get<std::int64_t>(),
                          item["hash"].get<std::string>()});
  }
  return list;
}

std::string encode(const std::vector<Device>& list) {
  // The ordered type writes the keys in the order they are set. They must stay the ones `parse`
  // requires, or the next load refuses the file.
  auto json = nlohmann::ordered_json::array();
  for (const auto& device : list) {
    nlohmann::ordered_json item;
    item["id"] = device.id;
    item["name"] = device.name;
    item["added"] = device.added;
    item["seen"] = device.seen;
    item["hash"] = device.hash;
    json.push_back(std::move(item));
  }
  return json.dump(2);
}

// A few hundred devices at most fit in far less.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

// A file that cannot be taken is kept aside rather than overwritten by the next save, which
// would unpair every device in it for good.
void set_aside(const std::filesystem::path& path, const std::string& why) {
  std::filesystem::path bad = path;
  // Appended to the full name: "devices.json" becomes "devices.json.bad". An earlier file of that
  // name is replaced.
  bad += ".bad";
  std::error_code failed;
  std::filesystem::rename(path, bad, failed);
  // Told as every file of the program's own that it cannot take: on the terminal, in the log
  // and in the window.
  if (failed) {
    kiln_os::tell_about(path, path.string() + " could not be read (" + why +
                                  ") nor set aside: " + failed.message());
  } else {
    kiln_os::tell_about(path, path.filename().string() + " could not be read (" + why +
                                  ") and is kept as " + bad.filename().string() +
                                  "; no device is paired.");
  }
}

}  // namespace

// Stored hashes are compared with fresh results of this function, so any change to the digest or
// its spelling would unpair every device.
std::string hash(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    std::fputs("the system's SHA-256 digest\n", stderr);
    std::abort();
  }
  return hex(digest, length);
}

std::vector<unsigned char> random(std::size_t count) {
  std::vector<unsigned char> bytes(count);
  // Ending the process is the only answer to a failure: the zeros already in the buffer would
  // otherwise pass for a token.
  if (count > 0 && RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) {
    std::fputs("the system's random number generator\n", stderr);
    std::abort();
  }
  return bytes;
}

std::string clean_name(std::string_view text) {
  std::string kept;
  std::size_t chars = 0;
  // Whole sequences are copied, so the limit never splits a character.
  for (std::size_t i = 0; i < text.size() && chars < kNameChars;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A sequence cut off by the end of the text is shortened to the bytes that are there.
    const std::size_t length = std::min(sequence_length(lead), text.size() - i);
    // The last case covers U+0080 to U+009F, encoded as 0xC2 0x80 to 0xC2 0x9F; the length test
    // guarantees the second byte exists.
    const bool control =
        lead <= 0x1F || lead == 0x7F ||
        (lead == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F);
    if (!control) {
      kept.append(text.substr(i, length));
      // Dropped control characters do not use up the limit, but spaces trimmed afterwards do.
      ++chars;
    }
    i += length;
  }
  std::string name(kiln_text::trim_ascii(kept));
  return name.empty() ? "?" : name;
}

std::int64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

Devices Devices::load(std::optional<std::filesystem::path> path, std::int64_t now) {
  Devices devices;
  if (path) {
    auto text = kiln_os::read_regular(*path, kMaxFileBytes);
    if (text) {
      if (auto list = parse(*text)) {
        devices.list_ = std::move(*list);
      } else {
        set_aside(*path, "not a list of devices");
      }
    } else if (!text.error().is(std::errc::no_such_file_or_directory)) {
      // A missing file is the normal first start and passes in silence; any other read failure
      // moves the file out of the way of the next save.
      set_aside(*path, text.error().message);
    }
  }
  devices.path_ = std::move(path);
  // Loading counts as a save, so the first write caused by mere use comes 601 seconds later at the
  // earliest.
  devices.last_save_ = now;
  return devices;
}

// The result is the only place the token appears in clear: the list and the file get its hash, so
// it cannot be shown again later.
Added Devices::add(std::string_view name, std::int64_t now) {
  std::string token = random_hex(32);
  std::string id = random_hex(4);
  // Drawn again until unused, because `remove` erases by identifier and would take both devices of
  // a shared one.
  while (std::ranges::any_of(list_, [&](const Device& d) { return d.id == id; }))
    id = random_hex(4);
  Device device{std::move(id), clean_name(name), now, now, hash(token)};
  list_.push_back(device);
  // A failed write does not undo the pairing, which then lasts as long as this list does.
  save(now);
  return Added{std::move(device), std::move(token)};
}

void Devices::remove(std::string_view id, std::int64_t now) {
  // An unknown identifier changes nothing and writes nothing.
  if (std::erase_if(list_, [&](const Device& d) { return d.id == id; }) > 0) save(now);
}

std::optional<Device> Devices::authenticate(std::string_view token, std::int64_t now) {
  const std::string presented = hash(token);
  Device* match = nullptr;
  // The whole list and every byte of a hash of equal length: a refusal takes as long for a
  // near miss as for a far one.
  for (auto& device : list_) {
    // The length test also guards the comparison, which reads as many bytes from both sides. There
    // is no early exit after a match.
    if (device.hash.size() == presented.size() &&
        CRYPTO_memcmp(device.hash.data(), presented.data(), presented.size()) == 0) {
      match = &device;
    }
  }
  if (!match) return std::nullopt;
  match->seen = now;
  // A copy, so the caller holds no pointer into a list that later calls may change.
  Device found = *match;
  // With the last save at 1000, a use at 1600 changes memory only and one at 1601 writes the file.
  if (now - last_save_ >= kSeenSaveEvery) save(now);
  return found;
}

void Devices::save(std::int64_t now) {
  // Set before the write and even when it fails, so a full disk does not bring a new attempt and a
  // new warning with each request.
  last_save_ = now;
  if (!path_) return;
  std::error_code ignored;
  // The error can be ignored: without the folder the write below fails and is logged.
  std::filesystem::create_directories(path_->parent_path(), ignored);
  if (auto written = kiln_atomic::private_write(*path_, encode(list_)); !written) {
    jvr_crash::logs::logger("jvr_remote")
        .warn("remote control: the paired devices could not be saved: {}", written.error().message);
  }
}

}  // namespace jvr_remote::devices
