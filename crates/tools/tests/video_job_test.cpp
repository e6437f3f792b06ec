// Video jobs on their own threads, driven by a scripted yt-dlp that answers each run from a
// plan: the supervisor's rules in the notes and the final state, the checks of the saved file
// and stopping; and the supervisor over scripted attempts for the rules of rerouted look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/video.hpp"
#include "jvr_tools/video_attempt.hpp"

namespace jvr_tools::video {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// yt-dlp as a script: each run but "--help" takes the next line of `plan`. "json" prints the
// information, "info <members>" the information with those members too, "save <ext> [bytes]"
// writes the "-o" file with that extension and says so, "err <text>" fails with the text, "wait"
// waits until killed. A saving run notes the information file's mode and path.
// clang-format off
constexpr std::string_view kScript = R"sh(#!/bin/sh
d=$(dirname "$0")
case " $* " in *" --help "*) exit 0;; esac
printf '%s\n' "$*" >> "$d/argv.log"
n=$(cat "$d/count" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$d/count"
step=$(sed -n "${n}p" "$d/plan")
case "$step" in
  json) echo '{"id":"x","title":"x","ext":"mp4","url":"http://127.0.0.1:1/x.mp4"}';;
  info*) printf '{"id":"x","title":"x","ext":"mp4","url":"http://127.0.0.1:1/x.mp4",%s}\n' "${step#info }";;
  save*) out=""; info=""; prev=""
    for a in "$@"; do [ "$prev" = "-o" ] && out="$a"; [ "$prev" = "--load-info-json" ] && info="$a"; prev="$a"; done
    stat -c %a "$info" > "$d/mode"; printf '%s' "$info" > "$d/info"
    set -- $step
    file=$(printf '%s' "$out" | sed "s/%(ext)s/$2/")
    if [ -n "$3" ]; then printf "$3" > "$file"; else printf 'data' > "$file"; fi
    echo "JVRQ 18 640x360"; echo "JVRP 4 4 NA 10 18"; echo "JVRF $file";;
  err*) echo "ERROR: ${step#err }" >&2; exit 1;;
  wait) echo $$ > "$d/pid"; echo "JVRQ 18 640x360"; echo "JVRP 1 100 NA 10 18"; exec sleep 300;;
  *) echo "ERROR: no step $n" >&2; exit 1;;
esac
)sh";
// clang-format on

struct Scripted {
  // `dir` has to be declared first: members are initialised in this order, and the next two are
  // built from it.
  jvr_test::TempDir dir;
  fs::path program = dir / "yt-dlp";
  fs::path out = dir / "out";

  explicit Scripted(const std::vector<std::string>& plan) {
    jvr_test::write_file(program, std::string(kScript));
    // The job runs this file as a program, so it needs the execute permission.
    fs::permissions(program, fs::perms::owner_all);
    std::string text;
    // The script picks its step by line number, so run n gets the n-th entry of the plan.
    for (const auto& step : plan)
      text += step + "\n";
    jvr_test::write_file(dir / "plan", text);
    fs::create_directories(out);
  }
  std::vector<std::string> runs() const {
    std::vector<std::string> lines;
    // The script writes the log on its first run other than "--help", so no log means no such run.
    if (!fs::exists(dir / "argv.log")) return lines;
    std::string text = jvr_test::read_file(dir / "argv.log");
    for (std::size_t at = 0; at < text.size();) {
      const auto end = text.find('\n', at);
      // If the last line had no newline, `end` would be `npos`; the length is then too large and
      // `substr` cuts it at the end of the text.
      lines.push_back(text.substr(at, end - at));
      at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
  }
  // The default page is not on YouTube, which keeps the YouTube rules out of the tests that don't
  // name another. The stem is "clip", so a saved file is `out` / "clip" plus its extension.
  proc::Result<VideoJob> start(std::string_view selector = "b[height=720]",
                               std::string_view page = "https://example.com/watch") const {
    return VideoJob::start_with(program, page, selector, out, "clip", std::nullopt, std::nullopt,
                                std::nullopt, proc::FromBrowser{}, Subs{}, std::nullopt,
                                std::nullopt);
  }
};

// The job's progress once it has ended.
Progress ended(const VideoJob& job) {
  // The limit is far longer than a scripted run takes; it keeps a job that hangs from blocking the
  // tests for good.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (std::chrono::steady_clock::now() < deadline) {
    Progress p = job.progress();
    if (!p.state.is<State::Running>()) return p;
    std::this_thread::sleep_for(20ms);
  }
  // Past the limit this is still `Running`, so the caller's check of the end state fails and shows
  // it.
  return job.progress();
}

// Keeps the texts in order and drops what is stored beside them, so a test can compare the whole
// list.
std::vector<std::string> texts(const Progress& p) {
  std::vector<std::string> out;
  for (const auto& [at, text] : p.notes)
    out.push_back(text);
  return out;
}

// For tests that care about one note and not about the others around it.
bool noted(const Progress& p, std::string_view text) {
  const auto all = texts(p);
  return std::ranges::find(all, text) != all.end();
}

TEST(VideoJobRules, UnreachableServersAreSkippedUntilFiveLookUpsFailed) {
  // One failure names two servers, the second one first. Both are left out at once, so a single
  // new look-up follows, and the notes come in sorted order.
  const std::string two =
      "Unable to connect to rr2---sn-a.googlevideo.com, rr1---sn-a.googlevideo.com";
  Scripted yt({"err " + two, "json", "save mp4"});
  auto job = yt.start();
  ASSERT_TRUE(job) << job.error().message();
  const Progress p = ended(*job);
  EXPECT_EQ(p.state, (State{State::Done{yt.out / "clip.mp4"}})) << debug_form(p.state);
  EXPECT_EQ(texts(p), (std::vector<std::string>{
                          "The server rr1---sn-a.googlevideo.com couldn't be reached; looking the "
                          "page up again without it",
                          "The server rr2---sn-a.googlevideo.com couldn't be reached; looking the "
                          "page up again without it"}));
  // The script reports "JVRP 4 4", the bytes done and the total.
  EXPECT_EQ(p.total, 4u);
  EXPECT_EQ(p.done, 4u);
  // The information holds the page's signed addresses: private to this user, and gone after.
  EXPECT_EQ(jvr_test::read_file(yt.dir / "mode"), "600\n");
  // The script wrote the path without a newline, so the text can be used as a path as it is.
  EXPECT_FALSE(fs::exists(jvr_test::read_file(yt.dir / "info")));

  // Each of the six failures names another server, so every one gives the supervisor something new
  // to leave out. It still stops at the fifth, whose message becomes the final state, and the
  // sixth step is never run.
  std::vector<std::string> plan;
  for (int i = 1; i <= 6; ++i)
    plan.push_back("err Unable to connect to rr" + std::to_string(i) + "---sn-a.googlevideo.com");
  Scripted five(plan);
  auto failing = five.start();
  ASSERT_TRUE(failing);
  EXPECT_EQ(
      ended(*failing).state,
      (State{State::Failed{"yt-dlp failed: Unable to connect to rr5---sn-a.googlevideo.com"}}));
  EXPECT_EQ(five.runs().size(), 5u);
}

TEST(VideoJobRules, YouTubeRefusingTheCookiesIsTriedAgainWithoutThem) {
  // The cookies are shared by the whole process, so they are taken back once the job has ended;
  // otherwise later tests would run with them.
  proc::share_browser_cookies(proc::BrowserCookies{"firefox", std::nullopt});
  // Look-up with cookies, refused download, look-up without cookies, saved download: four runs in
  // all.
  Scripted yt({"json", "err Sign in to confirm you're not a bot", "json", "save mp4"});
  auto job = yt.start("b", "https://www.youtube.com/watch?v=abc");
  ASSERT_TRUE(job);
  const Progress p = ended(*job);
  proc::share_browser_cookies(std::nullopt);
  EXPECT_TRUE(p.state.is<State::Done>()) << debug_form(p.state);
  EXPECT_TRUE(noted(p, "Cookies read from firefox on this computer (Options → Sites Logins)"));
  EXPECT_TRUE(noted(p,
                    "yt-dlp failed: Sign in to confirm you're not a bot; YouTube refused the "
                    "video with the browser's cookies: looking it up again without them, as a "
                    "private window would"));
  EXPECT_TRUE(noted(p, "Downloaded without the browser's cookies"));
  const auto runs = yt.runs();
  // The runs are indexed from 0: run 0 reads the browser's cookies, while runs 2 and 3, the second
  // look-up and its download, must both be told not to. Leaving it out of either would send the
  // refused cookies again.
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_NE(runs[0].find("--cookies-from-browser firefox"), std::string::npos) << runs[0];
  EXPECT_NE(runs[2].find("--no-cookies-from-browser"), std::string::npos) << runs[2];
  EXPECT_NE(runs[3].find("--no-cookies-from-browser"), std::string::npos) << runs[3];
}

TEST(VideoJobRules, AnUnavailableQualityIsRelaxedOnceThenGivenUp) {
  // A changed selector is not tried on the old information: the page is looked up again before the
  // second download.
  Scripted yt({"json", "err Requested format is not available", "json", "save mp4"});
  auto job = yt.start("bv*[height=720]+ba");
  ASSERT_TRUE(job);
  const Progress p = ended(*job);
  EXPECT_TRUE(p.state.is<State::Done>()) << debug_form(p.state);
  EXPECT_EQ(texts(p), (std::vector<std::string>{
                          "The chosen quality isn't offered by the servers this computer can "
                          "reach; downloading the nearest quality below it",
                          "Downloaded 18 640x360 instead"}));
  // "bv*[height=720]+ba" turns into "bv*[height<=?720]+ba" with the fallbacks "/bv*+ba/bv*" behind
  // it. The space at the end of the searched text makes sure that nothing more follows.
  EXPECT_NE(yt.runs()[3].find("-f bv*[height<=?720]+ba/bv*+ba/bv* "), std::string::npos)
      << yt.runs()[3];

  // The plan would let a third download succeed. Ending after four runs therefore shows that the
  // supervisor gave up, not that the script ran out of steps.
  Scripted again({"json", "err Requested format is not available", "json",
                  "err Requested format is not available", "json", "save mp4"});
  auto twice = again.start("bv*[height=720]+ba");
  ASSERT_TRUE(twice);
  EXPECT_EQ(ended(*twice).state,
            (State{State::Failed{"yt-dlp failed: Requested format is not available"}}));
  EXPECT_EQ(again.runs().size(), 4u) << "a second unavailable quality is not relaxed again";
}

TEST(VideoJobRules, AFailureNoRuleMatchesEndsAtOnce) {
  // The two steps after the error would save the video, so a failure after one run proves that
  // nothing was retried.
  Scripted yt({"err Unsupported URL: https://example.com/watch", "json", "save mp4"});
  auto job = yt.start();
  ASSERT_TRUE(job);
  const Progress p = ended(*job);
  EXPECT_EQ(p.state,
            (State{State::Failed{"yt-dlp failed: Unsupported URL: https://example.com/watch"}}));
  EXPECT_TRUE(p.notes.empty());
  EXPECT_EQ(yt.runs().size(), 1u);
}

TEST(VideoJobChecks, TheSavedFileIsCheckedAndNamedForItsContent) {
  // The selector asks for mp3 and the script saves an "m4a", so the job fails although yt-dlp
  // reported success. The message names the file that was found.
  Scripted mp3({"json", "save m4a"});
  auto job = mp3.start("mp3:192");
  ASSERT_TRUE(job);
  EXPECT_EQ(ended(*job).state, (State{State::Failed{"the mp3 file was not saved as it should be (" +
                                                    (mp3.out / "clip.m4a").string() + ")"}}));

  // The raw string keeps the octal escapes for the script's `printf`, which turns them into an
  // ADTS header and one more byte. The file is called "m4a" but holds bare AAC.
  Scripted adts({"json", R"(save m4a \377\361\120\200\001\077\374\000)"});
  auto sound = adts.start("b");
  ASSERT_TRUE(sound);
  EXPECT_EQ(ended(*sound).state, (State{State::Done{adts.out / "clip.aac"}}));
  // The file is renamed to fit its content, not copied, so the old name must be gone.
  EXPECT_FALSE(fs::exists(adts.out / "clip.m4a"));
}

// A video the site marks as live, or still to come, is refused before yt-dlp downloads any of
// it: it would save what is there now and call that the whole.
TEST(VideoJobChecks, AStreamMarkedLiveIsRefusedBeforeAnyDownload) {
  const std::string live =
      "the stream is live, still being recorded: only the part listed so far could be saved, so "
      "it is not downloaded; try again once it has ended";
  struct Case {
    const char* members;
    bool refused;
  };
  // Either member is enough to refuse the video, and an upcoming one counts like a live one.
  // "was_live" has ended, so the whole is there to be saved.
  const Case cases[] = {
      {R"("is_live":true)", true},
      {R"("live_status":"is_live")", true},
      {R"("live_status":"is_upcoming")", true},
      {R"("is_live":false,"live_status":"was_live")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    // Each plan includes a download that would succeed, so for the refused cases only the refusal
    // can keep the file from being saved.
    Scripted yt({std::string("info ") + c.members, "save mp4"});
    auto job = yt.start("b");
    ASSERT_TRUE(job);
    const Progress p = ended(*job);
    if (c.refused) {
      EXPECT_EQ(p.state, (State{State::Failed{live}}));
      EXPECT_EQ(yt.runs().size(), 1u) << "only the look-up ran";
    } else {
      EXPECT_EQ(p.state, (State{State::Done{yt.out / "clip.mp4"}})) << debug_form(p.state);
    }
  }
}

TEST(VideoJobChecks, StartRefusesWhatCannotRun) {
  Scripted yt({"json", "save mp4"});
  // A line break in the page's address is refused as a bad argument.
  auto bad = yt.start("b", "https://example.com/\nx");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), proc::ProcError(proc::ProcError::BadArgument{}));
  // A stem of 230 characters would still fit the usual limit of 255 bytes for a name, but it is
  // refused all the same, before any download can fail on it.
  auto tall = VideoJob::start_with(yt.program, "https://example.com/", "b", yt.out,
                                   std::string(230, 's'), std::nullopt, std::nullopt, std::nullopt,
                                   proc::FromBrowser{}, Subs{}, std::nullopt, std::nullopt);
  ASSERT_FALSE(tall);
  EXPECT_TRUE(std::holds_alternative<proc::ProcError::PathTooLong>(tall.error().kind()));
  // Both refusals come from the start itself, so the script has logged no run.
  EXPECT_TRUE(yt.runs().empty());
}

TEST(VideoJobChecks, AStopKillsTheRunAndStaysStopped) {
  // The look-up succeeds, and the download then reports 1 of 100 bytes and sleeps, which gives the
  // stop something to interrupt.
  Scripted yt({"json", "wait"});
  auto job = yt.start();
  ASSERT_TRUE(job);
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  // Waiting for the first byte makes sure that the download is running; an earlier stop could hit
  // the look-up instead.
  while (job->progress().done == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  EXPECT_EQ(job->progress().done, 1u);
  EXPECT_EQ(job->progress().total, 100u);
  job->stop();
  EXPECT_TRUE(ended(*job).state.is<State::Stopped>());
  // The helper is killed and reaped, not left to finish its sleep.
  const std::string pid = jvr_test::read_file(yt.dir / "pid");
  // The script writes its own process number and then becomes `sleep` through `exec`, so the
  // number is that of the sleeping process. A killed process keeps its /proc entry until its
  // parent waits for it, so the entry going away proves both steps. The number is cut at the
  // newline `echo` adds.
  const auto gone = std::chrono::steady_clock::now() + 120s;
  while (fs::exists("/proc/" + pid.substr(0, pid.find('\n'))) &&
         std::chrono::steady_clock::now() < gone)
    std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(fs::exists("/proc/" + pid.substr(0, pid.find('\n'))));
}

// The relaxed quality replaces the selector in every list an attempt chooses formats by: the
// download's own and the engine's, which chooses the streams it fetches itself.
TEST(VideoSupervisorRules, TheRelaxedQualityReachesEveryListAnAttemptChoosesBy) {
  JobInput input;
  input.main = {"-f", "b[height=720]", "-o", "/v/clip.%(ext)s"};
  // The engine has its own copy of the arguments, so a selector replaced in `main` alone would
  // leave it choosing streams by the old height.
  input.by_engine =
      ByEngine{streams::Engine{}, {"-f", "b[height=720]", "-o", "/v/clip.%(ext)s"}, nullptr};
  input.progress = std::make_shared<Locked>();
  input.process = std::make_shared<Slot>();
  std::vector<std::pair<std::string, std::string>> seen;
  supervise(
      input, [&](const AttemptInput& once, Locked&, Slot&, std::optional<Preloaded>, bool&, bool&) {
        // Index 1 is the value after "-f" in both lists, so each attempt records the pair of
        // selectors it was given.
        seen.emplace_back(once.download[1], (*once.by_engine)->args[1]);
        // The first attempt fails with the message that makes the supervisor relax the quality,
        // and the second one ends the job.
        if (seen.size() == 1)
          return Attempted{Attempted::Failed{"yt-dlp failed: Requested format is not available"}};
        return Attempted{Attempted::Done{"/v/clip.mp4", {}, "0 unknown"}};
      });
  // The height turns into a limit and the two general choices follow, as for a selector with
  // separate sound.
  const std::string relaxed_one = "b[height<=?720]/bv*+ba/bv*";
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"b[height=720]", "b[height=720]"}, {relaxed_one, relaxed_one}}));
  // The last note takes its text from the third value of `Done`, the quality the attempt reported.
  EXPECT_EQ(
      texts(input.progress->value),
      (std::vector<std::string>{"The chosen quality isn't offered by the servers this "
                                "computer can reach; downloading the nearest quality below it",
                                "Downloaded 0 unknown instead"}));
}

// The supervisor over attempts that report rerouted look-ups.
TEST(VideoSupervisorRules, RuleTable) {
  using Outcome = Attempted;
  // The flag after the message marks a failure that came after a rerouted look-up, which gives the
  // supervisor more to try than the message alone.
  const Outcome unavailable_rerouted{Attempted::Failed{"Requested format is not available", true}};
  const Outcome other_rerouted{Attempted::Failed{"HTTP Error 404", true}};
  const Outcome saved{Attempted::Done{"/v/clip.mp4", {}, "18 640x360"}};
  struct Case {
    const char* name;
    std::vector<Outcome> outcomes;
    std::vector<std::string> notes;
    std::string failed;  // empty: saved
  };
  // The second case climbs the whole ladder: the first failure brings a new look-up, the second a
  // try with the page's own servers, and the third is final. Any other message gets one new
  // look-up. In the last case the message also contains "Requested format is not available", but
  // the second flag says the look-up was ended by its bounds, so the `saved` behind it must stay
  // unused.
  const std::vector<Case> cases = {
      {"a stale look-up is looked up once more",
       {unavailable_rerouted, saved},
       {"Requested format is not available; looking the page up again"},
       ""},
      {"no rerouted format left: the page's own servers",
       {unavailable_rerouted, unavailable_rerouted, unavailable_rerouted},
       {"Requested format is not available; looking the page up again",
        "No video the servers this computer can reach serve is left; trying the page's own "
        "servers"},
       "Requested format is not available"},
      {"another failure after rerouting is looked up again once",
       {other_rerouted, other_rerouted},
       {"HTTP Error 404; looking the page up again"},
       "HTTP Error 404"},
      {"a look-up its bounds ended is not made again",
       {Outcome{Attempted::Failed{"yt-dlp was stopped: it used more than 2048 MB: Requested "
                                  "format is not available",
                                  true, true}},
        saved},
       {},
       "yt-dlp was stopped: it used more than 2048 MB: Requested format is not available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobInput input;
    // This selector has no height to relax, so the notes come from the rules for rerouted look-ups
    // alone.
    input.main = {"-f", "b", "-o", "/v/clip.%(ext)s"};
    input.progress = std::make_shared<Locked>();
    input.process = std::make_shared<Slot>();
    std::size_t next = 0;
    std::vector<bool> rerouting;
    supervise(input, [&](const AttemptInput& once, Locked&, Slot&, std::optional<Preloaded>, bool&,
                         bool&) {
      rerouting.push_back(once.rerouting);
      // An attempt beyond the scripted ones is answered with `Stopped`, which ends the job and
      // avoids reading past the end of the outcomes.
      return next < c.outcomes.size() ? c.outcomes[next++] : Outcome{Attempted::Stopped{}};
    });
    const Progress& p = input.progress->value;
    EXPECT_EQ(texts(p), c.notes);
    if (c.failed.empty()) {
      // A saved case must have used up its outcomes: the last of them is the `Done`.
      EXPECT_EQ(next, c.outcomes.size());
    } else {
      EXPECT_EQ(p.state, (State{State::Failed{c.failed}})) << debug_form(p.state);
    }
  }
}

}  // namespace
}  // namespace jvr_tools::video
