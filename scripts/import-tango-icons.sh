#!/bin/sh
# Copies the built-in file-type icons from the tango-icon-theme package (public domain) into
# assets/icons/tango: a 16- and a 32-pixel PNG and the SVG of each name. Run again only to
# refresh the copies, which are checked in.
set -eu
src=${TANGO_DIR:-/usr/share/icons/Tango}
out=$(dirname "$0")/../assets/icons/tango
names="application-certificate application-x-executable audio-x-generic computer folder
folder-open font-x-generic image-x-generic media-optical network-workgroup package-x-generic
text-html text-x-generic text-x-script video-x-generic x-office-address-book x-office-calendar
x-office-document x-office-document-template x-office-drawing x-office-drawing-template
x-office-presentation x-office-presentation-template x-office-spreadsheet
x-office-spreadsheet-template"
[ -f "$src/index.theme" ] || { echo "no Tango icon theme in $src (apt-get install tango-icon-theme)" >&2; exit 1; }
mkdir -p "$out/16" "$out/32" "$out/scalable"
for name in $names; do
  for size in 16 32; do
    file=$(ls "$src/${size}x${size}"/*/"$name.png" | head -n 1)
    cp "$file" "$out/$size/$name.png"
  done
  cp "$(ls "$src/scalable"/*/"$name.svg" | head -n 1)" "$out/scalable/$name.svg"
done
echo "copied $(echo $names | wc -w) icons into $out"
