/*
 * Keeps one look for the whole process, handed out by copy; setting one without a theme falls back
 * to the classic palette.
 */
#include "skerrydownloadmanager/winui/look.hpp"

namespace skerrydownloadmanager::winui {
namespace {

Look& current() {
  static Look look{&palette::classic(), false};
  return look;
}

}  // namespace

Look look() {
  return current();
}

void set_look(Look look) {
  if (!look.theme) look.theme = &palette::classic();
  current() = look;
}

}  // namespace skerrydownloadmanager::winui
