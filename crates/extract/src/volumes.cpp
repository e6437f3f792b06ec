/*
 * Recognises the file names of multi-volume archives and splits them into a base, a volume number
 * and a naming style. The matchers run in a fixed order and the first hit wins; set_name then
 * builds on that key to give the name of the whole set. Only the name is looked at, never the
 * file.
 */
#include "jvr_extract/volume_names.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"

namespace jvr_extract::volumes {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The run of ASCII digits that ends text, as a number; none when there is no digit or the run
// is too long to mean a volume.
std::optional<std::uint32_t> trailing_number(std::string_view digits) {
  // Nine digits give at most 999999999, which fits 32 bits, so the sum below can't overflow.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// "film.part02.rar" gives base "film" and number 2. Without digits, or with more than nine, there
// is no key here, and volume_key goes on to take the name as a first old-style volume.
std::optional<VolumeKey> part_volume(std::string_view name) {
  if (!kiln_text::ends_with_ascii(name, ".rar")) return std::nullopt;
  std::string_view head = name.substr(0, name.size() - 4);
  std::size_t digits = 0;
  while (digits < head.size() && is_digit(head[head.size() - 1 - digits]))
    ++digits;
  if (digits == 0) return std::nullopt;
  std::string_view before = head.substr(0, head.size() - digits);
  if (!kiln_text::ends_with_ascii(before, ".part")) return std::nullopt;
  auto number = trailing_number(head.substr(head.size() - digits));
  if (!number) return std::nullopt;
  return VolumeKey{std::string(before.substr(0, before.size() - 5)), *number, Naming::Part};
}

// The .rar file is volume 1 and the numbered ones follow it, hence the 2 added below: ".r00" is
// volume 2 and ".r99" is volume 101.
std::optional<VolumeKey> old_rar_volume(std::string_view name) {
  if (kiln_text::ends_with_ascii(name, ".rar")) {
    return VolumeKey{std::string(name.substr(0, name.size() - 4)), 1, Naming::OldRar};
  }
  if (name.size() < 4) return std::nullopt;
  std::string_view tail = name.substr(name.size() - 4);
  if (tail[0] != '.' || kiln_text::ascii_lower(tail[1]) != 'r' || !is_digit(tail[2]) ||
      !is_digit(tail[3])) {
    return std::nullopt;
  }
  const auto number = static_cast<std::uint32_t>((tail[2] - '0') * 10 + (tail[3] - '0') + 2);
  return VolumeKey{std::string(name.substr(0, name.size() - 4)), number, Naming::OldRar};
}

std::optional<VolumeKey> numbered_volume(std::string_view name) {
  if (name.size() < 4) return std::nullopt;
  std::string_view digits = name.substr(name.size() - 3);
  if (name[name.size() - 4] != '.' || !std::ranges::all_of(digits, is_digit)) return std::nullopt;
  std::string_view head = name.substr(0, name.size() - 4);
  for (std::string_view kind : {std::string_view(".7z"), std::string_view(".zip")}) {
    if (kiln_text::ends_with_ascii(head, kind)) {
      // The dereference holds because the three characters were already found to be digits.
      // "a.7z.001" gives base "a" and number 1.
      return VolumeKey{std::string(head.substr(0, head.size() - kind.size())),
                       *trailing_number(digits), Naming::Numbered};
    }
  }
  return std::nullopt;
}

// Takes "z" and two or three digits: "a.z01" is volume 1, while "a.z00" is refused. "a.zip" has
// the right length too, but "ip" is no number, so it gets no key.
std::optional<VolumeKey> info_zip_volume(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 2 >= name.size()) return std::nullopt;
  const std::string_view tail = name.substr(dot + 1);
  if (kiln_text::ascii_lower(tail[0]) != 'z' || tail.size() < 3 || tail.size() > 4) {
    return std::nullopt;
  }
  const auto number = trailing_number(tail.substr(1));
  if (!number || *number == 0) return std::nullopt;
  return VolumeKey{std::string(name.substr(0, dot)), *number, Naming::InfoZip};
}

}  // namespace

std::optional<VolumeKey> volume_key(std::string_view name) {
  // A part volume also ends in .rar, so it is asked first.
  if (auto key = part_volume(name)) return key;
  if (auto key = old_rar_volume(name)) return key;
  if (auto key = numbered_volume(name)) return key;
  return info_zip_volume(name);
}

std::optional<std::string> set_name(std::string_view name) {
  const auto key = volume_key(name);
  if (!key) return std::nullopt;
  switch (key->naming) {
    case Naming::Part:
    case Naming::OldRar:
      return key->base + ".rar";
    case Naming::Numbered:
      // The base has lost its .7z or .zip, so the result is cut from the name itself: "a.7z.001"
      // gives "a.7z".
      return std::string(name.substr(0, name.size() - 4));
    case Naming::InfoZip:
      return key->base + ".zip";
  }
  return std::nullopt;
}

}  // namespace jvr_extract::volumes
