#include "skerrydownloadmanager/remote/paint_qr.hpp"

#include <qrencode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace skerrydownloadmanager::remote {
namespace {

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

constexpr int kMargin = 3;

}  // namespace

void paint_qr(winui::Painter& p, tk::Rect rect, std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return;
  const std::unique_ptr<QRcode, QrFree> code(
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M));
  if (!code) return;
  const int n = code->width;
  const int cells = n + 2 * kMargin;
  const float room = std::min(rect.max.x - rect.min.x, rect.max.y - rect.min.y);
  const float cell = std::max(1.f, std::floor(room / float(cells)));
  const float side = cell * float(cells);
  const float x0 = std::round(rect.min.x + (rect.max.x - rect.min.x - side) / 2);
  const float y0 = std::round(rect.min.y + (rect.max.y - rect.min.y - side) / 2);
  ImDrawList* list = p.list();
  list->AddRectFilled({x0, y0}, {x0 + side, y0 + side}, winui::draw_colour(palette::kWhite));
  const ImU32 black = winui::draw_colour(palette::kBlack);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if ((code->data[y * n + x] & 1) == 0) continue;
      const float left = x0 + cell * float(x + kMargin);
      const float top = y0 + cell * float(y + kMargin);
      list->AddRectFilled({left, top}, {left + cell, top + cell}, black);
    }
}

}  // namespace skerrydownloadmanager::remote
