// One look-up: yt-dlp on this thread, the HLS master reader on the runtime for 5 s; the first
// usable menu takes the slot.
#include "videolookup/run.hpp"

#include <future>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/manifest/read.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"

namespace skerrydownloadmanager::videolookup {
namespace {

constexpr auto kReaderLimit = std::chrono::seconds(5);

// Settles the slot of a thread that ends without a result, so that nobody waits for it.
class Ended {
 public:
  explicit Ended(const Job& job) : job_(job) {}
  Ended(const Ended&) = delete;
  Ended& operator=(const Ended&) = delete;
  ~Ended() {
    {
      auto hold = lock(job_.found);
      if (job_.found->found.looking()) {
        const jvr_tools::proc::ProcError stopped(
            jvr_tools::proc::ProcError::Failed{"yt-dlp", "it stopped without saying why"});
        job_.found->found = Found{Found::Failed{stopped.message()}};
      }
    }
    job_.info.fail();
    job_.running->fetch_sub(1);
  }

 private:
  const Job& job_;
};

// What the reader task reads; it lives until the task ends.
struct Reading {
  std::string address;
  jvr_tools::proc::FromBrowser context;
  jvr_engine::download::Options options;
  SharedFound found;
  bool ffmpeg = false;
  std::promise<void> done;
};

// A reader that throws ends as one that found nothing (its handler says it is done).
asio::awaitable<void> settle(std::shared_ptr<Reading> reading) {
  auto video = co_await jvr_engine::rt::with_timeout(
      jvr_tools::manifest::read(reading->address, reading->context, reading->options),
      kReaderLimit);
  if (video && *video) {
    auto hold = lock(reading->found);
    if (reading->found->found.looking()) {
      reading->found->found =
          Found::of(jvr_tools::resolve::Looked(std::move(**video)), reading->ffmpeg);
    }
  }
  reading->done.set_value();
}

void size_direct(jvr_engine::rt::Runtime& runtime, const Job& job, jvr_tools::resolve::Kept& kept) {
  auto* video = std::get_if<jvr_tools::resolve::Video>(&kept.looked);
  if (video == nullptr || !video->direct || !video->address) return;
  const bool sizeless = std::ranges::none_of(
      video->formats, [](const jvr_tools::resolve::Format& f) { return f.size.has_value(); });
  if (!sizeless) return;
  // The stream is asked for its size, never the page that holds it.
  if (const auto size = videodlg::direct_size(runtime, *video->address, job.context)) {
    for (auto& format : video->formats) {
      format.size = size;
      format.approx = false;
    }
  }
}

}  // namespace

void run(Job job) {
  // Settles the slot however the look-up ends; what it throws goes on to its thread's handler.
  const Ended ended(job);
  auto reading = std::make_shared<Reading>();
  reading->address = job.address;
  reading->context = job.context;
  reading->options = settings::own_net();
  reading->found = job.found;
  reading->ffmpeg = job.tools.ffmpeg;
  std::future<void> reader = reading->done.get_future();
  if (job.tools.runtime) {
    auto failed = [reading](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      reading->done.set_value();
    };
    kiln_tasks::spawn(asio::make_strand(job.tools.runtime->context()), "hls reader",
                      settle(reading), std::move(failed));
  } else {
    reading->done.set_value();
  }

  auto kept = jvr_tools::resolve::look_up_kept(job.tools.ytdlp, job.address, job.context);
  if (kept && job.tools.runtime) size_direct(*job.tools.runtime, job, *kept);
  if (kept && std::holds_alternative<jvr_tools::resolve::Video>(kept->looked)) {
    job.info.fill(std::move(kept->json), kept->info.without_cookies);
  } else {
    job.info.fail();
  }
  // The reader ends within its limit; a runtime that stopped never runs it at all.
  if (!kept) reader.wait_for(kReaderLimit + std::chrono::seconds(1));

  jvr_tools::proc::Result<jvr_tools::resolve::Looked> looked =
      kept ? jvr_tools::proc::Result<jvr_tools::resolve::Looked>(std::move(kept->looked))
           : std::unexpected(kept.error());
  auto hold = lock(job.found);
  if (job.found->found.looking()) job.found->found = Found::of(looked, job.tools.ffmpeg);
}

}  // namespace skerrydownloadmanager::videolookup
