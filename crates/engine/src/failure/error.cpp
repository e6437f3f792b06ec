/*
 * Turns failures from the disk and HTTP layers into one Error value, words it for the user and
 * sorts it for whoever decides what happens next. The from overloads pick the most specific kind
 * first and fall back to Io or Http, which share the original error through a pointer that may be
 * null. text() visits the stored kind with Sentence. transient, is_fatal and link_dead overlap for
 * no error: at most one of them is true, and for some kinds none is. A kind moved or added in one
 * of them has to be checked against the other two.
 */
#include "jvr_engine/failure/error.hpp"

#include <cerrno>

#include "jvr_engine/disk/human.hpp"
#include "jvr_engine/http/status.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::failure {

namespace {

// The flags are tested before the kind, so a connect attempt that timed out, with both flags set,
// reads as a timeout. The last cause is then added in brackets if it says something new.
std::string http_text(const http::ClientError& error) {
  std::string message;
  if (error.timeout) {
    message = "the server did not answer in time";
  } else if (error.connect) {
    message = "cannot connect to the server";
  } else if (error.kind == http::ErrorKind::Redirect) {
    message = "too many redirects";
  } else if (error.kind == http::ErrorKind::Body || error.kind == http::ErrorKind::Decode) {
    message = "the connection was lost while receiving data";
  } else {
    message = "network error";
  }
  if (error.causes.empty()) return message;
  // For example, a last cause of "Connection reset by peer (os error 104)" under the fallback
  // message gives "network error (Connection reset by peer)".
  const std::string detail = strip_os_error_code(error.causes.back().text());
  // A detail that quotes an address is noise next to the download's own address, and one that
  // says what the message says is said once.
  if (detail.empty() || detail.find("://") != std::string::npos ||
      message.find(detail) != std::string::npos) {
    return message;
  }
  return message + " (" + detail + ")";
}

// Visitor with one overload for each kind an Error can hold: std::visit does not compile if a kind
// has no overload that takes it, so a new kind needs its sentence here.
struct Sentence {
  std::string operator()(const Error::Http& e) const {
    // The pointer can be null, and then the sentence is the one http_text falls back to without a
    // detail.
    return e.error ? http_text(*e.error) : "network error";
  }
  std::string operator()(const Error::Status& e) const {
    return "server answered " + http::status_text(e.code);
  }
  std::string operator()(const Error::BotCheck&) const {
    return "the site's bot check refused the download";
  }
  std::string operator()(const Error::Throttled& e) const {
    return "server busy (" + http::status_text(e.code) + ")";
  }
  std::string operator()(const Error::BadRange& e) const {
    return "server sent an unexpected range: " + e.text;
  }
  std::string operator()(const Error::ShortBody&) const {
    return "connection closed before the segment was complete";
  }
  std::string operator()(const Error::FileChanged&) const {
    return "the file changed on the server";
  }
  std::string operator()(const Error::NoRanges&) const {
    return "the server does not support ranges";
  }
  std::string operator()(const Error::BadState& e) const { return "cannot resume: " + e.text; }
  std::string operator()(const Error::Io& e) const {
    // Running out of descriptors arrives as Io too, but it is no fault of the disk, so it gets its
    // own wording instead of the "disk: " prefix.
    if (e.error && (e.error->is(std::errc::too_many_files_open) ||
                    e.error->is(std::errc::too_many_files_open_in_system))) {
      return "too many open files: " + e.error->message;
    }
    return "disk: " + (e.error ? e.error->message : std::string());
  }
  std::string operator()(const Error::NoSpace& e) const {
    // With nothing kept in reserve the middle figure would only read as a zero, so it is left out.
    if (e.kept == 0) {
      return "not enough disk space: " + disk::human(e.needed) + " needed, " + disk::human(e.free) +
             " free";
    }
    return "not enough disk space: " + disk::human(e.needed) + " needed and " +
           disk::human(e.kept) + " kept free, " + disk::human(e.free) + " free";
  }
  std::string operator()(const Error::DiskFull&) const { return "the disk is full"; }
  std::string operator()(const Error::TooBigForDrive& e) const {
    return disk::human(e.size) + " is too big for this " + e.file_system +
           " drive (files up to 4 GB)";
  }
  std::string operator()(const Error::Cancelled&) const { return "cancelled"; }
  std::string operator()(const Error::Adapter& e) const { return e.error.text(); }
  std::string operator()(const Error::InUse& e) const {
    return "already being downloaded: " + e.path.string();
  }
  std::string operator()(const Error::DestinationUnavailable& e) const {
    if (e.is_file) return "the folder " + e.folder.string() + " is a file, not a folder";
    return "the folder " + e.folder.string() +
           " is not available (drive removed or network share offline?)";
  }
  std::string operator()(const Error::DriveGone&) const {
    return "the drive or network share is no longer available";
  }
  std::string operator()(const Error::PathTooLong& e) const {
    return "the path is too long for Windows: " + e.path.string();
  }
  std::string operator()(const Error::GotWebPage&) const {
    return "the site sent a web page instead of the file (a waiting page, a captcha or a "
           "sign-in): open the link in your browser, finish there, and the download comes back "
           "to JVR";
  }
  std::string operator()(const Error::RangesUnavailable&) const {
    return "the server did not send the requested part";
  }
  std::string operator()(const Error::LinkExpired&) const {
    return "the download link has expired (refresh the download address)";
  }
  std::string operator()(const Error::SlowConnection&) const {
    return "much slower than the other connections; reconnecting";
  }
  std::string operator()(const Error::ChecksumMismatch& e) const {
    return "the file's " + e.algo + " checksum doesn't match (the data is kept; redownload it)";
  }
  std::string operator()(const Error::FtpReply& e) const {
    return "the FTP server answered " + std::to_string(e.code) + " " + e.text;
  }
  std::string operator()(const Error::Net& e) const {
    // The kind's fixed sentence comes from the free text(NetKind) below; the cause follows in
    // brackets only when there is one.
    std::string sentence(text(e.kind));
    if (e.cause.empty()) return sentence;
    return sentence + " (" + e.cause + ")";
  }
  std::string operator()(const Error::Refused& e) const { return e.refusal.text(); }
  std::string operator()(const Error::NoCertificates&) const {
    return std::string(tls::kNoRootsText);
  }
  std::string operator()(const Error::Certificate& e) const {
    return std::string(tls::text(e.problem));
  }
  std::string operator()(const Error::BadAnswer& e) const { return e.text; }
};

// The errno of a system or generic error code; 0 for other categories.
int errno_of(const std::error_code& code) {
  // Only in these two categories is the value compared as an errno. A number from another category
  // could equal ENOSPC by chance, and 0 matches none of the constants tested by the callers.
  if (code.category() == std::system_category() || code.category() == std::generic_category()) {
    return code.value();
  }
  return 0;
}

// The drive, medium or network share under the file went away.
bool drive_gone(int err) {
  switch (err) {
    case ENOMEDIUM:  // removable drive without medium
    case ENODEV:     // device removed
    case ENXIO:      // device not connected
    case ESTALE:     // network share's file handle no longer valid
    case ENOTCONN:   // network or FUSE mount lost its server
    case ENOLINK:    // link to the remote machine severed
      return true;
    default:
      return false;
  }
}

// True when a service refused but named a wait after which to try again. transient returns this
// and link_dead its negation, so a Refused error is one or the other and never both.
bool service_retry(const Refusal& refusal) {
  const auto* service = refusal.get_if<Refusal::Service>();
  return service != nullptr && service->fault.retry_wait().has_value();
}

}  // namespace

std::string_view text(NetKind kind) {
  switch (kind) {
    case NetKind::Connect:
      return "cannot connect to the server";
    case NetKind::Timeout:
      return "the server did not answer in time";
    case NetKind::Lost:
      return "the connection was lost while receiving data";
    // Tls leaves the switch for the last return, which also gives a value outside the enumerators
    // a sentence. Without a default label, compilers can warn about an enumerator that is not
    // handled.
    case NetKind::Tls:
      break;
  }
  return "the secure connection failed";
}

// Compares what the pointers lead to, not just the pointers: two nulls or one shared object are
// equal at once, one null against an object is unequal, and two separate objects are compared by
// value.
bool Error::Http::operator==(const Http& other) const {
  if (error == other.error) return true;
  return error && other.error && *error == *other.error;
}

bool Error::Io::operator==(const Io& other) const {
  if (error == other.error) return true;
  return error && other.error && *error == *other.error;
}

Error Error::from(jvr_platform::IoError error) {
  // Read before the error is moved into the shared pointer below. DriveGone and DiskFull carry
  // nothing of the original, so its message survives only in Io.
  const int err = errno_of(error.code);
  if (drive_gone(err)) return DriveGone{};
  // A used-up quota (EDQUOT) counts as a full disk, even if the drive itself still has room.
  if (err == ENOSPC || err == EDQUOT) return DiskFull{};
  return Io{std::make_shared<const jvr_platform::IoError>(std::move(error))};
}

// The tests run from the most specific to the least, and the first match decides. What reaches the
// end becomes Http, the only result here that transient can accept; the others are all fatal.
Error Error::from(http::ClientError error) {
  // No descriptor for a socket is the process's shortfall, not the network's.
  for (const http::Cause& cause : error.causes) {
    // The whole chain of causes is searched before any flag is read. A connect failure caused by a
    // lack of descriptors thus becomes Io, which out_of_files recognises, and not an Http error
    // that transient would accept because of its connect flag.
    const auto* io = cause.get_if<http::Cause::Io>();
    if (io && io->kind == http::IoKind::OutOfFiles)
      return Io{std::make_shared<const jvr_platform::IoError>(jvr_platform::IoError::with(
          std::make_error_code(std::errc::too_many_files_open), io->text))};
  }
  if (error.no_roots) return NoCertificates{};
  if (error.certificate) return Certificate{*error.certificate};
  if (error.headers_too_large) return BadAnswer{"the server's answer headers are too large"};
  return Http{std::make_shared<const http::ClientError>(std::move(error))};
}

Error Error::from(disk::NoRoom error) {
  // The generic lambda wraps whichever alternative NoRoom holds, so each of them must be a kind
  // that Error can be built from.
  return std::visit([](auto room) { return Error(std::move(room)); }, std::move(error));
}

std::string Error::text() const {
  return std::visit(Sentence{}, value_);
}

// Whether the same request may succeed if simply repeated. A kind not named here is not transient.
bool Error::transient() const {
  if (const auto* http = get_if<Http>()) {
    if (!http->error) return false;
    const auto& e = *http->error;
    // Tested before the flags, because a refused TLS handshake may also be marked as a connect
    // failure and would otherwise be repeated.
    if (e.tls_refused) return false;
    // Decode and Redirect are left out, so without a timeout or connect flag they are not
    // transient, although http_text words Decode just like Body.
    return e.connect || e.timeout || e.kind == http::ErrorKind::Request ||
           e.kind == http::ErrorKind::Body;
  }
  if (const auto* status = get_if<Status>()) {
    // Only these three codes count for a Status: one holding 503 is not transient, while Throttled
    // is, whatever its code.
    return status->code == 500 || status->code == 502 || status->code == 504;
  }
  if (is<Throttled>() || is<ShortBody>()) return true;
  // Temporary FTP replies only. The list must share no code with the one in link_dead; a code in
  // neither, such as 500, is neither transient nor a dead link.
  if (const auto* ftp = get_if<FtpReply>()) {
    switch (ftp->code) {
      case 421:
      case 425:
      case 426:
      case 450:
      case 451:
        return true;
      default:
        return false;
    }
  }
  if (const auto* net = get_if<Net>()) return net->kind != NetKind::Tls;
  if (const auto* refused = get_if<Refused>()) return service_retry(refused->refusal);
  return false;
}

// Decided by kind alone, without looking at codes or flags. None of these kinds appears in
// transient or link_dead. Kinds such as SlowConnection and RangesUnavailable are in none of the
// three, so their handling rests with the caller.
bool Error::is_fatal() const {
  return is<FileChanged>() || is<NoRanges>() || is<BadState>() || is<Io>() || is<NoSpace>() ||
         is<DiskFull>() || is<TooBigForDrive>() || is<Cancelled>() || is<Adapter>() ||
         is<InUse>() || is<DestinationUnavailable>() || is<DriveGone>() || is<PathTooLong>() ||
         is<ChecksumMismatch>() || is<NoCertificates>() || is<Certificate>() || is<BadAnswer>();
}

// Covers both the process's own limit and the system's. Such an error is an Io and so is_fatal is
// true for it as well: a caller that wants to treat it differently has to ask this first.
bool Error::out_of_files() const {
  const auto* io = get_if<Io>();
  return io && io->error &&
         (io->error->is(std::errc::too_many_files_open) ||
          io->error->is(std::errc::too_many_files_open_in_system));
}

// Whether the address itself no longer gives the file, so that repeating the request is pointless.
bool Error::link_dead() const {
  if (is<GotWebPage>() || is<BotCheck>()) return true;
  if (const auto* status = get_if<Status>()) {
    switch (status->code) {
      case 401:
      case 403:
      case 404:
      case 410:
      case 416:
        return true;
      default:
        return false;
    }
  }
  if (const auto* ftp = get_if<FtpReply>()) {
    switch (ftp->code) {
      case 530:
      case 532:
      case 550:
      case 553:
        return true;
      default:
        return false;
    }
  }
  // A refusal that names no wait, or does not come from a service, counts as dead: only a stated
  // wait makes it worth repeating.
  if (const auto* refused = get_if<Refused>()) return !service_retry(refused->refusal);
  return false;
}

std::string strip_os_error_code(std::string_view text) {
  constexpr std::string_view kMarker = " (os error ";
  // Cuts only a marker whose bracket closes the text, and the last one if there are several: "No
  // route to host. (os error 113)" becomes "No route to host." here and loses its dot below.
  if (text.ends_with(')')) {
    const auto at = text.rfind(kMarker);
    if (at != std::string_view::npos) text = text.substr(0, at);
  }
  text = kiln_text::trim_ascii(text);
  // Runs after the trim, as a space behind the dot would hide it. Text of nothing but dots ends up
  // empty, which http_text checks for.
  while (text.ends_with('.'))
    text.remove_suffix(1);
  return std::string(text);
}

}  // namespace jvr_engine::failure
