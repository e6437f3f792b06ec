// A debrid service's answer: the first line is its status and, after a space, its Retry-After
// value; the rest is the body, read by each service's reader of every answer the program asks
// for (Real-Debrid, AllDebrid, Premiumize, Mega-Debrid, TorBox) and by what uses their records.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_answers.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/check.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/premiumize.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/signin_answers.hpp"
#include "jvr_debrid/torbox.hpp"
#include "jvr_debrid/torbox_items.hpp"
#include "jvr_debrid/torrent_answers.hpp"
#include "jvr_fuzz/input.hpp"
#include "torrents/replies.hpp"
#include "unlock/unlock.hpp"

namespace {

namespace debrid = jvr_debrid;
using debrid::Received;

// Turns one input into a `Received` and runs it through the readers of five services, whichever
// service the body resembles. Within a service the same body is tried as many record types,
// because nothing in the input says which one it is. Where a read succeeds, its links, file names,
// paths and states go on to the helpers that take them; where it fails, that step is skipped.
// Results are thrown away, so what counts is that the code gets through every input without
// crashing.
Received received_of(std::string_view head, std::string_view body) {
  Received got;
  got.body = std::string(body);
  const auto space = head.find(' ');
  const std::string_view status = head.substr(0, space);
  // "404 12" gives status 404 and passes "12" on as the retry value. A status that is empty, has
  // trailing characters ("200x") or doesn't fit 16 bits ("70000") becomes 200, so an input without
  // a proper status line still reaches the readers as a successful answer.
  std::uint16_t n = 200;
  const auto [end, error] = std::from_chars(status.data(), status.data() + status.size(), n);
  got.status = error == std::errc() && end == status.data() + status.size() ? n : 200;
  if (space != std::string_view::npos)
    got.retry_after = debrid::retry_seconds(head.substr(space + 1));
  return got;
}

void use_link(std::string_view link) {
  (void)debrid::unlocking::direct(link);
  (void)debrid::unlocking::last_segment(link);
}

void real_debrid(const Received& got) {
  namespace rd = debrid::realdebrid;
  // The reads below share this function for turning an answer into an error. It is also called
  // directly, so it runs on every input whatever the reads make of the status.
  const auto fault = &rd::fault;
  (void)rd::fault(got.status, got.body, got.retry_after);
  (void)debrid::read_json<rd::Token>(got, fault);
  (void)debrid::read_json<rd::DeviceCode>(got, fault);
  (void)debrid::read_json<rd::DeviceCredentials>(got, fault);
  (void)debrid::read_json<rd::User>(got, fault);
  (void)debrid::read_json<std::vector<std::string>>(got, fault);
  (void)debrid::read_json<debrid::torrents::replies::Added>(got, fault);
  // The download link is optional, but the file name is checked either way.
  if (auto u = debrid::read_json<rd::Unrestricted>(got, fault)) {
    if (u->download) use_link(*u->download);
    (void)debrid::unlocking::usable_name(u->filename);
  }
  if (auto info = debrid::read_json<debrid::torrents::RdInfo>(got, fault)) {
    (void)debrid::torrents::rd_status(*info);
    // The path is first made relative, with a flag saying whether the torrent holds a single file,
    // and only that result goes to `safe_path`.
    for (const auto& file : info->files) {
      (void)debrid::torrents::safe_path(
          debrid::torrents::relative_of(file.path, info->filename, info->files.size() == 1));
    }
  }
}

void all_debrid(const Received& got) {
  namespace ad = debrid::alldebrid;
  namespace replies = debrid::torrents::replies;
  // The unnamed pointer parameter exists only for its type: passing a null pointer cast to `T*`
  // lets the compiler deduce T, and the pointer is never read. The calls stay shorter than naming
  // the lambda's template argument explicitly.
  const auto read = [&got]<class T>(T*) {
    return ad::read<T>(got.status, got.body, got.retry_after);
  };
  (void)read(static_cast<ad::Domains*>(nullptr));
  (void)read(static_cast<ad::Pin*>(nullptr));
  (void)read(static_cast<ad::PinCheck*>(nullptr));
  (void)read(static_cast<debrid::checked::UserData*>(nullptr));
  (void)read(static_cast<replies::Uploaded*>(nullptr));
  (void)read(static_cast<debrid::answer::Value*>(nullptr));
  if (auto unlock = read(static_cast<ad::Unlock*>(nullptr))) {
    use_link(unlock->link);
    (void)debrid::unlocking::usable_name(unlock->filename);
  }
  // The read can succeed while the record still has no link, so both are tested before the
  // dereference.
  if (auto delayed = read(static_cast<ad::Delayed*>(nullptr)); delayed && delayed->link) {
    use_link(*delayed->link);
  }
  if (auto status = read(static_cast<replies::Magnets*>(nullptr))) {
    for (const auto& magnet : status->magnets.magnets)
      (void)debrid::torrents::ad_status(magnet);
  }
  if (auto files = read(static_cast<replies::Files*>(nullptr))) {
    for (const auto& of : files->magnets) {
      // A fresh list for each magnet keeps the files of one from being checked again with the
      // next.
      std::vector<debrid::torrents::RemoteFile> out;
      debrid::torrents::ad_flatten(of.files, "", out);
      for (const auto& file : out)
        (void)debrid::torrents::safe_path(file.path);
    }
  }
}

void premiumize(const Received& got) {
  namespace pm = debrid::premiumize;
  namespace replies = debrid::torrents::replies;
  // T is deduced from a typed null pointer, as in `all_debrid`.
  const auto read = [&got]<class T>(T*) {
    return pm::read<T>(got.status, got.body, got.retry_after);
  };
  if (auto services = read(static_cast<pm::Services*>(nullptr))) (void)pm::domains_of(*services);
  if (auto direct = read(static_cast<pm::DirectDl*>(nullptr))) {
    // Each entry carries both a link and a path, and the two take separate routes: the link to the
    // link helpers, the path to `safe_path`.
    for (const auto& entry : direct->content) {
      use_link(entry.link);
      (void)debrid::torrents::safe_path(entry.path);
    }
  }
  (void)read(static_cast<debrid::checked::PremiumizeAccount*>(nullptr));
  (void)read(static_cast<replies::Created*>(nullptr));
  (void)read(static_cast<replies::PmItem*>(nullptr));
  (void)read(static_cast<replies::PmFolder*>(nullptr));
  if (auto list = read(static_cast<replies::PmList*>(nullptr))) {
    for (const auto& transfer : list->transfers)
      (void)debrid::torrents::pm_working(transfer);
  }
}

void mega_debrid(const Received& got) {
  namespace md = debrid::megadebrid;
  const auto read = [&got]<class T>(T*) {
    return md::read<T>(got.status, got.body, got.retry_after);
  };
  (void)read(static_cast<md::Connected*>(nullptr));
  (void)read(static_cast<md::Hosters*>(nullptr));
  (void)read(static_cast<debrid::answer::Value*>(nullptr));
  // The link goes through `cleaned_link` before the link helpers see it, unlike those of the other
  // services here.
  if (auto link = read(static_cast<md::Link*>(nullptr))) {
    use_link(md::cleaned_link(link->debridLink));
  }
}

void torbox(const Received& got) {
  namespace tb = debrid::torbox;
  // The sign-in reads the envelope's error code whatever the status.
  (void)debrid::answer::read_body<tb::Envelope>(got.body);
  // Reading takes two stages here: the envelope is opened once, and its data is then decoded as
  // one record type after another. Without data there is nothing for the later steps to decode,
  // hence the early return.
  auto data = tb::read(got.status, got.body, got.retry_after);
  if (!data) return;
  (void)tb::data<std::vector<tb::Hoster>>(*data);
  (void)tb::data<tb::DeviceCode>(*data);
  (void)tb::data<tb::DeviceToken>(*data);
  (void)tb::data<debrid::checked::TorBoxUser>(*data);
  (void)tb::created_id(*data, tb::Kind::WebDownload);
  (void)tb::created_id(*data, tb::Kind::Torrent);
  (void)tb::link_of(*data);
  // An item gives a state and a list of files, whose names are checked as paths.
  if (auto item = tb::item_of(*data)) {
    (void)tb::state(*item);
    for (const auto& file : item->files)
      (void)debrid::torrents::safe_path(file.name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [head, body] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  // A longer body is refused unread, as a service that isn't answering.
  if (body.size() > debrid::kMaxBody) return 0;
  // The answer is built once and passed by const reference, so each service starts from the same
  // status, body and retry value, and the order of the calls doesn't matter.
  const Received got = received_of(head, body);
  real_debrid(got);
  all_debrid(got);
  premiumize(got);
  mega_debrid(got);
  torbox(got);
  return 0;
}
