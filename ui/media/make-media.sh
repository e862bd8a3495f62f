#!/usr/bin/env bash
# Draws the launcher's media into ui/src/assets/media: the logo (hand-written SVG), the Nevrel
# tool icon, the three page backdrops, the play loop (VP9 and H.264) and its poster. Needs python3, librsvg2-bin,
# imagemagick and ffmpeg from Debian. Its output is committed, so the build never runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../src/assets/media"
jobs=${JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in python3 rsvg-convert convert ffmpeg; do
  command -v "$tool" >/dev/null || { echo "make-media.sh needs $tool" >&2; exit 1; }
done
mkdir -p "$out"

python3 "$here/scenes.py" "$work"
cp "$here/src/velmo-logo-full.svg" "$out/velmo-logo-full.svg"

rsvg-convert -w 1254 -h 1254 "$work/nevrel-icon.svg" -o "$work/nevrel-icon.png"
convert "$work/nevrel-icon.png" -strip -define png:compression-level=9 "$out/nevrel-icon.png"

# A little grain keeps the gradients from banding once the scene is dimmed.
still() {
  local name=$1 width=$2 height=$3 quality=$4
  rsvg-convert -w "$width" -h "$height" "$work/$name.svg" -o "$work/$name.png"
  convert "$work/$name.png" -background black -alpha remove -attenuate 0.25 +noise Gaussian \
    -strip -sampling-factor 4:2:0 -interlace JPEG -quality "$quality" "$out/$name.jpg"
}
still nb-night-avenue 1800 1012 84
still nb-everglades 1800 1012 84
still nb-causeway 1800 1012 84

# The play loop: 255 frames at 30 per second, every motion periodic so the loop has no seam.
find "$work/beach" -name '*.svg' -print0 | sort -z |
  xargs -0 -P "$jobs" -I{} sh -c 'rsvg-convert -w 1280 -h 720 -b "#000" "$1" -o "${1%.svg}.png"' _ {}
ffmpeg -loglevel error -y -framerate 30 -i "$work/beach/f%04d.png" -frames:v 255 \
  -vf "noise=alls=5:allf=t" -c:v libx264 -preset slow -crf 21 -pix_fmt yuv420p \
  -movflags +faststart -an "$out/05-beach-loop.mp4"
# The same frames in VP9, which the window offers first: WebKitGTK decodes it with GStreamer's
# good plugins, while H.264 needs decoders Debian keeps apart.
ffmpeg -loglevel error -y -framerate 30 -i "$work/beach/f%04d.png" -frames:v 255 \
  -vf "noise=alls=5:allf=t" -c:v libvpx-vp9 -b:v 0 -crf 36 -row-mt 1 -deadline good -cpu-used 2 \
  -pix_fmt yuv420p -an "$out/05-beach-loop.webm"
convert "$work/beach/f0000.png" -strip -sampling-factor 4:2:0 -interlace JPEG -quality 86 \
  "$out/05-beach-poster.jpg"

ls -l "$out"
