#include "jvr_ipc/answer_kind.hpp"

#include "kiln_json/json_read.hpp"

namespace jvr_ipc {

namespace json = kiln_json;

AnswerKind answer_kind(std::string_view line) {
  if (line == word::kOk) return AnswerKind::Ok;
  if (line == word::kGone) return AnswerKind::Gone;
  if (line == word::kDenied) return AnswerKind::Denied;
  if (line == word::kTimeout) return AnswerKind::Timeout;
  if (line == word::kTooLarge) return AnswerKind::TooLarge;
  if (line.empty()) return AnswerKind::Empty;
  // Only the syntax matters here: nothing below the top level is built.
  auto value = json::parse(line, json::Shape{.open = false});
  if (value && value->is_object()) return AnswerKind::Record;
  return AnswerKind::Other;
}

}  // namespace jvr_ipc
