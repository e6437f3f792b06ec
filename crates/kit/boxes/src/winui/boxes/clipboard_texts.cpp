/*
 * Adapts the platform's clipboard reader to the ticket interface the menus use, keeping the last
 * served text for menus whose own ticket is still pending.
 */
#include "jvr_platform/clipboard.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::winui {

namespace {

namespace clip = jvr_platform::clipboard;

// Tickets of the program's reader; UI thread only.
class ReaderTexts : public ClipboardTexts {
 public:
  std::uint64_t ask() override { return clip::reader().ask(); }
  std::optional<std::optional<std::string>> answer(std::uint64_t ticket) override {
    const clip::Answer a = clip::reader().answer(ticket);
    if (std::holds_alternative<clip::Pending>(a)) return std::nullopt;
    // A clipboard without text also replaces the last one. The result is then an engaged outer
    // optional holding none, which callers can tell from a pending ticket.
    last_ = std::get<std::optional<std::string>>(a);
    return last_;
  }
  std::optional<std::string> last() override { return last_; }

 private:
  std::optional<std::string> last_;
};

}  // namespace

std::shared_ptr<ClipboardTexts> reader_clipboard_texts() {
  return std::make_shared<ReaderTexts>();
}

}  // namespace skerrydownloadmanager::winui
