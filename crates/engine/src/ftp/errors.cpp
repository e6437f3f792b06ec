#include "jvr_engine/ftp/errors.hpp"

#include "failure.hpp"
#include "jvr_engine/html/html.hpp"
#include "jvr_engine/tls/cert_problem.hpp"
#include "text/trim.hpp"

namespace jvr_engine::ftp {
namespace {

using jvr_engine::text::trim_ascii;

}  // namespace

download::Error net(download::NetKind kind, std::string_view text) {
  if (text.find(tls::kNoRootsText) != std::string_view::npos)
    return download::Error::NoCertificates{};
  return download::Error::Net{kind, download::strip_os_error_code(text)};
}

download::Error reply(std::uint32_t code, std::string_view raw) {
  const std::string text = html::lossy_utf8(raw);
  std::string_view body = trim_ascii(text);
  const std::string digits = std::to_string(code);
  if (body.starts_with(digits)) {
    body.remove_prefix(digits.size());
    while (!body.empty() && (body.front() == '-' || body.front() == ' '))
      body.remove_prefix(1);
  }
  body = body.substr(0, body.find('\n'));
  if (body.ends_with('\r')) body.remove_suffix(1);
  return download::Error::FtpReply{code, std::string(trim_ascii(body))};
}

download::Error timed_out() {
  return download::Error::Net{download::NetKind::Timeout, {}};
}

download::Error failure(const client::ClientError& error, download::NetKind kind) {
  using Kind = client::ClientError::Kind;
  switch (error.kind) {
    case Kind::Io:
      if (error.refusal) return download::Error::Adapter{*error.refusal};
      if (error.timed_out) return timed_out();
      return net(kind, error.text);
    case Kind::Tls:
      return net(download::NetKind::Tls, error.text);
    case Kind::Reply:
      return reply(error.reply.code, error.reply.text);
    case Kind::BadReply:
    case Kind::BadAddress:
      return net(kind, error.text);
  }
  return net(kind, error.text);
}

}  // namespace jvr_engine::ftp
