/*
 * Turns the FTP client's failures into the engine's own error type. The failure function branches
 * on the kind of error: a server's answer goes to reply, which keeps its code, while most other
 * texts go to net, which first singles out missing root certificates. Time-outs share one error
 * with an empty text.
 */
#include "jvr_engine/ftp/errors.hpp"

#include "failure.hpp"
#include "jvr_engine/tls/cert_problem.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::ftp {
namespace {}  // namespace

failure::Error net(failure::NetKind kind, std::string_view text) {
  if (text.find(tls::kNoRootsText) != std::string_view::npos)
    return failure::Error::NoCertificates{};
  return failure::Error::Net{kind, failure::strip_os_error_code(text)};
}

// Keeps the first line of the answer, without its code: with code 550, "550-No such file\r\n550
// End" becomes "No such file".
failure::Error reply(std::uint32_t code, std::string_view raw) {
  const std::string text = kiln_text::lossy_utf8(raw);
  std::string_view body = kiln_text::trim_ascii(text);
  const std::string digits = std::to_string(code);
  if (body.starts_with(digits)) {
    body.remove_prefix(digits.size());
    while (!body.empty() && (body.front() == '-' || body.front() == ' '))
      body.remove_prefix(1);
  }
  body = body.substr(0, body.find('\n'));
  if (body.ends_with('\r')) body.remove_suffix(1);
  return failure::Error::FtpReply{code, std::string(kiln_text::trim_ascii(body))};
}

failure::Error timed_out() {
  return failure::Error::Net{failure::NetKind::Timeout, {}};
}

failure::Error failure(const client::ClientError& error, failure::NetKind kind) {
  using Kind = client::ClientError::Kind;
  switch (error.kind) {
    case Kind::Io:
      // A refusal is passed on whole and comes before the time-out flag; the text is used when
      // neither is set.
      if (error.refusal) return failure::Error::Adapter{*error.refusal};
      if (error.timed_out) return timed_out();
      return net(kind, error.text);
    case Kind::Tls:
      return net(failure::NetKind::Tls, error.text);
    case Kind::Reply:
      return reply(error.reply.code, error.reply.text);
    case Kind::BadReply:
    case Kind::BadAddress:
      return net(kind, error.text);
  }
  return net(kind, error.text);
}

}  // namespace jvr_engine::ftp
