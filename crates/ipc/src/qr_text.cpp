/*
 * Draws a payload as a QR code in block characters, two module rows to a text line, and builds the
 * pairing answer that carries such a drawing. An empty string means that no code could be made.
 */
#include <qrencode.h>

#include <climits>
#include <memory>

#include "jvr_ipc/api.hpp"

namespace jvr_ipc::api {
namespace {

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrFree>;

// Scanners need a quiet zone; two modules is the least phone cameras read reliably.
constexpr int kBorder = 2;

// Light modules are drawn filled so that the code reads on a dark terminal background.
constexpr std::string_view kBothLight = "\u2588";
constexpr std::string_view kUpperLight = "\u2580";
constexpr std::string_view kLowerLight = "\u2584";
constexpr std::string_view kBothDark = " ";

}  // namespace

std::string qr_text(std::string_view payload) {
  if (payload.empty() || payload.size() > INT_MAX) return {};
  QrPtr code(QRcode_encodeData(static_cast<int>(payload.size()),
                               reinterpret_cast<const unsigned char*>(payload.data()), 0,
                               QR_ECLEVEL_L));
  if (!code) return {};
  const int n = code->width;
  auto dark = [&](int x, int y) {
    // Coordinates outside the code count as light, which draws the border and fills the missing
    // lower row when the height is odd.
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    return (code->data[y * n + x] & 1) != 0;
  };
  try {
    std::string out;
    // For n = 21, y runs from -2 to 22 in steps of 2: 13 lines of 25 characters.
    for (int y = -kBorder; y < n + kBorder; y += 2) {
      for (int x = -kBorder; x < n + kBorder; ++x) {
        bool upper = !dark(x, y);
        bool lower = !dark(x, y + 1);
        out += upper ? (lower ? kBothLight : kUpperLight) : (lower ? kLowerLight : kBothDark);
      }
      out += '\n';
    }
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

PairAnswer pair_answer(std::string code, std::vector<std::string> urls) {
  PairAnswer a;
  // The drawing must come before the moves below, which give away code and urls.
  if (!urls.empty()) a.qr = qr_text(urls.front() + "#pair=" + code);
  a.code = std::move(code);
  a.urls = std::move(urls);
  return a;
}

}  // namespace jvr_ipc::api
