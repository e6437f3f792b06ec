// The user's sentence for every kind of failure.
#include "skerrydownloadmanager/errors/errors.hpp"

#include <gtest/gtest.h>

#include "jvr_engine/naming/limits.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace {

namespace errors = skerrydownloadmanager::errors;
using E = jvr_engine::download::Error;
using jvr_engine::failure::Refusal;
using jvr_engine::http::Cause;
using jvr_engine::http::ClientError;
using jvr_engine::http::ErrorKind;
using jvr_engine::tls::CertProblem;
using jvr_engine::unlock::ServiceFault;
using T = jvr_torrent::TorrentError;
using J = jvr_tools::Error;
using FC = jvr_engine::fault::FaultClass;
using Proxy = jvr_engine::download::Proxy;

struct Sentences : ::testing::Test {
  Sentences() {
    skerrydownloadmanager::i18n::set_lang("en");
    skerrydownloadmanager::settings::share_proxy(Proxy::None{});
  }
  ~Sentences() override {
    skerrydownloadmanager::settings::share_proxy(Proxy::None{});
    jvr_engine::naming::set_long_paths(false);
  }
};

std::shared_ptr<const ClientError> client(ClientError e) {
  return std::make_shared<const ClientError>(std::move(e));
}

ClientError with_cause(ClientError e, std::string text) {
  e.causes.push_back(Cause::Other{std::move(text)});
  return e;
}

E io(std::string message) {
  return E::Io{std::make_shared<const jvr_platform::IoError>(
      jvr_platform::IoError{std::make_error_code(std::errc::io_error), std::move(message)})};
}

TEST_F(Sentences, EveryEngineError) {
  struct Case {
    E error;
    const char* text;
  };
  ClientError timeout;
  timeout.timeout = true;
  const Case cases[] = {
      {E::Http{client(timeout)}, "the server did not answer in time"},
      {E::Status{404}, "the server answered 404 Not Found"},
      {E::Status{599}, "the server answered 599"},
      {E::BotCheck{}, "this site lets only browsers through; Alt+click the link"},
      {E::Throttled{503, std::nullopt},
       "the server is busy (503 Service Unavailable); try again later"},
      {E::BadRange{"bytes 0-9/10"},
       "the server sent an unexpected part of the file (bytes 0-9/10)"},
      {E::ShortBody{}, "the connection closed before the part was complete"},
      {E::FileChanged{}, "the file changed on the server"},
      {E::NoRanges{}, "the server can't send parts of the file, so it can't be resumed"},
      {E::BadState{"no segments"}, "cannot resume: no segments"},
      {io("Input/output error. (os error 5)"), "disk error: Input/output error"},
      {io("Input/output error (os error 5) on /d"),
       "disk error: Input/output error (os error 5) on /d"},
      {E::NoSpace{3 * 1048576, 1024}, "not enough disk space: 3.00 MB needed, 1.00 KB free"},
      {E::DiskFull{}, "the disk is full"},
      {E::TooBigForDrive{5ull << 30, "FAT32"},
       "5.00 GB is too big for this FAT32 drive (files up to 4 GB)"},
      {E::Cancelled{}, "cancelled"},
      {E::Adapter{jvr_engine::net::NetError::Down{"Wi-Fi"}},
       "the network adapter Wi-Fi is not connected"},
      {E::InUse{"/d/a.zip"}, "already being downloaded: /d/a.zip"},
      {E::DestinationUnavailable{"/mnt/share"},
       "the folder /mnt/share is not available (drive removed or network share offline?)"},
      {E::DestinationUnavailable{"/d/Downloads", true},
       "the folder /d/Downloads is a file, not a folder"},
      {E::DriveGone{}, "the drive or network share is no longer available"},
      {E::PathTooLong{"/d/long"},
       "the path is too long for Windows: at most 259 characters with the files saved while it "
       "downloads. Choose a shorter file name or folder (/d/long)"},
      {E::GotWebPage{},
       "the site sent a web page instead of the file (a waiting page, a captcha or a sign-in): "
       "open the link in your browser, finish there, and the download comes back to JVR"},
      {E::RangesUnavailable{}, "the server did not send the requested part"},
      {E::LinkExpired{}, "the download link has expired (refresh the download address)"},
      {E::SlowConnection{}, "much slower than the other connections; reconnecting"},
      {E::ChecksumMismatch{"SHA-256"},
       "the file's SHA-256 checksum doesn't match (the data is kept; redownload it)"},
      {E::FtpReply{550, "No such file"}, "the FTP server answered 550 No such file"},
      {E::Net{jvr_engine::download::NetKind::Connect, ""}, "cannot connect to the server"},
      {E::Net{jvr_engine::download::NetKind::Timeout, "timed out."},
       "the server did not answer in time (timed out)"},
      {E::Net{jvr_engine::download::NetKind::Lost, "Connection reset by peer (os error 104)"},
       "the connection was lost while receiving data (Connection reset by peer)"},
      {E::Net{jvr_engine::download::NetKind::Tls, " "}, "the secure connection failed"},
      {E::NoCertificates{},
       "this computer has no certificates to check the server with: install the "
       "ca-certificates package, then try again"},
      {E::Refused{Refusal::Drive{"quota exceeded"}},
       "Google Drive won't give this file now: quota exceeded (signing in to Google in your "
       "browser often helps; otherwise, try again later)"},
      {E::Refused{Refusal::SignIn{}},
       "this Google Drive file needs you to sign in: sign in to Google in your browser, then "
       "download it from there"},
      {E::Refused{Refusal::NoAccess{}},
       "your Google account has no access to this file, or its owner turned off downloading"},
      {E::Refused{Refusal::Folder{}}, "this is a Google Drive folder, not a file"},
      {E::Refused{Refusal::NeedsBrowser{"MediaFire"}},
       "this MediaFire link is a web page, not the file: open it in your browser and download "
       "from there"},
      {E::Refused{Refusal::Service{"AllDebrid", ServiceFault::NotPremium{}}},
       "AllDebrid: this needs a premium account"},
      {E::Certificate{CertProblem::Expired},
       "the site's security certificate has expired, so JVR can't be sure it's the real site "
       "(your browser warns about it too)"},
      {E::Certificate{CertProblem::NotYetValid},
       "the site's security certificate isn't valid yet: check this computer's date and time"},
      {E::Certificate{CertProblem::Untrusted},
       "the site's security certificate isn't trusted (it's self-signed or from an unknown "
       "issuer), so JVR can't be sure it's the real site (your browser warns about it too)"},
      {E::Certificate{CertProblem::WrongName},
       "the site's security certificate is for another site name, so JVR can't be sure it's the "
       "real site (your browser warns about it too)"},
      {E::Certificate{CertProblem::Revoked},
       "the site's security certificate was revoked by its issuer, so JVR won't trust it"},
      {E::Certificate{CertProblem::NotForWebsites},
       "the site's security certificate isn't made for websites, so JVR can't be sure it's the "
       "real site"},
      {E::Certificate{CertProblem::Other},
       "the site's security certificate was refused, so JVR can't be sure it's the real site"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::describe(c.error), c.text);
  }
  jvr_engine::naming::set_long_paths(true);
  EXPECT_EQ(errors::describe(E::PathTooLong{"/d/long"}),
            "the file name is too long: at most 255 characters with the files saved while it "
            "downloads. Choose a shorter name (/d/long)");
}

TEST_F(Sentences, ClientFailuresAndTheirInnermostCause) {
  ClientError connect;
  connect.connect = true;
  connect.causes.push_back(
      Cause::Io{jvr_engine::http::IoKind::ConnectionRefused, "outer",
                std::make_shared<const Cause>(Cause::Other{"Connection refused (os error 111)"})});
  ClientError body;
  body.kind = ErrorKind::Body;
  ClientError redirect;
  redirect.kind = ErrorKind::Redirect;
  ClientError quoting;
  quoting.timeout = true;
  quoting = with_cause(quoting, "error sending request for url (https://example.com/a)");
  struct Case {
    ClientError error;
    const char* text;
  } const cases[] = {
      {connect, "cannot connect to the server (Connection refused)"},
      {with_cause(body, "unexpected end of file."),
       "the connection was lost while receiving data (unexpected end of file)"},
      {redirect, "too many redirects"},
      {quoting, "the server did not answer in time"},
      {with_cause(ClientError{}, ""), "network error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::http(c.error), c.text);
  }
}

TEST_F(Sentences, AdaptersServicesAndTorrents) {
  using N = jvr_engine::net::NetError;
  EXPECT_EQ(errors::adapter(N::Family{"eth0", *jvr_engine::net::IpAddr::parse("::1")}),
            "::1 can't be reached through eth0: it has no address of that kind (IPv4 or IPv6)");
  EXPECT_EQ(errors::adapter(N::Unbound{"eth0"}),
            "a server on this computer sent the download elsewhere, which would not go through "
            "eth0");
  EXPECT_EQ(errors::adapter(N::NotSupported{"eth0", "FTP"}),
            "FTP can't go through a chosen network adapter (eth0) yet");

  struct Case {
    ServiceFault fault;
    const char* text;
  } const faults[] = {
      {ServiceFault::SignIn{}, "RD: sign in again (Options → Accounts)"},
      {ServiceFault::NeedsApproval{}, "RD asks you to allow this computer first: see its email"},
      {ServiceFault::AccountBlocked{}, "RD: the account is locked or not activated"},
      {ServiceFault::NotPremium{}, "RD: this needs a premium account"},
      {ServiceFault::HostDown{},
       "RD can't reach this file host right now; JVR will try again later"},
      {ServiceFault::LimitReached{}, "RD: your limit for this file host is used up for now"},
      {ServiceFault::TooManyActive{},
       "RD: too many downloads at once through your account; JVR will try again"},
      {ServiceFault::IpRefused{}, "RD refuses this connection (a VPN or server address?)"},
      {ServiceFault::FileUnavailable{}, "RD: the file is gone or unavailable on the file host"},
      {ServiceFault::FileRefused{}, "RD won't give this file"},
      {ServiceFault::PasswordNeeded{}, "RD: this file is password-protected"},
      {ServiceFault::TooManyRequests{std::chrono::seconds(5)},
       "RD asks to slow down; JVR will try again in a minute"},
      {ServiceFault::ServiceDown{}, "RD is not responding; try again later"},
      {ServiceFault::TorrentUnavailable{},
       "RD can't get this torrent: nobody shares it, or its link can't be read"},
      {ServiceFault::UnsafeName{"../evil"},
       "A file of this torrent can't be saved safely: ../evil"},
      {ServiceFault::Other{"hoster offline"}, "RD: hoster offline"},
  };
  for (const auto& c : faults) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::service("RD", c.fault), c.text);
  }

  struct TCase {
    T error;
    const char* text;
  } const torrents[] = {
      {T::NotATorrent{}, "this is not a magnet link or a .torrent file"},
      {T::UnsafeName{"a/../b", "climbs out"},
       "this torrent has a file name that isn't safe to write, so it wasn't added: a/../b"},
      {T::MetadataTimeout{}, "no peer sent the torrent's file list in time"},
      {T::Unknown{}, "this torrent is not in the list"},
      {T::Engine{"Session Error: Torrent Paused."}, "Session Error: Torrent Paused."},
  };
  for (const auto& c : torrents) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::torrent(c.error), c.text);
  }
}

J http_failure(std::string address, ClientError e) {
  return J::Http{*jvr_engine::url::Url::parse(address), client(std::move(e))};
}

TEST_F(Sentences, HelperProgramsWithoutAProxy) {
  ClientError status429;
  status429.kind = ErrorKind::Status;
  status429.status = 429;
  ClientError status500 = status429;
  status500.status = 500;
  ClientError other = with_cause(ClientError{}, "weird failure");
  const std::string later =
      "Try again later, or download yt-dlp yourself and choose it in Helpers → Use another "
      "program.";
  const std::string hour =
      "Try again in an hour, or download yt-dlp yourself and choose it in Helpers → Use another "
      "program.";
  const std::string use_proxy =
      "If you use a proxy, set it in Options → Proxy / Socks. Or download yt-dlp yourself and "
      "choose it in Helpers → Use another program.";
  struct Case {
    J error;
    const char* text;
    std::optional<std::string> advice;
  } const cases[] = {
      {http_failure("https://github.com/x", status429),
       "github.com refused the request (429): too many requests from your network for now", hour},
      {http_failure("https://github.com/x", status500), "github.com answered 500", later},
      {http_failure("https://github.com/x", other), "could not reach github.com (weird failure)",
       use_proxy},
      {J::Download{"objects.example", E::Net{jvr_engine::download::NetKind::Timeout, ""}},
       "objects.example did not answer in time", use_proxy},
      {J::Download{"objects.example", E::ShortBody{}},
       "the download from objects.example was cut short", later},
      {J::Download{"objects.example", E::Certificate{CertProblem::Untrusted}},
       "the secure connection to objects.example failed: an antivirus's web filter or a proxy "
       "may be reading HTTPS",
       use_proxy},
      {J::Download{"", E::DiskFull{}}, "the disk is full", std::nullopt},
      {J::Io{jvr_platform::IoError{std::make_error_code(std::errc::permission_denied),
                                   "Permission denied (os error 13)"}},
       "its files could not be written: Permission denied", std::nullopt},
      {J::BadSignature{}, "the release's checksum list is not signed by its publisher's key",
       std::nullopt},
      {J::BadChecksum{}, "the downloaded program doesn't match its signed checksum", later},
      {J::Missing{"Linux build"}, "the release has no Linux build", std::nullopt},
      {J::BadRelease{"no tag"}, "its release information is not as expected: no tag", std::nullopt},
      {J::NotTheProgram{"ffmpeg"}, "this program isn't ffmpeg", std::nullopt},
      {J::TooOld{"ffmpeg", "4.1", "5.0"}, "ffmpeg 4.1 is too old: JVR needs 5.0 or newer",
       std::nullopt},
      {J::Adapter{jvr_engine::net::NetError::Down{"tun0"}},
       "the network adapter tun0 is not connected", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errors::tools(c.error), c.text);
    EXPECT_EQ(errors::tools_advice(c.error, "yt-dlp"), c.advice);
    EXPECT_EQ(errors::tools_and_advice(c.error, "yt-dlp"),
              c.advice ? std::string(c.text) + ". " + *c.advice : std::string(c.text));
  }
}

TEST_F(Sentences, HelperProgramsThroughTheUsersOwnProxy) {
  ClientError dns;
  dns.causes.push_back(Cause::Dns{jvr_engine::dns::DnsError::NoSuchName{"github.com"}});
  const J not_found = http_failure("https://github.com/x", dns);
  ASSERT_EQ(not_found.network()->fault, FC::Dns);
  EXPECT_EQ(errors::tools(not_found),
            "github.com could not be found: no connection, or a network that blocks it");

  // A proxy for plain HTTP only is not the one the helper's HTTPS download goes through.
  skerrydownloadmanager::settings::share_proxy(
      Proxy::Manual{"http://proxy.lan:3128", std::nullopt, true, false});
  EXPECT_EQ(errors::own_proxy(), std::nullopt);
  skerrydownloadmanager::settings::share_proxy(
      Proxy::Manual{"http://proxy.lan", std::nullopt, false, true});
  EXPECT_EQ(errors::own_proxy(), "proxy.lan:80");
  skerrydownloadmanager::settings::share_proxy(
      Proxy::Manual{"socks5://10.0.0.2:1080", std::nullopt, true, true});
  ASSERT_EQ(errors::own_proxy(), "10.0.0.2:1080");
  EXPECT_EQ(errors::tools(not_found), "could not connect through the proxy 10.0.0.2:1080");
  EXPECT_EQ(errors::tools_advice(not_found, "ffmpeg"),
            "Check the proxy in Options → Proxy / Socks, or download ffmpeg yourself and choose "
            "it in Helpers → Use another program.");
}

TEST(OsText, CleansSystemTexts) {
  EXPECT_EQ(errors::os_text("No space left on device. (os error 28)"), "No space left on device");
  EXPECT_EQ(errors::os_text("  It failed (os error 5) twice.  "), "It failed (os error 5) twice");
  EXPECT_EQ(errors::os_text("plain"), "plain");
}

}  // namespace
