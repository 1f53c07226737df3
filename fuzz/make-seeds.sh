#!/usr/bin/env bash
# Regenerates the seed corpora of the decoder fuzz targets from the codec fixtures, files
# that image_convert writes and a few variants made with ImageMagick. Needs a ci build.
set -euo pipefail
cd "$(dirname "$0")/.."
conv=build/ci/bench/image_convert
fix=tests/fixtures/cximage
out=fuzz/corpus
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Only the decoder corpora are made here; the other targets keep their own seeds, and the
# hand-made hostile inputs (crafted-*, each named after what it claims) stay.
for t in bmp gif jpg png ico tif tga pcx wbmp wmf jpeg2000 pgx pnm ras dib imageformat; do
  mkdir -p "$out/decode_$t"
  find "$out/decode_$t" -type f ! -name 'crafted-*' -delete
done

ours() { # ours FORMAT-EXTENSION TARGET: the three fixture pictures written by the kit
  for src in colour-raw.ppm grey-raw.pgm mono-raw.pbm; do
    $conv "$fix/$src" "$out/decode_$2/kit-${src%%.*}.$1" 2>/dev/null || true
  done
}
half() { # half FILE: a copy cut in the middle
  local f=$1
  head -c $(( $(stat -c %s "$f") / 2 )) "$f" > "${f%.*}-cut.${f##*.}"
}

cp $fix/*.bmp "$out/decode_bmp/"; ours bmp bmp
cp $fix/*.ico "$out/decode_ico/"; ours ico ico
cp $fix/*.tga "$out/decode_tga/"; ours tga tga
cp $fix/*.pcx "$out/decode_pcx/"; ours pcx pcx
cp $fix/*.wbmp "$out/decode_wbmp/"; ours wbmp wbmp
cp $fix/*.p?m "$out/decode_pnm/"; ours ppm pnm
cp $fix/*.ras "$out/decode_ras/"; ours ras ras
cp $fix/*.pgx "$out/decode_pgx/"; ours pgx pgx
cp $fix/*.jp2 $fix/*.j2k "$out/decode_jpeg2000/"; ours jp2 jpeg2000; ours j2c jpeg2000
ours gif gif; ours jpg jpg; ours png png; ours tif tif

convert "$fix/colour-raw.ppm" -interlace GIF "$out/decode_gif/im-interlaced.gif"
convert -delay 10 "$fix/colour-raw.ppm" "$fix/colour-plain.ppm" -loop 0 "$out/decode_gif/im-two-frames.gif"
convert "$fix/colour-raw.ppm" -interlace JPEG "$out/decode_jpg/im-progressive.jpg"
convert "$fix/colour-raw.ppm" -colorspace CMYK "$out/decode_jpg/im-cmyk.jpg"
convert "$fix/colour-raw.ppm" -interlace PNG -depth 16 "$out/decode_png/im-interlaced-16bit.png"
convert "$fix/colour-raw.ppm" -transparent white -type PaletteAlpha "$out/decode_png/im-palette-trns.png"
convert "$fix/colour-raw.ppm" -compress Zip -define tiff:tile-geometry=16x16 "$out/decode_tif/im-tiled-zip.tif"
convert "$fix/mono-raw.pbm" -compress Fax "$out/decode_tif/im-fax-g3.tif"
convert "$fix/colour-raw.ppm" -compress JPEG "$out/decode_tif/im-jpeg.tif"
python3 - "$out/decode_wmf/rectangle.wmf" <<'PY'
import struct, sys
v = struct.pack('<IHhhhhHI', 0x9AC6CDD7, 0, 0, 0, 40, 20, 96, 0)
s = 0
for i in range(0, 20, 2):
    s ^= struct.unpack('<H', v[i:i + 2])[0]
v += struct.pack('<H', s)
at = len(v)
v += struct.pack('<HHHIHIH', 1, 9, 0x300, 0, 1, 7, 0)
def rec(f, *p):
    global v
    v += struct.pack('<IH', 3 + len(p), f) + b''.join(struct.pack('<H', x) for x in p)
rec(0x20B, 0, 0); rec(0x20C, 20, 40); rec(0x2FC, 0, 0xFF, 0, 0); rec(0x12D, 0)
rec(0x41B, 20, 40, 0, 0); rec(0x418, 15, 30, 5, 10); rec(0)
v = v[:at + 6] + struct.pack('<I', (len(v) - at) // 2) + v[at + 10:]
open(sys.argv[1], 'wb').write(v)
PY
for f in $fix/*.bmp; do tail -c +15 "$f" > "$out/decode_dib/$(basename "${f%.bmp}").dib"; done
for d in bmp gif jpg png ico tif tga pcx wbmp pnm ras pgx jpeg2000 wmf; do
  first=$(ls "$out/decode_$d" | grep -v '^crafted-' | head -1)
  half "$out/decode_$d/$first"
  cp "$out/decode_$d/$first" "$out/decode_imageformat/$d-$first"
done
du -sh "$out"
