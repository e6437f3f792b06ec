#pragma once
// Read-only fields, editable combo boxes and the scrolling text area.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// The text wrapped as one left-to-right isolate, with the isolates and embeddings inside it
// dropped so that none leaks out.
std::string ltr_isolate(std::string_view text);

struct FieldIcon {
  tk::Images& images;
  fileicons::What what;
};

tk::Response readonly_field(tk::Ui& ui, tk::Rect rect, std::string_view text,
                            std::string_view name);
tk::Response readonly_field(tk::Ui& ui, tk::Rect rect, std::string_view text,
                            bool isolate_when_mirrored, std::string_view name, std::int32_t a,
                            std::int32_t b);
// A read-only field named by the caption it stands under or beside, its text as its value.
tk::Response readonly_captioned(tk::Ui& ui, tk::Rect rect, std::string_view caption,
                                std::string_view text, std::string_view name);
tk::Response readonly_with_icon(tk::Ui& ui, tk::Rect rect, std::string_view text,
                                std::string_view name, std::int32_t n,
                                std::optional<FieldIcon> icon);
// A drawn text read by screen readers as a label; it takes no pointer from the text.
void readable(tk::Ui& ui, tk::Rect rect, std::string_view name, std::string_view text);

tk::Response combo_edit(tk::Ui& ui, tk::Rect rect, std::string& text);
tk::Response combo_arrow(tk::Ui& ui, tk::Rect rect, std::string_view name, bool open);
void combo_chevron(Painter& p, tk::Rect rect);
// The history entry Down or Up picks this frame while the box has focus and the list is shut.
std::optional<std::size_t> history_keys(tk::Ui& ui, const tk::Response& box, std::size_t n,
                                        std::optional<std::size_t> current);
// The rule of history_keys for one key.
std::optional<std::size_t> history_step(bool down, std::size_t n,
                                        std::optional<std::size_t> current);

// Wrapped read-only text in `rect`, scrolled by rows with the wheel, the window's keys and
// its own bar; its offset is stored under `id`.
void scroll_text(tk::Ui& ui, tk::Id id, tk::Rect rect, std::string_view text,
                 palette::Colour colour, float line_height);
// The stored offset in rows, 0 when none.
float scroll_text_offset(tk::Ui& ui, tk::Id id);

}  // namespace skerrydownloadmanager::winui
