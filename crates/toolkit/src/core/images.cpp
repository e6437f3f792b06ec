#include "jvr_toolkit/images.hpp"

#include "kiln_tasks/thread.hpp"

namespace tk {

Images::Images(Context& ctx)
    : ctx_(ctx), textures_(ctx.texture_queue()), repaint_(ctx.repaint_handle()) {
  // A loader that throws, or none, leaves its images to the other; the owner's log is told.
  for (int i = 0; i < 2; ++i) {
    threads_.push_back(kiln_tasks::start_thread("image loader", ctx.fault_log(),
                                                [this](std::stop_token stop) { work(stop); }));
  }
}

Images::~Images() {
  for (auto& t : threads_)
    t.request_stop();
  wake_.notify_all();
  threads_.clear();
}

void Images::include_bytes(std::string uri, std::vector<std::uint8_t> bytes) {
  ctx_.check_thread();
  bytes_.insert_or_assign(std::move(uri),
                          std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)));
}

ImageState Images::load(std::string_view uri, std::optional<ImageSize> size) {
  ctx_.check_thread();
  std::unique_lock lock(mutex_);
  EntryKey key{std::string(uri), size};
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    Entry e;
    e.key = size ? Id::of("image", uri, size->width, size->height) : Id::of("image", uri);
    auto bytes = bytes_.find(uri);
    if (bytes == bytes_.end()) {
      e.failure = "no bytes were handed in for " + std::string(uri);
      entries_.emplace(key, std::move(e));
      return image::Failed{"no bytes were handed in for " + std::string(uri)};
    }
    jobs_.push_back({std::string(uri), size, e.key, bytes->second});
    entries_.emplace(std::move(key), std::move(e));
    lock.unlock();
    wake_.notify_one();
    return image::Pending{};
  }
  const Entry& e = it->second;
  if (e.failure) return image::Failed{*e.failure};
  if (!e.decoded) return image::Pending{};
  // Decoded but not yet uploaded: the upload comes at the start of the next pass.
  if (auto texture = ctx_.texture(e.key)) return image::Ready{*texture, e.size};
  return image::Pending{};
}

void Images::forget(std::string_view uri) {
  ctx_.check_thread();
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const auto& e) { return e.first.first == uri; });
  std::erase_if(jobs_, [&](const Job& j) { return j.uri == uri; });
}

void Images::work(std::stop_token stop) {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return !jobs_.empty(); })) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    auto decoded = decode_image(*job.bytes, job.size);
    ImageSize got;
    if (decoded) got = {decoded->width, decoded->height};
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find({job.uri, job.size});
      if (it == entries_.end() || it->second.key != job.key) continue;  // forgotten meanwhile
      if (decoded) {
        it->second.decoded = true;
        it->second.size = got;
      } else {
        it->second.failure = decoded.error();
      }
    }
    if (decoded)
      textures_->upload(job.key, std::move(*decoded));
    else
      repaint_.request();
  }
}

}  // namespace tk
