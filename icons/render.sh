#!/usr/bin/env bash
# Renders every icon image from the one source drawing, icons/vimora.svg:
#   16x16.png 32x32.png 48x48.png 64x64.png 128x128.png 128x128@2x.png (256 px)
#   16x16.rgba   raw 16 x 16 RGBA (R,G,B,A, rows top to bottom, 1,024 bytes) compiled into the host
#   icon.ico     the six PNGs, each stored PNG-compressed, 32 bits per pixel
#   icon.icns    16, 32, 48, 128 and 256 px (the sizes the icns format has)
# The renders are committed; run this after changing the drawing. Needs Debian's librsvg2-bin,
# imagemagick and icnsutils (scripts/install-deps.sh package). The output is byte-for-byte
# reproducible, so a re-run without a change to the drawing leaves git clean.
set -euo pipefail
cd "$(dirname "$0")"
source=vimora.svg

png_name() { if [ "$1" -eq 256 ]; then echo 128x128@2x.png; else echo "$1x$1.png"; fi; }
sizes=(16 32 48 64 128 256)

for size in "${sizes[@]}"; do
  rsvg-convert --width "$size" --height "$size" --format png "$source" --output "$(png_name "$size")"
done

# ImageMagick writes straight (not premultiplied) alpha here, the layout GdkPixbuf expects.
convert 16x16.png -depth 8 rgba:16x16.rgba
[ "$(stat -c %s 16x16.rgba)" -eq 1024 ] || { echo "render: 16x16.rgba is not 1,024 bytes" >&2; exit 1; }

# ImageMagick stores icon images below 256 px as bitmaps, so the icon file is assembled here:
# a 6-byte header, one 16-byte directory entry per image, then the PNG files unchanged.
# shellcheck disable=SC2059  # the format is built as an escape on purpose: it writes one raw byte
byte() { printf "\\x$(printf %02x $(($1 & 255)))"; }
le16() { byte "$1"; byte $(($1 >> 8)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
{
  le16 0; le16 1; le16 ${#sizes[@]}
  offset=$((6 + 16 * ${#sizes[@]}))
  for size in "${sizes[@]}"; do
    bytes=$(stat -c %s "$(png_name "$size")")
    # Width and height are one byte each; 0 stands for 256.
    byte "$size"; byte "$size"; byte 0; byte 0
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for size in "${sizes[@]}"; do cat "$(png_name "$size")"; done
} >icon.ico

png2icns icon.icns 16x16.png 32x32.png 48x48.png 128x128.png 128x128@2x.png >/dev/null
echo "render: wrote $(for s in "${sizes[@]}"; do printf '%s ' "$(png_name "$s")"; done)16x16.rgba icon.ico icon.icns"
