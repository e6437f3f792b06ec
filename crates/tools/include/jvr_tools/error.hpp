#pragma once
// Why installing or updating a helper program failed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/fault/fault.hpp"
#include "jvr_engine/http/client_error.hpp"
#include "jvr_engine/net/net_error.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_platform/io_error.hpp"

namespace jvr_tools {

// A failure to reach a host: which one, and how it failed.
struct NetworkFailure {
  std::string host;
  jvr_engine::fault::FaultClass fault = jvr_engine::fault::FaultClass::Other;
  std::optional<std::uint16_t> status;  // for HttpStatus
  bool operator==(const NetworkFailure&) const = default;
};

class Error {
 public:
  struct Http {
    jvr_engine::url::Url url;
    std::shared_ptr<const jvr_engine::http::ClientError> error;
    bool operator==(const Http& other) const {
      return url == other.url &&
             (error == other.error || (error && other.error && *error == *other.error));
    }
  };
  // Writing the program's files failed.
  struct Io {
    jvr_platform::IoError error;
    bool operator==(const Io&) const = default;
  };
  struct BadSignature {
    bool operator==(const BadSignature&) const = default;
  };
  struct BadChecksum {
    bool operator==(const BadChecksum&) const = default;
  };
  // What the release lacks.
  struct Missing {
    std::string what;
    bool operator==(const Missing&) const = default;
  };
  struct BadRelease {
    std::string detail;
    bool operator==(const BadRelease&) const = default;
  };
  // The program found is not the expected one.
  struct NotTheProgram {
    std::string name;
    bool operator==(const NotTheProgram&) const = default;
  };
  struct TooOld {
    std::string name;
    std::string version;
    std::string oldest;
    bool operator==(const TooOld&) const = default;
  };
  struct Download {
    std::string host;
    jvr_engine::download::Error error;
    bool operator==(const Download&) const = default;
  };
  struct Adapter {
    jvr_engine::net::NetError error;
    bool operator==(const Adapter&) const = default;
  };
  // This build cannot check, and so cannot install, the program's releases.
  struct NotInstallable {
    std::string name;
    bool operator==(const NotInstallable&) const = default;
  };
  using Variant = std::variant<Http, Io, BadSignature, BadChecksum, Missing, BadRelease,
                               NotTheProgram, TooOld, Download, Adapter, NotInstallable>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Error(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  // The host and fault class of a failure to reach a host; none for other failures and when
  // no host is known.
  std::optional<NetworkFailure> network() const;
  // What the error says in log lines and on the command line.
  std::string text() const;

  bool operator==(const Error&) const = default;

 private:
  Variant value_;
};

}  // namespace jvr_tools
