#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/disk/room.hpp"
#include "jvr_engine/failure/refusal.hpp"
#include "jvr_engine/http/client_error.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/tls/cert_problem.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_engine::failure {

// What kind of network failure an Error::Net is.
enum class NetKind : std::uint8_t { Connect, Timeout, Lost, Tls };

std::string_view text(NetKind kind);

// Every failure of a download run. Each renders one short lower-case sentence: the engine's own
// text for event lines, the command line and other components; the list words its own.
// Copies share the client and I/O errors they carry.
class Error {
 public:
  struct Http {
    std::shared_ptr<const http::ClientError> error;
    bool operator==(const Http& other) const;
  };
  struct Status {
    std::uint16_t code = 0;
    bool operator==(const Status&) const = default;
  };
  struct BotCheck {
    bool operator==(const BotCheck&) const = default;
  };
  struct Throttled {
    std::uint16_t code = 0;
    std::optional<std::chrono::milliseconds> wait;  // what the server asked for
    bool operator==(const Throttled&) const = default;
  };
  struct BadRange {
    std::string text;
    bool operator==(const BadRange&) const = default;
  };
  // A body that ended before its segment was complete.
  struct ShortBody {
    bool operator==(const ShortBody&) const = default;
  };
  struct FileChanged {
    bool operator==(const FileChanged&) const = default;
  };
  struct NoRanges {
    bool operator==(const NoRanges&) const = default;
  };
  struct BadState {
    std::string text;
    bool operator==(const BadState&) const = default;
  };
  struct Io {
    std::shared_ptr<const jvr_platform::IoError> error;
    bool operator==(const Io& other) const;
  };
  // The disk check's own findings, carried as they are.
  using NoSpace = disk::NoSpace;
  struct DiskFull {
    bool operator==(const DiskFull&) const = default;
  };
  using TooBigForDrive = disk::TooBigForDrive;
  struct Cancelled {
    bool operator==(const Cancelled&) const = default;
  };
  struct Adapter {
    net::NetError error;
    bool operator==(const Adapter&) const = default;
  };
  struct InUse {
    std::filesystem::path path;
    bool operator==(const InUse&) const = default;
  };
  using DestinationUnavailable = disk::DestinationUnavailable;
  struct DriveGone {
    bool operator==(const DriveGone&) const = default;
  };
  struct PathTooLong {
    std::filesystem::path path;
    bool operator==(const PathTooLong&) const = default;
  };
  struct GotWebPage {
    bool operator==(const GotWebPage&) const = default;
  };
  struct RangesUnavailable {
    bool operator==(const RangesUnavailable&) const = default;
  };
  struct LinkExpired {
    bool operator==(const LinkExpired&) const = default;
  };
  struct SlowConnection {
    bool operator==(const SlowConnection&) const = default;
  };
  struct ChecksumMismatch {
    std::string algo;  // the algorithm's display name
    bool operator==(const ChecksumMismatch&) const = default;
  };
  struct FtpReply {
    std::uint32_t code = 0;
    std::string text;
    bool operator==(const FtpReply&) const = default;
  };
  struct Net {
    NetKind kind = NetKind::Connect;
    std::string cause;
    bool operator==(const Net&) const = default;
  };
  struct Refused {
    Refusal refusal;
    bool operator==(const Refused&) const = default;
  };
  struct NoCertificates {
    bool operator==(const NoCertificates&) const = default;
  };
  struct Certificate {
    tls::CertProblem problem = tls::CertProblem::Other;
    bool operator==(const Certificate&) const = default;
  };
  // An answer the download cannot go on with; the text is the whole sentence.
  struct BadAnswer {
    std::string text;
    bool operator==(const BadAnswer&) const = default;
  };
  // The order is the variant number.
  using Variant =
      std::variant<Http, Status, BotCheck, Throttled, BadRange, ShortBody, FileChanged, NoRanges,
                   BadState, Io, NoSpace, DiskFull, TooBigForDrive, Cancelled, Adapter, InUse,
                   DestinationUnavailable, DriveGone, PathTooLong, GotWebPage, RangesUnavailable,
                   LinkExpired, SlowConnection, ChecksumMismatch, FtpReply, Net, Refused,
                   NoCertificates, Certificate, BadAnswer>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Error(V&& value)
      : value_(std::forward<V>(value)) {}

  // A drive or share that went away becomes DriveGone, a full disk or quota DiskFull.
  static Error from(jvr_platform::IoError error);
  // The system's lack of root certificates and refused certificates get their own variants.
  static Error from(http::ClientError error);
  // A file that does not fit its volume: NoSpace or TooBigForDrive.
  static Error from(disk::NoRoom error);

  const Variant& value() const { return value_; }
  std::size_t index() const { return value_.index(); }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }
  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value_);
  }

  std::string text() const;

  // Whether another attempt may succeed.
  bool transient() const;
  // Errors that end a connection worker at once: retrying cannot help.
  bool is_fatal() const;
  // Errors that mean the address no longer leads to the file.
  bool link_dead() const;
  // The process or the system had no descriptor left to give (EMFILE, ENFILE).
  bool out_of_files() const;

  bool operator==(const Error&) const = default;

 private:
  Variant value_;
};

// Cuts a trailing " (os error N)" from a system text, then trims white space and trailing
// full stops.
std::string strip_os_error_code(std::string_view text);

}  // namespace jvr_engine::failure
