#!/usr/bin/env bash
# Regenerates data/tsunami_data.bin (and, with --preview PNG, a picture of it) byte for
# byte: the GSHHG high-resolution shorelines from Debian's GMT give the land mask, the
# grid builder adds illustrative depths, coastal stations and their forecast zones.
# Installs gmt and gmt-gshhg-high with apt-get when they are missing and it runs as root.
set -eu
cd "$(dirname "$0")/.."

out=data/tsunami_data.bin
preview=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --preview) preview="$2"; shift 2 ;;
    -h|--help) echo "Usage: scripts/make_default_grid.sh [--out FILE] [--preview PNG]"; exit 0 ;;
    *) echo "make_default_grid.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

need=""
for p in gmt gmt-gshhg-high; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need="$need $p"
done
if [ -n "$need" ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y$need"
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq $need
fi

. scripts/ensure_deps.sh
build=${TSUNAMI_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tsunami_grid

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 0.01 degree (about 1 km) mask over the default grid's area, 1 on land, 0 on water.
(cd "$work" && gmt grdlandmask -R113.9/157.8/23.8/46.4 -I0.01 -Dh -N0/1 -Gmask.nc)

args=(--landmask "$work/mask.nc" --synthetic-depths --open-straits --nx 850 --ny 540 --out "$out")
[ -n "$preview" ] && args+=(--preview "$preview")
"$build/tsunami_grid" "${args[@]}"
