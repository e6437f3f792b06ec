#!/usr/bin/env bash
# Copies the "adwaita" and "breeze" icon sets into assets/icons/sets from the installed
# adwaita-icon-theme and breeze-icon-theme, by the table assets/icons/imported.tsv, and the
# Silk row images from famfamfam-silk (none of the three is needed to build).
# Usage: scripts/import-icon-sets.sh [ADWAITA_DIR [BREEZE_DIR]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
adwaita="${1:-/usr/share/icons/Adwaita}"
breeze="${2:-/usr/share/icons/breeze}"
out="$root/assets/icons/sets"
rm -rf "$out/adwaita" "$out/breeze"

# The theme's file for an icon name, kind and size; fails when the theme lacks it.
source_of() {
  local set="$1" kind="$2" size="$3" name="$4" found=""
  case "$set:$kind" in
    adwaita:symbolic) found="$(find "$adwaita/scalable" -name "$name-symbolic.svg" | sort | head -1)" ;;
    adwaita:png) found="$(find "$adwaita/${size}x${size}" -name "$name.png" | sort | head -1)" ;;
    adwaita:symbolic-png)
      found="$(find "$adwaita/${size}x${size}" -name "$name-symbolic.symbolic.png" | sort | head -1)" ;;
    breeze:symbolic | breeze:color)
      # Breeze draws its 24-pixel class on a 22-pixel grid.
      local dir="$size"
      [ "$size" = 24 ] && dir=22
      found="$(find "$breeze" -path "*/$dir/$name.svg" | sort | head -1)" ;;
  esac
  [ -n "$found" ] || { echo "import-icon-sets: $set has no $kind $name at $size" >&2; return 1; }
  echo "$found"
}

while IFS=$'\t' read -r set key kind sizes name; do
  case "$set" in '#'* | '') continue ;; esac
  for size in ${sizes//,/ }; do
    case "$kind" in
      symbolic) file="$key-symbolic.svg" ;;
      color) file="$key.svg" ;;
      png) file="$key.png" ;;
      symbolic-png) file="$key-symbolic.png" ;;
    esac
    from="$(source_of "$set" "$kind" "$size" "$name")"
    mkdir -p "$out/$set/$size"
    cp -L "$from" "$out/$set/$size/$file"
  done
done < "$root/assets/icons/imported.tsv"
cp /usr/share/doc/adwaita-icon-theme/copyright "$out/adwaita/COPYING" 2>/dev/null || true
cp /usr/share/doc/breeze-icon-theme/copyright "$out/breeze/COPYING" 2>/dev/null || true

# The fifteen Silk images of the built-in row icons, from famfamfam-silk (CC BY 2.5).
silk=/usr/share/icons/silk/16x16
mkdir -p "$root/assets/icons/silk"
for name in tick folder page_white film folder_go page_white_zip music folder_page \
            page_white_stack cross folder_link folder_delete application_xp arrow_up arrow_down; do
  cp -L "$silk/$name.png" "$root/assets/icons/silk/$name.png"
done
cp /usr/share/doc/famfamfam-silk/copyright "$root/assets/icons/silk/COPYING" 2>/dev/null || true
