// The byte counter of a yt-dlp run, fed by its "JVRP" lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "jvr_tools/video_run.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::video {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The whole field must be a number: "12.5" parses, while "NA", "12.5MiB" and an empty field give
// nothing. "nan" and "inf" do parse, and bytes() deals with them.
std::optional<double> number(std::string_view field) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size() || field.empty())
    return std::nullopt;
  return value;
}

// Converting a double outside the target's range is undefined, so the ends are handled first: -1
// and NaN give 0, and 2^64 or more gives kMax. 3.9 becomes 3.
std::uint64_t bytes(double value) {
  if (std::isnan(value) || value < 0) return 0;
  if (value >= 18446744073709551616.0) return kMax;
  return static_cast<std::uint64_t>(value);
}

std::uint64_t rounded(double value) {
  return bytes(std::round(value));
}

enum class Kind : std::uint8_t { Other, Part, Whole };

bool followed_by_end_or_space(std::string_view text, std::string_view start) {
  return text.starts_with(start) && (text.size() == start.size() || text[start.size()] == ' ');
}

// With "137+140 (1080p)" announced, 137 and 140 are each a Part, "137+140" is the Whole and 251 is
// Other. The end-or-space test keeps 13 from matching 137. A single announced format such as "22"
// counts as a Part.
Kind classify(const std::optional<std::string_view>& f,
              const std::optional<std::string>& announced) {
  if (!f || f->empty() || *f == "NA" || !announced) return Kind::Other;
  std::string_view rest = *announced;
  while (true) {
    const auto plus = rest.find('+');
    if (followed_by_end_or_space(rest.substr(0, plus), *f)) return Kind::Part;
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (followed_by_end_or_space(*announced, *f)) return Kind::Whole;
  return Kind::Other;
}

}  // namespace

void Meter::line(std::string_view payload, Progress& progress) {
  std::vector<std::string_view> fields;
  // Only four spaces split the payload: bytes so far, exact size, estimated size and speed. The
  // fifth field is the format and keeps any spaces of its own.
  while (fields.size() < 4) {
    const auto space = payload.find(' ');
    if (space == std::string_view::npos) break;
    fields.push_back(payload.substr(0, space));
    payload.remove_prefix(space + 1);
  }
  fields.push_back(payload);
  std::optional<double> n[4];
  for (std::size_t i = 0; i < 4 && i < fields.size(); ++i)
    n[i] = number(fields[i]);

  std::uint64_t d = n[0] ? bytes(*n[0]) : 0;
  std::optional<std::uint64_t> s;
  if (n[1]) {
    s = bytes(*n[1]);
  } else if (fields.size() >= 3 && n[2]) {
    s = bytes(*n[2]);
  }
  // An estimate the download has already reached is no use as a size; the total is then derived
  // from the last ratio.
  const bool by_estimate = !n[1] && fields.size() >= 3 && n[2] && *s <= d;
  std::optional<std::string_view> f;
  if (fields.size() == 5) f = kiln_text::trim_unicode(fields[4]);

  const Kind kind = classify(f, announced);
  // Banks the file just ended at the larger of its size and its count. With an expected size the
  // ratio covers the whole job and is kept; otherwise it restarts.
  auto next_file = [&] {
    finished += std::max(size, downloaded);
    size = 0;
    downloaded = 0;
    if (!expected) ratio = 0;
  };
  if (kind != Kind::Other) {
    if (current_format && *f == *current_format) {
      d = std::max(d, downloaded);
    } else {
      // Lines whose format was "NA" leave fresh set, so what they counted is dropped here, not
      // banked as a finished file.
      if (fresh) {
        finished = size = downloaded = 0;
        ratio = 0;
      } else if (current_format || downloaded != 0) {
        next_file();
      }
      if (kind == Kind::Whole) whole = true;
      if (kind == Kind::Part) ++parts;
      current_format = std::string(*f);
      fresh = false;
    }
  } else {
    // Without a known format, a falling count is the sign of a new file: 5000 followed by 100
    // banks the 5000.
    if (d < downloaded) next_file();
    if (!(f && *f == "NA")) fresh = false;
  }
  downloaded = d;
  if (s) size = *s;
  const std::uint64_t done = finished + d;
  progress.done = done;
  progress.speed = fields.size() >= 4 && n[3] ? *n[3] : 0;

  if (!expected && size == 0) {
    progress.total.reset();
    return;
  }
  if (by_estimate) {
    if (ratio > 0) {
      // Keeps the shown fraction where it was: 600 done at ratio 0.5 gives a total of 1200. The
      // done + 1 matters for small counts, where 3 / 0.999 rounds back to 3.
      progress.total = std::max(rounded(static_cast<double>(done) / ratio), done + 1);
    } else {
      progress.total.reset();
    }
    return;
  }
  std::uint64_t est = finished + std::max(size, d);
  bool raise = true;
  if (kind != Kind::Other) {
    if (whole) {
      raise = size == 0;
    } else {
      const auto pluses = announced ? std::ranges::count(*announced, '+') : 0;
      // Once the last announced part has a size, the sum is known and the expected size no longer
      // raises it: "137+140" has one plus, so that is from the second part on.
      raise = !(announced && size != 0 && parts >= static_cast<std::uint64_t>(pluses) + 1);
    }
  }
  if (raise && expected) est = std::max(est, *expected);
  if (est == 0) {
    progress.total.reset();
    return;
  }
  const double q = std::min(static_cast<double>(done) / static_cast<double>(est), 0.999);
  // The fraction doesn't fall within a ratio's life. At ratio 0.5 with 600 done, an estimate of
  // 2000 would show 30%, so the total becomes 1200 and the bar holds at 50%. The cap of 0.999
  // keeps it short of full while the run lasts.
  if (q >= ratio) {
    ratio = q;
    progress.total = est;
  } else {
    progress.total = std::max(rounded(static_cast<double>(done) / ratio), std::min(est, done + 1));
  }
}

// Only the first word is the format choice; a plus in the description after it doesn't count.
bool several_streams(std::string_view chosen) {
  const auto word = chosen.substr(0, chosen.find_first_of(" \t"));
  return word.find('+') != std::string_view::npos;
}

// yt-dlp writes a merge to a temporary name beside the target: clip.mp4 is built as clip.temp.mp4.
std::filesystem::path merge_output(const std::filesystem::path& payload) {
  const auto stem = payload.stem();
  const auto ext = payload.extension();
  if (!stem.empty() && !ext.empty())
    return payload.parent_path() / (stem.string() + ".temp" + ext.string());
  return std::filesystem::path(payload.string() + ".temp");
}

// Call with the progress lock held. Idle means no merge is being followed, so a late tick of the
// watcher changes nothing. With 1000 bytes done, a 400-byte output gives 0.4, and a smaller size
// later leaves it there.
void merge_step(Progress& progress, std::uint64_t size) {
  if (std::holds_alternative<Finishing::Idle>(progress.finishing.value) || progress.done == 0)
    return;
  double fraction = std::min(static_cast<double>(size) / static_cast<double>(progress.done), 0.99);
  if (const auto* had = std::get_if<Finishing::Fraction>(&progress.finishing.value))
    fraction = std::max(fraction, had->value);
  progress.finishing.value = Finishing::Fraction{fraction};
}

}  // namespace jvr_tools::video
