/*
 * Makes a paste source that asks the platform's clipboard reader and passes the text on when it
 * answers.
 */
#include "jvr_toolkit/clipboard.hpp"

#include "jvr_platform/clipboard.hpp"

namespace tk {
namespace {

class ReaderPaste : public PasteSource {
 public:
  void request(PasteAnswer answer) override {
    auto& reader = jvr_platform::clipboard::reader();
    reader.when_answered(reader.ask(), [answer](std::optional<std::string> text) {
      // An answer without text gives nothing.
      if (text) answer.give(std::move(*text));
    });
  }
};

}  // namespace

std::shared_ptr<PasteSource> clipboard_paste_source() {
  return std::make_shared<ReaderPaste>();
}

}  // namespace tk
