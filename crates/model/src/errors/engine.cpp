// Sentences of the transfer engine's errors, of the HTTP client and of network adapters.
#include <variant>

#include "errors_common.hpp"
#include "jvr_engine/http/status.hpp"
#include "jvr_engine/naming/limits.hpp"
#include "overload.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::errors {
namespace {

using E = jvr_engine::download::Error;
using jvr_engine::failure::Refusal;
using jvr_engine::tls::CertProblem;

// Has no default case, so a compiler with switch warnings on can point out a new kind. Tls leaves
// the switch and shares the last sentence with any value outside the enum, which keeps every path
// returning text.
std::string net_problem(jvr_engine::download::NetKind kind) {
  switch (kind) {
    case jvr_engine::download::NetKind::Connect:
      return tr("cannot connect to the server");
    case jvr_engine::download::NetKind::Timeout:
      return tr("the server did not answer in time");
    case jvr_engine::download::NetKind::Lost:
      return tr("the connection was lost while receiving data");
    case jvr_engine::download::NetKind::Tls:
      break;
  }
  return tr("the secure connection failed");
}

// The sentences separate what the user can act on, such as a wrong computer clock, from what only
// the site can mend. Other leaves the switch for the general refusal at the end, as would a value
// outside the enum.
std::string certificate(CertProblem problem) {
  switch (problem) {
    case CertProblem::Expired:
      return tr(
          "the site's security certificate has expired, so JVR can't be sure it's the real site "
          "(your browser warns about it too)");
    case CertProblem::NotYetValid:
      return tr(
          "the site's security certificate isn't valid yet: check this computer's date and time");
    case CertProblem::Untrusted:
      return tr(
          "the site's security certificate isn't trusted (it's self-signed or from an unknown "
          "issuer), so JVR can't be sure it's the real site (your browser warns about it too)");
    case CertProblem::WrongName:
      return tr(
          "the site's security certificate is for another site name, so JVR can't be sure it's "
          "the real site (your browser warns about it too)");
    case CertProblem::Revoked:
      return tr("the site's security certificate was revoked by its issuer, so JVR won't trust it");
    case CertProblem::NotForWebsites:
      return tr(
          "the site's security certificate isn't made for websites, so JVR can't be sure it's "
          "the real site");
    case CertProblem::Other:
      break;
  }
  return tr("the site's security certificate was refused, so JVR can't be sure it's the real site");
}

// Gives the sentence for a service that declined to hand over the file. Text that came with the
// refusal, such as the message or site, goes in as a placeholder value, because the source
// sentence is what gets translated and must stay constant. Service faults are passed on to
// service(), which words them.
std::string refusal(const Refusal& r) {
  return std::visit(
      Overload{
          [](const Refusal::Drive& d) {
            return fill(
                "Google Drive won't give this file now: {message} (signing in to Google in your "
                "browser often helps; otherwise, try again later)",
                {{"message", ltr(d.message)}});
          },
          [](const Refusal::SignIn&) {
            return tr(
                "this Google Drive file needs you to sign in: sign in to Google in your browser, "
                "then download it from there");
          },
          [](const Refusal::NoAccess&) {
            return tr(
                "your Google account has no access to this file, or its owner turned off "
                "downloading");
          },
          [](const Refusal::Folder&) { return tr("this is a Google Drive folder, not a file"); },
          [](const Refusal::NeedsBrowser& n) {
            return fill(
                "this {site} link is a web page, not the file: open it in your browser and "
                "download from there",
                {{"site", ltr(n.site)}});
          },
          [](const Refusal::Service& s) { return service(s.service, s.fault); },
      },
      r.value());
}

std::string path_too_long(const std::filesystem::path& path) {
  const std::string shown = ltr(path.string());
  // The flag is read on each call and decides what is measured. When set, the sentence speaks of
  // the file name and 255 characters; otherwise of the whole path and 259, where a shorter folder
  // helps too. The limits are written here as text, not read from the engine, so they have to be
  // kept in step with it by hand.
  if (jvr_engine::naming::LONG_PATHS.load()) {
    return fill(
        "the file name is too long: at most {limit} characters with the files saved while it "
        "downloads. Choose a shorter name ({path})",
        {{"limit", ltr("255")}, {"path", shown}});
  }
  return fill(
      "the path is too long for Windows: at most {limit} characters with the files saved while "
      "it downloads. Choose a shorter file name or folder ({path})",
      {{"limit", ltr("259")}, {"path", shown}});
}

}  // namespace

std::string os_text(std::string_view text) {
  return jvr_engine::download::strip_os_error_code(text);
}

// Digs out the most specific text of a client error. It starts at the last entry of causes and
// follows nested Io causes down: for an Io wrapping an Io that wraps a plain cause, the plain
// cause's text is used. http() adds the result in brackets, so none simply means no brackets.
std::optional<std::string> innermost_cause(const jvr_engine::http::ClientError& error) {
  if (error.causes.empty()) return std::nullopt;
  const jvr_engine::http::Cause* cause = &error.causes.back();
  while (const auto* io = cause->get_if<jvr_engine::http::Cause::Io>()) {
    // An Io cause with nothing inside is itself the innermost, so its own text is used and the
    // null pointer is never followed.
    if (!io->inner) break;
    // The pointer moves through causes owned by the error and nothing is copied, so the error must
    // stay alive and unchanged until the text has been taken.
    cause = io->inner.get();
  }
  std::string text = os_text(cause->text());
  // A cause that quotes an address is noise next to the download's own address.
  if (text.empty() || text.find("://") != std::string::npos) return std::nullopt;
  return text;
}

std::string http(const jvr_engine::http::ClientError& error) {
  std::string problem;
  // The order of the tests matters, since the flags and the kind are separate fields. An error
  // marked both timeout and connect is told as a timeout, and the kind is looked at only when
  // neither flag is set. Body and Decode share a sentence, as both mean the answer did not arrive
  // whole.
  if (error.timeout) {
    problem = tr("the server did not answer in time");
  } else if (error.connect) {
    problem = tr("cannot connect to the server");
  } else if (error.kind == jvr_engine::http::ErrorKind::Body ||
             error.kind == jvr_engine::http::ErrorKind::Decode) {
    problem = tr("the connection was lost while receiving data");
  } else if (error.kind == jvr_engine::http::ErrorKind::Redirect) {
    problem = tr("too many redirects");
  } else {
    problem = tr("network error");
  }
  const auto cause = innermost_cause(error);
  // With a cause of "connection refused", a connect error reads "cannot connect to the server
  // (connection refused)"; without one the sentence stands alone. The cause is added after
  // translation, so it appears in whatever language it came in.
  return cause ? problem + " (" + *cause + ")" : problem;
}

// There is one lambda for each kind of adapter error and no catch-all, so a kind added to the
// variant fails to compile here until it has a sentence. describe() comes here for its Adapter
// errors.
std::string adapter(const jvr_engine::net::NetError& error) {
  using N = jvr_engine::net::NetError;
  return std::visit(
      Overload{
          [](const N::Down& d) {
            return fill("the network adapter {adapter} is not connected", {{"adapter", d.label}});
          },
          [](const N::Family& f) {
            return fill(
                "{ip} can't be reached through {adapter}: it has no address of that kind (IPv4 "
                "or IPv6)",
                {{"ip", f.ip.to_string()}, {"adapter", f.label}});
          },
          [](const N::Unbound& u) {
            return fill(
                "a server on this computer sent the download elsewhere, which would not go "
                "through {adapter}",
                {{"adapter", u.label}});
          },
          [](const N::NotSupported& n) {
            return fill("{what} can't go through a chosen network adapter ({adapter}) yet",
                        {{"what", ltr(n.what)}, {"adapter", n.label}});
          },
      },
      error.value());
}

// The entry point for the engine's errors: picks the sentence by the variant's alternative and
// hands nested errors to http(), adapter(), refusal(), certificate() and net_problem(). There is
// no catch-all, so a new alternative must get its sentence before this compiles. Most branches
// return a fixed translated sentence or fill placeholders with the error's own figures and text.
std::string describe(const E& error) {
  return std::visit(
      Overload{
          [](const E::Http& e) { return e.error ? http(*e.error) : tr("network error"); },
          [](const E::Status& e) {
            return fill("the server answered {status}",
                        {{"status", ltr(jvr_engine::http::status_text(e.code))}});
          },
          [](const E::BotCheck&) {
            return tr("this site lets only browsers through; Alt+click the link");
          },
          [](const E::Throttled& e) {
            return fill("the server is busy ({status}); try again later",
                        {{"status", ltr(jvr_engine::http::status_text(e.code))}});
          },
          [](const E::BadRange& e) {
            return fill("the server sent an unexpected part of the file ({detail})",
                        {{"detail", ltr(e.text)}});
          },
          [](const E::ShortBody&) {
            return tr("the connection closed before the part was complete");
          },
          [](const E::FileChanged&) { return tr("the file changed on the server"); },
          [](const E::NoRanges&) {
            return tr("the server can't send parts of the file, so it can't be resumed");
          },
          [](const E::BadState& e) {
            return fill("cannot resume: {detail}", {{"detail", ltr(e.text)}});
          },
          [&error](const E::Io& e) {
            // Asked of the whole error, which is why this lambda captures it. It comes before the
            // general disk sentence because running out of file handles says nothing about the
            // disk, and resuming later can work.
            if (error.out_of_files()) {
              return tr("too many files are open at once; resume it when fewer downloads run");
            }
            // The inner error may be null; the placeholder is then filled with empty text rather
            // than read through the pointer.
            return fill("disk error: {error}",
                        {{"error", e.error ? os_text(e.error->message) : std::string()}});
          },
          [](const E::NoSpace& e) {
            // With nothing kept free, needed and free explain the failure by themselves. With 5 GB
            // needed, 1 GB kept and 5.5 GB free they would not: 5.5 covers 5 but not the 6
            // required in total, so the other sentence gives all three figures.
            if (e.kept == 0) {
              return fill("not enough disk space: {needed} needed, {free} free",
                          {{"needed", model::size(e.needed)}, {"free", model::size(e.free)}});
            }
            // The room kept free is named, or the free figure would seem to cover the need.
            return fill("not enough disk space: {needed} needed and {kept} kept free, {free} free",
                        {{"needed", model::size(e.needed)},
                         {"kept", model::size(e.kept)},
                         {"free", model::size(e.free)}});
          },
          [](const E::DiskFull&) { return tr("the disk is full"); },
          [](const E::TooBigForDrive& e) {
            return fill("{size} is too big for this {file_system} drive (files up to 4 GB)",
                        {{"size", model::size(e.size)}, {"file_system", ltr(e.file_system)}});
          },
          [](const E::Cancelled&) { return tr("cancelled"); },
          [](const E::Adapter& e) { return adapter(e.error); },
          [](const E::InUse& e) {
            return fill("already being downloaded: {path}", {{"path", ltr(e.path.string())}});
          },
          [](const E::DestinationUnavailable& e) {
            // A path taken by a file is told apart from a missing folder, because reconnecting a
            // drive or share would not cure it.
            if (e.is_file) {
              return fill("the folder {path} is a file, not a folder",
                          {{"path", ltr(e.folder.string())}});
            }
            return fill(
                "the folder {path} is not available (drive removed or network share offline?)",
                {{"path", ltr(e.folder.string())}});
          },
          [](const E::DriveGone&) {
            return tr("the drive or network share is no longer available");
          },
          [](const E::PathTooLong& e) { return path_too_long(e.path); },
          [](const E::GotWebPage&) {
            return tr(
                "the site sent a web page instead of the file (a waiting page, a captcha or a "
                "sign-in): open the link in your browser, finish there, and the download comes "
                "back to JVR");
          },
          [](const E::RangesUnavailable&) {
            return tr("the server did not send the requested part");
          },
          [](const E::LinkExpired&) {
            return tr("the download link has expired (refresh the download address)");
          },
          [](const E::SlowConnection&) {
            return tr("much slower than the other connections; reconnecting");
          },
          [](const E::ChecksumMismatch& e) {
            return fill(
                "the file's {algorithm} checksum doesn't match (the data is kept; redownload it)",
                {{"algorithm", ltr(e.algo)}});
          },
          [](const E::FtpReply& e) {
            // Placeholder values are text, so the numeric code is turned into decimal digits
            // first. The server's reply is shown beside it untranslated.
            return fill("the FTP server answered {code} {reply}",
                        {{"code", ltr(std::to_string(e.code))}, {"reply", ltr(e.text)}});
          },
          [](const E::Net& e) {
            const std::string problem = net_problem(e.kind);
            const std::string cause = os_text(e.cause);
            // The cause is tested after os_text() has stripped the error code, so one that held
            // nothing else leaves no empty brackets. A timeout without a cause reads just "the
            // server did not answer in time".
            return cause.empty() ? problem : problem + " (" + cause + ")";
          },
          [](const E::Refused& e) { return refusal(e.refusal); },
          [](const E::NoCertificates&) {
            return tr(
                "this computer has no certificates to check the server with: install the "
                "ca-certificates package, then try again");
          },
          [](const E::Certificate& e) { return certificate(e.problem); },
          // The engine's own sentence: it names the server's answer, which has no fixed text.
          [](const E::BadAnswer& e) { return e.text; },
      },
      error.value());
}

}  // namespace skerrydownloadmanager::errors
