#!/usr/bin/env bash
# Regenerates data/tsunami_data.bin (and, with --preview PNG, a picture of it) byte for
# byte: depths from ETOPO5 (NOAA's 5 arc-minute global relief, public domain, shipped in
# Debian's ferret-datasets), the land mask from the GSHHG high-resolution shorelines of
# Debian's GMT, the four narrow straits kept open, and coastal cells that the 9 km relief
# smears into land or a few metres given the depth just offshore of them (--fill-shallow
# 10: no sea cell is shallower than 10 m). The grid builder adds the coastal stations and
# their forecast zones.
# With --refine R it builds the same area at R times the resolution (cells of 5.72096 / R
# km at the equator) from the same data, for convergence checks.
# Installs gmt, gmt-gshhg-high and ferret-datasets with apt-get when they are missing and
# it runs as root.
set -eu
cd "$(dirname "$0")/.."

out=data/tsunami_data.bin
preview=""
refine=1
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="$2"; shift 2 ;;
    --preview) preview="$2"; shift 2 ;;
    --refine) refine="$2"; shift 2 ;;
    -h|--help) echo "Usage: scripts/make_default_grid.sh [--out FILE] [--preview PNG] [--refine R]"; exit 0 ;;
    *) echo "make_default_grid.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

need=""
for p in gmt gmt-gshhg-high ferret-datasets; do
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

etopo=/usr/share/ferret-vis/data/etopo5.cdf
[ -r "$etopo" ] || etopo=$(dpkg -L ferret-datasets | grep '/etopo5\.cdf$' | head -n 1)
args=(--bathymetry "$etopo" --bathymetry-var ROSE --landmask "$work/mask.nc" --open-straits --fill-shallow 10
      --refine "$refine" --out "$out")
[ -n "$preview" ] && args+=(--preview "$preview")
"$build/tsunami_grid" "${args[@]}"
