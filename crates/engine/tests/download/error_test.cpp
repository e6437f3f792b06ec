/*
 * Pins down what a download Error says and how it is classed. Lower-level errors enter through
 * Error::from, which picks a variant; text() turns it into a sentence, and transient(), is_fatal()
 * and link_dead() answer separate questions about what may follow. The larger tests are tables run
 * in a loop, with SCOPED_TRACE naming the case that failed. A new variant or a changed rule
 * usually needs a row in several of these tables.
 */
#include "jvr_engine/download/error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace jvr_engine::download {
namespace {

using namespace std::chrono_literals;

// Builds the Http variant directly, whereas Error::from may pick another variant for the same
// client error, as it does for certificate findings. The ClientError sits behind a shared pointer
// to const, so copies of the Error can share it.
Error http_error(http::ClientError e) {
  return Error::Http{std::make_shared<const http::ClientError>(std::move(e))};
}

// The fixed service name comes back in the sentence as the prefix before the colon.
Error service(unlock::ServiceFault fault) {
  return Error::Refused{failure::Refusal::Service{"Real-Debrid", std::move(fault)}};
}

// Details show only where there is something to show. Status 404 gets its standard phrase while
// 599 has none and stays a bare number, and a Net error with an empty detail ends without
// brackets. The 20 s carried by Throttled do not appear in its text.
TEST(DownloadError, EveryVariantRendersItsSentence) {
  struct Case {
    Error error;
    std::string sentence;
  };
  // The message is given by hand, so the expected sentence does not hang on the system's own
  // wording.
  const auto io = std::make_shared<const jvr_platform::IoError>(jvr_platform::IoError::with(
      std::error_code(EACCES, std::system_category()), "Permission denied (os error 13)"));
  // Sizes count in steps of 1024 and show three digits: 1536 / 1024 gives 1.50 KB, 10 << 20 gives
  // 10.0 MB, and 5'368'709'120 is 5 * 1024 * 1024 * 1024, so 5.00 GB. NoSpace takes the bytes
  // needed, the bytes free and the bytes kept free. With 10, 20 and 128 MB the download would fit
  // into the free space alone, but 10 + 128 is more than 20.
  const std::vector<Case> cases = {
      {http_error({.kind = http::ErrorKind::Request}), "network error"},
      {Error::Status{404}, "server answered 404 Not Found"},
      {Error::Status{599}, "server answered 599"},
      {Error::BotCheck{}, "the site's bot check refused the download"},
      {Error::Throttled{503, 20s}, "server busy (503 Service Unavailable)"},
      {Error::BadRange{"bytes 5-9/10"}, "server sent an unexpected range: bytes 5-9/10"},
      {Error::ShortBody{}, "connection closed before the segment was complete"},
      {Error::FileChanged{}, "the file changed on the server"},
      {Error::NoRanges{}, "the server does not support ranges"},
      {Error::BadState{"no segments"}, "cannot resume: no segments"},
      {Error::Io{io}, "disk: Permission denied (os error 13)"},
      {Error::NoSpace{1536, 0}, "not enough disk space: 1.50 KB needed, 0 bytes free"},
      // The room always kept free is named, so that a drive with some room left explains why.
      {Error::NoSpace{10 << 20, 20 << 20, 128 << 20},
       "not enough disk space: 10.0 MB needed and 128 MB kept free, 20.0 MB free"},
      {Error::DiskFull{}, "the disk is full"},
      {Error::TooBigForDrive{5'368'709'120, "FAT32"},
       "5.00 GB is too big for this FAT32 drive (files up to 4 GB)"},
      {Error::Cancelled{}, "cancelled"},
      {Error::Adapter{net::NetError::Down{"Wi-Fi"}}, "the network adapter Wi-Fi is not connected"},
      {Error::InUse{"/home/me/Downloads/a.zip"},
       "already being downloaded: /home/me/Downloads/a.zip"},
      {Error::DestinationUnavailable{"/media/usb"},
       "the folder /media/usb is not available (drive removed or network share offline?)"},
      {Error::DestinationUnavailable{"/home/me/Downloads", true},
       "the folder /home/me/Downloads is a file, not a folder"},
      {Error::DriveGone{}, "the drive or network share is no longer available"},
      {Error::PathTooLong{"/very/long"}, "the path is too long for Windows: /very/long"},
      {Error::GotWebPage{},
       "the site sent a web page instead of the file (a waiting page, a captcha or a sign-in): "
       "open the link in your browser, finish there, and the download comes back to JVR"},
      {Error::RangesUnavailable{}, "the server did not send the requested part"},
      {Error::LinkExpired{}, "the download link has expired (refresh the download address)"},
      {Error::SlowConnection{}, "much slower than the other connections; reconnecting"},
      {Error::ChecksumMismatch{"SHA-256"},
       "the file's SHA-256 checksum doesn't match (the data is kept; redownload it)"},
      {Error::FtpReply{550, "No such file"}, "the FTP server answered 550 No such file"},
      {Error::Net{NetKind::Connect, ""}, "cannot connect to the server"},
      {Error::Net{NetKind::Timeout, "after 30 s"},
       "the server did not answer in time (after 30 s)"},
      {Error::Net{NetKind::Lost, "reset"}, "the connection was lost while receiving data (reset)"},
      {Error::Net{NetKind::Tls, "bad record"}, "the secure connection failed (bad record)"},
      {Error::Refused{failure::Refusal::Folder{}}, "this is a Google Drive folder, not a file"},
      {service(unlock::ServiceFault::NotPremium{}), "Real-Debrid: this needs a premium account"},
      {Error::NoCertificates{},
       "this system has no trusted certificates to check the server with (install the "
       "ca-certificates package)"},
      {Error::Certificate{tls::CertProblem::Expired}, "the server's certificate has expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(c.error.text(), c.sentence);
  }
}

// The index is the position in the list of variants, counted from 0. A variant inserted ahead of
// Io would turn its 9 into 10 and shift the later ones too; one added behind Certificate changes
// none of these numbers.
TEST(DownloadError, VariantNumbersFollowTheDeclaredOrder) {
  EXPECT_EQ(Error(Error::Http{}).index(), 0u);
  EXPECT_EQ(Error(Error::Io{}).index(), 9u);
  EXPECT_EQ(Error(Error::Cancelled{}).index(), 13u);
  EXPECT_EQ(Error(Error::GotWebPage{}).index(), 19u);
  EXPECT_EQ(Error(Error::Refused{failure::Refusal::Folder{}}).index(), 26u);
  EXPECT_EQ(Error(Error::Certificate{}).index(), 28u);
}

// The sentence is a message chosen from the flags and the kind, followed by one cause in brackets.
// The time-out flag is looked at before the connect flag. Causes are listed from the outside in
// and the last one is quoted: of "client error" and "connection timed out (os error 110)" the
// second is used, without its code.
TEST(DownloadError, HttpSentenceTakesTheInnermostCleanCause) {
  using http::Cause;
  using http::ErrorKind;
  const auto other = [](std::string text) { return Cause(Cause::Other{std::move(text)}); };
  struct Case {
    std::string name;
    http::ClientError error;
    std::string sentence;
  };
  // The brackets are left out when the cause quotes an address, repeats the message, or is blank
  // once trimmed, as "  . " is. A full stop behind the code shields it: "(os error 110)." loses
  // the stop and keeps the code.
  const std::vector<Case> cases = {
      {"time-out with os error code",
       {.kind = ErrorKind::Request,
        .timeout = true,
        .causes = {other("client error"), other("connection timed out (os error 110)")}},
       "the server did not answer in time (connection timed out)"},
      {"full stop after the code keeps the code",
       {.kind = ErrorKind::Request,
        .timeout = true,
        .causes = {other("Connection timed out (os error 110).")}},
       "the server did not answer in time (Connection timed out (os error 110))"},
      {"time-out wins over connect",
       {.kind = ErrorKind::Request, .timeout = true, .connect = true},
       "the server did not answer in time"},
      {"connect failure",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {other("tcp connect error"), other("Connection refused (os error 111)")}},
       "cannot connect to the server (Connection refused)"},
      {"detail quoting an address is left out",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {other("error sending request for url (https://example.com/a)")}},
       "cannot connect to the server"},
      {"redirect", {.kind = ErrorKind::Redirect}, "too many redirects"},
      // The client's own words for it: said once, not again as their cause.
      {"redirect as the client says it",
       {.kind = ErrorKind::Redirect, .causes = {other("too many redirects")}},
       "too many redirects"},
      {"a cause that restates the message",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {other("cannot connect to the server")}},
       "cannot connect to the server"},
      {"body",
       {.kind = ErrorKind::Body, .causes = {other("unexpected EOF")}},
       "the connection was lost while receiving data (unexpected EOF)"},
      {"decode", {.kind = ErrorKind::Decode}, "the connection was lost while receiving data"},
      {"builder", {.kind = ErrorKind::Builder}, "network error"},
      {"blank detail", {.kind = ErrorKind::Other, .causes = {other("  . ")}}, "network error"},
      {"dns cause",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {Cause(Cause::Dns{dns::DnsError::NoSuchName{"Quad9", "nope.example"}})}},
       "cannot connect to the server (Quad9 says nope.example doesn't exist)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through Error::from covers the conversion as well as the wording.
    EXPECT_EQ(Error::from(c.error).text(), c.sentence);
  }
}

TEST(DownloadError, FromClientErrorPrefersCertificateFindings) {
  http::ClientError none_trusted{
      .kind = http::ErrorKind::Request, .connect = true, .no_roots = true};
  // Without any roots every certificate looks untrusted, so the missing roots are the real cause
  // and must win over this finding.
  none_trusted.certificate = tls::CertProblem::Untrusted;
  EXPECT_TRUE(Error::from(none_trusted).is<Error::NoCertificates>());

  // Roots exist here, so the finding itself is kept. It also beats the connect flag, which would
  // otherwise lead to the vaguer "cannot connect to the server".
  const Error refused = Error::from(http::ClientError{.kind = http::ErrorKind::Request,
                                                      .connect = true,
                                                      .certificate = tls::CertProblem::WrongName});
  EXPECT_EQ(refused, Error(Error::Certificate{tls::CertProblem::WrongName}));

  const Error plain = Error::from(http::ClientError{.kind = http::ErrorKind::Body});
  // Must stop the test on a mismatch, because the next line dereferences what get_if() returns.
  ASSERT_TRUE(plain.is<Error::Http>());
  EXPECT_EQ(plain.get_if<Error::Http>()->error->kind, http::ErrorKind::Body);
}

TEST(DownloadError, CopiesShareTheInnerError) {
  const Error original = Error::from(http::ClientError{.kind = http::ErrorKind::Body});
  const Error copy = original;  // NOLINT(performance-unnecessary-copy-initialization)
  // Compares addresses and not contents: a deep copy would hold an equal error and still fail
  // here.
  EXPECT_EQ(copy.get_if<Error::Http>()->error.get(), original.get_if<Error::Http>()->error.get());
}

TEST(DownloadError, FromIoErrorSortsOutGoneDrivesAndFullDisks) {
  struct Case {
    std::error_code code;
    std::string expected;
  };
  // Some conditions appear twice, as a system code and through std::errc, whose codes belong to
  // the generic category. On POSIX both carry the same errno number, so ENOSPC and
  // no_space_on_device must be sorted alike.
  const std::vector<Case> cases = {
      {std::error_code(ENODEV, std::system_category()), "DriveGone"},
      {std::error_code(ENOMEDIUM, std::system_category()), "DriveGone"},
      {std::error_code(ESTALE, std::system_category()), "DriveGone"},
      {std::error_code(ENOTCONN, std::system_category()), "DriveGone"},
      {std::make_error_code(std::errc::no_such_device), "DriveGone"},
      {std::error_code(ENOSPC, std::system_category()), "DiskFull"},
      {std::error_code(EDQUOT, std::system_category()), "DiskFull"},
      {std::make_error_code(std::errc::no_space_on_device), "DiskFull"},
      {std::error_code(EACCES, std::system_category()), "Io"},
      {std::error_code(EISDIR, std::system_category()), "Io"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.message());
    const Error e = Error::from(jvr_platform::IoError::from_errno(c.code.value()));
    // from_errno() gets the bare number, while with() keeps the category of the given code. Both
    // must end in the same variant, so the sorting may not depend on the category.
    const Error generic = Error::from(jvr_platform::IoError::with(c.code, "x"));
    const std::string got = e.is<Error::DriveGone>()  ? "DriveGone"
                            : e.is<Error::DiskFull>() ? "DiskFull"
                            : e.is<Error::Io>()       ? "Io"
                                                      : "other";
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(generic.index(), e.index());
  }
  const Error denied = Error::from(jvr_platform::IoError::from_errno(EACCES));
  // The wording belongs to the platform, so it is asked for and not spelled out.
  EXPECT_EQ(denied.text(), "disk: " + jvr_platform::os_error_text(EACCES));
}

TEST(DownloadError, TransientFollowsTheRetryTable) {
  struct Case {
    std::string name;
    Error error;
    // False does not yet mean that the link is useless; link_dead() answers that in the next test.
    bool transient;
  };
  // Some neighbours differ on purpose. A bare Status 503 is not transient, but Throttled with 503
  // is. A failed HTTP connection is, unless tls_refused is set, because another try would meet the
  // same TLS versions. FTP replies follow their first digit: 4xx such as 421 or 450 is a passing
  // trouble, 5xx such as 530 or 550 is final.
  const std::vector<Case> cases = {
      {"http connect", http_error({.kind = http::ErrorKind::Other, .connect = true}), true},
      {"http time-out", http_error({.kind = http::ErrorKind::Other, .timeout = true}), true},
      {"http request", http_error({.kind = http::ErrorKind::Request}), true},
      {"http body", http_error({.kind = http::ErrorKind::Body}), true},
      {"http decode", http_error({.kind = http::ErrorKind::Decode}), false},
      {"http redirect", http_error({.kind = http::ErrorKind::Redirect}), false},
      {"a TLS version the server does not share",
       http_error({.kind = http::ErrorKind::Request, .connect = true, .tls_refused = true}), false},
      {"http builder", http_error({.kind = http::ErrorKind::Builder}), false},
      {"status 500", Error::Status{500}, true},
      {"status 502", Error::Status{502}, true},
      {"status 504", Error::Status{504}, true},
      {"status 503", Error::Status{503}, false},
      {"status 404", Error::Status{404}, false},
      {"throttled 503", Error::Throttled{503, std::nullopt}, true},
      {"short body", Error::ShortBody{}, true},
      {"ftp 421", Error::FtpReply{421, ""}, true},
      {"ftp 425", Error::FtpReply{425, ""}, true},
      {"ftp 426", Error::FtpReply{426, ""}, true},
      {"ftp 450", Error::FtpReply{450, ""}, true},
      {"ftp 451", Error::FtpReply{451, ""}, true},
      {"ftp 530", Error::FtpReply{530, ""}, false},
      {"ftp 550", Error::FtpReply{550, ""}, false},
      {"net connect", Error::Net{NetKind::Connect, ""}, true},
      {"net timeout", Error::Net{NetKind::Timeout, ""}, true},
      {"net lost", Error::Net{NetKind::Lost, ""}, true},
      {"net tls", Error::Net{NetKind::Tls, ""}, false},
      {"service down", service(unlock::ServiceFault::ServiceDown{}), true},
      {"too many requests", service(unlock::ServiceFault::TooManyRequests{}), true},
      {"not premium", service(unlock::ServiceFault::NotPremium{}), false},
      {"site refusal", Error::Refused{failure::Refusal::SignIn{}}, false},
      {"bad range", Error::BadRange{"x"}, false},
      {"ranges unavailable", Error::RangesUnavailable{}, false},
      {"got web page", Error::GotWebPage{}, false},
      {"disk full", Error::DiskFull{}, false},
      {"cancelled", Error::Cancelled{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.transient(), c.transient);
  }
}

// The two answers make three groups. Fatal errors, such as a disk fault or a cancel, have nothing
// to do with which link is used; dead ones rule out the link; the rest are neither. No case is
// both.
TEST(DownloadError, WorkerClassesSeparateFatalFromDeadLinks) {
  struct Case {
    std::string name;
    Error error;
    bool fatal;
    bool dead;
  };
  // One variant can fall into different groups by its content: Status 403 and 416 are dead but 500
  // is not, FTP 530 is dead but 421 is not, and a service fault is dead only if it is final.
  // LinkExpired counts as neither, in spite of its name.
  const std::vector<Case> cases = {
      {"file changed", Error::FileChanged{}, true, false},
      {"io", Error::Io{}, true, false},
      {"cancelled", Error::Cancelled{}, true, false},
      {"adapter", Error::Adapter{net::NetError::Down{"x"}}, true, false},
      {"checksum", Error::ChecksumMismatch{"MD5"}, true, false},
      {"certificate", Error::Certificate{}, true, false},
      {"no certificates", Error::NoCertificates{}, true, false},
      {"web page", Error::GotWebPage{}, false, true},
      {"bot check", Error::BotCheck{}, false, true},
      {"status 403", Error::Status{403}, false, true},
      {"status 416", Error::Status{416}, false, true},
      {"status 500", Error::Status{500}, false, false},
      {"ftp 530", Error::FtpReply{530, ""}, false, true},
      {"ftp 553", Error::FtpReply{553, ""}, false, true},
      {"ftp 421", Error::FtpReply{421, ""}, false, false},
      {"site refusal", Error::Refused{failure::Refusal::NoAccess{}}, false, true},
      {"final service fault", service(unlock::ServiceFault::FileUnavailable{}), false, true},
      {"retryable service fault", service(unlock::ServiceFault::HostDown{}), false, false},
      {"throttled", Error::Throttled{429, std::nullopt}, false, false},
      {"short body", Error::ShortBody{}, false, false},
      {"net", Error::Net{NetKind::Lost, ""}, false, false},
      {"link expired", Error::LinkExpired{}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.is_fatal(), c.fatal);
    EXPECT_EQ(c.error.link_dead(), c.dead);
  }
}

// The code is cut first and the ends are trimmed afterwards. "Access is denied. (os error 5)"
// loses the code, then the space and the full stop. "timed out (os error 110) " does not end with
// a bracket, so its code stays and only the space goes; trimming first would lose the code. One
// code at most is cut, so "a (os error 1) b (os error 2)" keeps the first. Blank and empty texts
// give an empty string.
TEST(StripOsErrorCode, CutsOnlyATrailingCode) {
  struct Case {
    std::string text;
    std::string cleaned;
  };
  const std::vector<Case> cases = {
      {"Connection refused (os error 111)", "Connection refused"},
      {"  Connection reset by peer (os error 104)", "Connection reset by peer"},
      {"timed out (os error 110) ", "timed out (os error 110)"},  // must end with ")"
      {"Access is denied. (os error 5)", "Access is denied"},
      {"a (os error 1) b (os error 2)", "a (os error 1) b"},
      {"timed out (os error 110).", "timed out (os error 110)"},
      {"failed (os error 13) while writing", "failed (os error 13) while writing"},
      {"bad thing (code 5)", "bad thing (code 5)"},
      {"done...", "done"},
      {"  ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(strip_os_error_code(c.text), c.cleaned);
  }
}

}  // namespace
}  // namespace jvr_engine::download
