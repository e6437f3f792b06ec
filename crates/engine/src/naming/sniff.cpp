/*
 * Tells a file extension from the first bytes of the content by comparing known signatures. Sizes
 * are checked before bytes are read, so a short beginning gives a coarser answer or none. The MPEG
 * audio test comes last, as it rests on a few header bits only.
 */
#include "jvr_engine/naming/sniff.hpp"

namespace jvr_engine::naming {
namespace {

std::optional<std::string> mpeg_audio(std::string_view b) {
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() < 3 || at(0) != 0xFF) return std::nullopt;
  // The mask keeps the sync and layer bits; ADTS has layer 0, so 0xF1 and 0xF9 both pass.
  if ((at(1) & 0xF6) == 0xF0) return "aac";
  // FF FB 90 passes: Layer III, no reserved version, and a valid bitrate and sample rate index.
  if (at(1) >= 0xE0 && (at(1) & 0x06) == 0x02 && (at(1) & 0x18) != 0x08 && at(2) < 0xF0 &&
      (at(2) & 0x0C) != 0x0C) {
    return "mp3";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> sniff(std::string_view b) {
  if (b.size() < 3) return std::nullopt;
  if (b.size() == 3) {
    if (b == "ID3") return "mp3";
    return mpeg_audio(b);
  }
  if (b.size() >= 8 && b.substr(4, 4) == "ftyp") {
    if (b.size() < 12) return "mp4";
    std::string_view brand = b.substr(8, 4);
    if (brand == "M4A " || brand == "M4B ") return "m4a";
    if (brand == "qt  ") return "mov";
    if (brand.starts_with("3g")) return "3gp";
    return "mp4";
  }
  std::string_view magic = b.substr(0, 4);
  if (magic == "\x1A\x45\xDF\xA3") {
    // Both formats begin with the same EBML magic; the document type soon after it tells them
    // apart.
    return b.find("webm") != std::string_view::npos ? "webm" : "mkv";
  }
  if (magic == "OggS") return "ogg";
  if (magic == "fLaC") return "flac";
  if (magic.starts_with("ID3")) return "mp3";
  if (b.size() >= 12 && magic == "RIFF") {
    std::string_view form = b.substr(8, 4);
    if (form == "WAVE") return "wav";
    if (form == "AVI ") return "avi";
  }
  if (magic == std::string_view("FLV\x01", 4)) return "flv";
  return mpeg_audio(b);
}

std::optional<std::string> sniff(std::span<const std::uint8_t> first_bytes) {
  return sniff(
      std::string_view(reinterpret_cast<const char*>(first_bytes.data()), first_bytes.size()));
}

}  // namespace jvr_engine::naming
