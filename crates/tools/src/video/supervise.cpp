// The supervisor on a video job's thread: tries again where a second look at the page can
// help, and turns the last outcome into the job's final state.
#include <fstream>

#include <spdlog/spdlog.h>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_tools/pages.hpp"
#include "jvr_tools/servers.hpp"
#include "jvr_tools/video_attempt.hpp"
#include "jvr_tools/video_files.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::video {
namespace {

namespace fs = std::filesystem;

// Bounds the whole loop in supervise(): the fifth failed attempt is the last, whatever its cause.
constexpr int kLookupFailures = 5;

bool token_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.';
}

// Leaves a stopped job as it is, so a late error doesn't replace the user's stop.
void fail(Locked& progress, std::string message) {
  std::lock_guard hold(progress.lock);
  if (progress.value.state.is<State::Stopped>()) return;
  progress.value.speed = 0;
  progress.value.state.value = State::Failed{std::move(message)};
}

// The value after the first use of the option, or nothing if the option is missing or stands last.
std::optional<std::string> arg_after(const proc::Args& args, std::string_view name) {
  const auto at = std::ranges::find(args, name);
  if (at == args.end() || at + 1 == args.end()) return std::nullopt;
  return *(at + 1);
}

// The file under the name its content calls for, when the extension says otherwise.
fs::path named_for_content(const fs::path& file) {
  const std::string ext = kiln_text::ascii_lower(file.extension().string());
  // Other extensions are taken at their word, without reading the file.
  if (ext != ".mp4" && ext != ".m4a") return file;
  const auto head = kiln_os::read_head(file, 8192);
  if (!head) return file;
  const auto kind = content_ext(*head);
  if (!kind) return file;
  const std::string stem = file.stem().string();
  // For clip.mp4 holding a transport stream it tries clip.ts, then "clip (2).ts" and so on up to
  // 99. A name that exists, or can't be checked, is passed over. If no name is free or the rename
  // fails, the file keeps its old one.
  for (int n = 1; n < 100; ++n) {
    const std::string name =
        n == 1 ? stem + "." + *kind : stem + " (" + std::to_string(n) + ")." + *kind;
    const fs::path candidate = file.parent_path() / name;
    std::error_code ec;
    if (fs::exists(candidate, ec) || ec) continue;
    fs::rename(file, candidate, ec);
    return ec ? file : candidate;
  }
  return file;
}

// Finds the separately downloaded streams of a run that couldn't be joined. For the stem "Clip"
// and format 137 the prefix is "clip.f137.", so Clip.f137.mp4 matches when media_ext accepts
// "mp4". Both sides are lowered, and files that own_files lists are left out.
std::vector<fs::path> kept_parts(const proc::Args& args, const std::vector<std::string>& formats) {
  std::vector<fs::path> out;
  const auto at = template_of(args);
  if (!at) return out;
  const auto working = own_files(at->first, at->second, false);
  std::vector<std::string> prefixes;
  for (const auto& id : formats)
    prefixes.push_back(kiln_text::ascii_lower(at->second + ".f" + id + "."));
  std::error_code ec;
  for (fs::directory_iterator it(at->first, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = kiln_text::ascii_lower(it->path().filename().string());
    const bool kept = std::ranges::any_of(prefixes, [&](const std::string& p) {
      return name.starts_with(p) && media_ext(std::string_view(name).substr(p.size()));
    });
    if (kept && std::ranges::find(working, it->path()) == working.end()) out.push_back(it->path());
  }
  // Directory order is unspecified; sorting gives the same list each time.
  std::ranges::sort(out);
  return out;
}

}  // namespace

// Looks for hosts only if the text carries one of the connection errors, since a message can name
// a server for other reasons. A host named twice appears once.
std::set<std::string> unreachable_in(std::string_view text) {
  std::set<std::string> out;
  constexpr std::string_view kSigns[] = {"Failed to resolve",  "getaddrinfo",
                                         "Unable to connect",  "timed out",
                                         "Connection refused", "Max retries"};
  if (std::ranges::none_of(kSigns, [&](std::string_view s) { return text.find(s) != text.npos; }))
    return out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !token_char(text[i]))
      ++i;
    const std::size_t from = i;
    while (i < text.size() && token_char(text[i]))
      ++i;
    const std::string_view token = text.substr(from, i - from);
    // The ending alone would also take in general names of the service; the length and the "---"
    // narrow it to single video servers.
    if (token.size() > 15 && token.ends_with(kVideoServers) &&
        token.find("---") != std::string_view::npos)
      out.emplace(token);
  }
  return out;
}

// Turns an exact height into an upper bound with a general fallback: "bv*[height=1080]+ba" becomes
// "bv*[height<=?1080]+ba/bv*+ba/bv*". The question mark also admits formats of unknown height. The
// result no longer contains "[height=", so a second call on it gives nothing.
std::optional<std::string> relaxed(const proc::Args& args) {
  const auto selector = arg_after(args, "-f");
  if (!selector || selector->find("[height=") == std::string::npos) return std::nullopt;
  std::string out;
  std::string_view rest = *selector;
  while (true) {
    const auto at = rest.find("[height=");
    if (at == std::string_view::npos) break;
    out += rest.substr(0, at);
    out += "[height<=?";
    rest.remove_prefix(at + 8);
  }
  out += rest;
  return out + "/bv*+ba/bv*";
}

// Recognises raw AAC and MPEG transport streams by their first bytes; anything else gives nothing,
// and the caller keeps the name.
std::optional<std::string> content_ext(std::string_view bytes) {
  std::size_t at = 0;
  while (bytes.size() - at >= 10 && bytes.substr(at, 3) == "ID3") {
    std::size_t size = 0;
    // ID3 sizes use seven bits a byte: 00 00 02 01 is 2 * 128 + 1 = 257, and the 10-byte header
    // makes the tag 267 long. Bit 0x10 of the flags adds a 10-byte footer.
    for (std::size_t i = 0; i < 4; ++i)
      size = (size << 7) | (static_cast<unsigned char>(bytes[at + 6 + i]) & 0x7f);
    std::size_t tag = 10 + size;
    if ((static_cast<unsigned char>(bytes[at + 5]) & 0x10) != 0) tag += 10;
    at += tag;
    // The tag may reach past the bytes read. Leaving here also keeps the unsigned subtraction in
    // the loop's condition from wrapping.
    if (at >= bytes.size()) break;
  }
  // An ADTS header starts with twelve set bits and a layer of 00. The mask 0xf6 keeps the layer
  // bits, so F1 passes (F0) while an MP3's FB does not (F2).
  if (at < bytes.size() && bytes.size() - at > 6 && static_cast<unsigned char>(bytes[at]) == 0xff &&
      (static_cast<unsigned char>(bytes[at + 1]) & 0xf6) == 0xf0)
    return "aac";
  // Transport packets are 188 bytes long and each starts with 0x47, so three in a row are checked,
  // at 0, 188 and 376.
  if (at == 0 && bytes.size() >= 377 && bytes[0] == 0x47 && bytes[188] == 0x47 &&
      bytes[376] == 0x47)
    return "ts";
  return std::nullopt;
}

// The child is swapped out under the lock and killed after it is released, so nobody waits on the
// kill. With an empty slot it does nothing, so repeated calls are fine.
void end(Slot& process) {
  std::optional<proc::Spawned> taken;
  {
    std::lock_guard hold(process.lock);
    taken.swap(process.process);
  }
  if (taken) taken->kill();
}

// Each pass makes one attempt. Stopped, Done and FormatsFailed end the job at once; Failed either
// changes one thing for the next pass (servers, cookies, selector or a plain second look) or ends
// the loop. The flags live across passes so that no remedy repeats without end.
void supervise(JobInput& input, const AttemptFn& try_once) {
  Locked& progress = *input.progress;
  Slot& process = *input.process;
  proc::Args arguments = input.main;
  std::set<std::string> skipped;
  bool rerouting = true;
  bool without_cookies = false;
  bool used_cookies = false;
  bool relooked = false;
  std::optional<std::string> relaxed_selector;
  std::string last_error = "yt-dlp stopped";
  int lookup_failures = 0;
  std::optional<Preloaded> preloaded = std::move(input.preloaded);

  while (true) {
    // Skipped servers and the engine's input go in by pointer, so what a failed pass changes below
    // reaches the next attempt.
    AttemptInput once{input.program,    input.page, arguments, input.cookies,   input.expected,
                      input.subs_retry, &skipped,   rerouting, &input.by_engine};
    // The preloaded lookup serves the first attempt alone; a retry is meant to see the page anew.
    Attempted outcome = try_once(once, progress, process, std::exchange(preloaded, std::nullopt),
                                 without_cookies, used_cookies);
    // stop() has already written the state, so there is nothing to record.
    if (std::holds_alternative<Attempted::Stopped>(outcome.value)) return;

    if (auto* saved = std::get_if<Attempted::Done>(&outcome.value)) {
      end(process);
      if (without_cookies && proc::has_cookies(input.cookies)) {
        note(progress, "Downloaded without the browser's cookies");
        jvr_crash::logs::logger("jvr_tools")
            .info("A video was downloaded without the browser's cookies (#686)");
      }
      fs::path file = named_for_content(saved->path);
      // The notes so far named the file before its content gave it its own extension.
      if (file != saved->path) note(progress, "Saved as " + file.string() + " for what it holds");
      // A conversion counts only if the file has the requested extension and isn't empty. This
      // comes after the renaming above, so an m4a request that produced raw AAC is now .aac and
      // fails here.
      if (const auto wanted = arg_after(arguments, "--audio-format")) {
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        const bool converted =
            kiln_text::same_ascii(file.extension().string(), "." + *wanted) && !ec && size > 0;
        if (!converted) {
          fail(progress,
               "the " + *wanted + " file was not saved as it should be (" + file.string() + ")");
          return;
        }
        if (const auto at = template_of(arguments)) {
          for (const auto& left : own_files(at->first, at->second, false))
            fs::remove(left, ec);
        }
      }
      if (relaxed_selector && saved->formats)
        note(progress, "Downloaded " + *saved->formats + " instead");
      std::error_code ec;
      const auto size = fs::file_size(file, ec);
      const auto subtitles = side_files(file);
      // Called without the progress lock and before Done is published, for the video and those of
      // its side files that are regular files.
      if (input.on_file) {
        for (const fs::path& f : [&] {
               std::vector<fs::path> all{file};
               all.insert(all.end(), subtitles.begin(), subtitles.end());
               return all;
             }()) {
          std::error_code kind;
          if (fs::is_regular_file(f, kind)) input.on_file(f);
        }
      }
      std::lock_guard hold(progress.lock);
      if (progress.value.state.is<State::Stopped>()) return;
      progress.value.speed = 0;
      progress.value.files = subtitles;
      progress.value.sub_problems = std::move(saved->sub_problems);
      if (!ec) {
        // The metered count covers the streams as downloaded, which can differ from the finished
        // file; both numbers are set to its real size.
        progress.value.total = size;
        progress.value.done = size;
      }
      progress.value.state.value = State::Done{file};
      return;
    }

    // No retry here: the job fails, and the streams already on disk are listed in unjoined so that
    // they can be found.
    if (auto* broken = std::get_if<Attempted::FormatsFailed>(&outcome.value)) {
      end(process);
      auto parts = kept_parts(arguments, broken->formats);
      std::lock_guard hold(progress.lock);
      if (progress.value.state.is<State::Stopped>()) return;
      progress.value.speed = 0;
      progress.value.finishing.value = Finishing::Idle{};
      progress.value.unjoined = std::move(parts);
      progress.value.state.value = State::Failed{std::move(broken->message)};
      return;
    }

    const auto& failed = std::get<Attempted::Failed>(outcome.value);
    end(process);
    ++lookup_failures;
    const std::string& message = failed.message;
    last_error = message;
    bool again = false;
    // Only servers not yet skipped justify another try for this reason; a message naming just
    // known ones falls through to the later cases.
    std::vector<std::string> fresh;
    for (const auto& host : unreachable_in(message))
      if (!skipped.contains(host)) fresh.push_back(host);
    const bool unavailable = servers::format_unavailable(message);
    auto look_again = [&] {
      note(progress, message + "; looking the page up again");
      relooked = true;
      again = true;
    };
    // The order matters: a specific cause is tried before the general ones, and a format missing
    // after rerouting gets one second look at the page before the quality is lowered.
    if (failed.final) {
      // Ended by its bounds: nothing a second look changes.
    } else if (!fresh.empty() && rerouting) {
      for (const auto& host : fresh)
        note(progress,
             "The server " + host + " couldn't be reached; looking the page up again without it");
      skipped.insert(fresh.begin(), fresh.end());
      again = true;
    } else if (used_cookies && youtube::refused_signed_in(message)) {
      // Stays set for the attempts that follow, so the cookies aren't tried again once refused.
      without_cookies = true;
      note(progress, message +
                         "; YouTube refused the video with the browser's cookies: looking it up "
                         "again without them, as a private window would");
      jvr_crash::logs::logger("jvr_tools")
          .info(
              "YouTube refused a video's streams with the browser's cookies ({}); trying without "
              "them",
              message);
      again = true;
    } else if (unavailable && failed.rerouted && !relooked) {
      look_again();
    } else if (const auto lower =
                   unavailable && !relaxed_selector ? relaxed(arguments) : std::nullopt) {
      note(progress,
           "The chosen quality isn't offered by the servers this computer can reach; "
           "downloading the nearest quality below it");
      // Every list the attempt chooses formats by takes it: the download's and the engine's.
      arguments = with_selector(arguments, *lower);
      if (input.by_engine) input.by_engine->args = with_selector(input.by_engine->args, *lower);
      relaxed_selector = *lower;
      again = true;
    } else if (unavailable) {
      // Lowering the quality has been tried or wasn't possible. The last resort is to give up
      // rerouting, which also closes the skipped-servers case above.
      if (failed.rerouted) {
        if (rerouting) {
          note(progress,
               "No video the servers this computer can reach serve is left; trying the page's "
               "own servers");
          rerouting = false;
          again = true;
        } else if (!relooked) {
          look_again();
        }
      }
    } else if (failed.rerouted && !relooked) {
      look_again();
    }
    if (!again || lookup_failures >= kLookupFailures) break;
  }
  // Reached when no remedy is left or the attempts are used up; the job reports the latest
  // failure's message.
  end(process);
  fail(progress, last_error);
}

}  // namespace jvr_tools::video
