#include "jvr_engine/fault/fault.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jvr_engine::fault {
namespace {

using http::Cause;
using http::ClientError;
using http::ErrorKind;
using http::IoKind;

Cause other(std::string text) {
  return Cause::Other{std::move(text)};
}

Cause io(IoKind kind, std::optional<Cause> inner = std::nullopt) {
  Cause::Io e{kind, "io failure", nullptr};
  if (inner) e.inner = std::make_shared<const Cause>(std::move(*inner));
  return e;
}

TEST(Fault, OfHttpClassifiesTheChainOfCauses) {
  struct Case {
    std::string name;
    ClientError error;
    FaultClass expected;
  };
  const std::vector<Case> cases = {
      {"tls inside a connect failure",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {other("client error (Connect)"), io(IoKind::Other, Cause::Tls{"bad cert"})}},
       FaultClass::Tls},
      {"tls after a refused connection still wins",
       {.kind = ErrorKind::Request,
        .connect = true,
        .causes = {io(IoKind::ConnectionRefused), Cause::Tls{"alert"}}},
       FaultClass::Tls},
      {"no roots named in a cause",
       {.kind = ErrorKind::Request, .causes = {other(std::string(tls::kNoRootsText))}},
       FaultClass::Tls},
      {"certificate found by the client",
       {.kind = ErrorKind::Request, .connect = true, .certificate = tls::CertProblem::Expired},
       FaultClass::Tls},
      {"refused",
       {.connect = true, .causes = {io(IoKind::ConnectionRefused)}},
       FaultClass::ConnectionRefused},
      {"reset",
       {.kind = ErrorKind::Body, .causes = {io(IoKind::ConnectionReset)}},
       FaultClass::Reset},
      {"aborted",
       {.kind = ErrorKind::Body, .causes = {io(IoKind::ConnectionAborted)}},
       FaultClass::Reset},
      {"network down",
       {.connect = true, .causes = {io(IoKind::NetworkDown)}},
       FaultClass::Unreachable},
      {"io timed out",
       {.kind = ErrorKind::Request, .causes = {io(IoKind::TimedOut)}},
       FaultClass::Timeout},
      {"unexpected end",
       {.kind = ErrorKind::Body, .causes = {io(IoKind::UnexpectedEof)}},
       FaultClass::CutShort},
      {"first class that is not other",
       {.kind = ErrorKind::Request,
        .causes = {other("x"), io(IoKind::HostUnreachable), io(IoKind::ConnectionReset)}},
       FaultClass::Unreachable},
      {"wrapped error wins over the io kind",
       {.kind = ErrorKind::Request,
        .causes = {io(IoKind::NetworkUnreachable,
                      Cause::Dns{dns::DnsError::NoSuchName{"Google", "nope.example"}})}},
       FaultClass::Dns},
      {"wrapped other leaves the io kind",
       {.kind = ErrorKind::Request,
        .causes = {io(IoKind::NetworkUnreachable, other("route refused"))}},
       FaultClass::Unreachable},
      {"resolver failure",
       {.connect = true, .causes = {Cause::Dns{dns::DnsError::Setup{"A", "b"}}}},
       FaultClass::Dns},
      {"resolver adapter failure",
       {.connect = true,
        .causes = {Cause::Dns{dns::DnsError::Adapter{net::NetError::Down{"VPN"}}}}},
       FaultClass::Unreachable},
      {"dns error text",
       {.connect = true, .causes = {other("dns error: failed to lookup")}},
       FaultClass::Dns},
      {"all other and a time-out",
       {.kind = ErrorKind::Request, .timeout = true, .connect = true, .causes = {other("x")}},
       FaultClass::Timeout},
      {"all other in a body",
       {.kind = ErrorKind::Decode, .causes = {other("x")}},
       FaultClass::CutShort},
      {"all other in a connect",
       {.kind = ErrorKind::Request, .connect = true},
       FaultClass::Unreachable},
      {"nothing known", {.kind = ErrorKind::Redirect, .causes = {other("x")}}, FaultClass::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [found, status] = of_http(c.error);
    EXPECT_EQ(found, c.expected);
    EXPECT_FALSE(status);
  }
}

TEST(Fault, StatusErrorsCarryTheirCode) {
  const auto [found, status] = of_http({.kind = ErrorKind::Status, .status = 404});
  EXPECT_EQ(found, FaultClass::HttpStatus);
  EXPECT_EQ(status, 404);
  EXPECT_EQ(static_cast<std::uint16_t>(FaultClass::HttpStatus), 6);
}

}  // namespace
}  // namespace jvr_engine::fault
