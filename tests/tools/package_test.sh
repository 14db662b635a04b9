#!/usr/bin/env bash
# The Debian package: made by CPack from the build, unpacked with dpkg-deb -x into a
# scratch folder (never onto the system); the unpacked programs find the packaged grid
# without a path, run a short scenario from the packaged examples, and the man pages
# and the desktop entry are there.
# Usage: package_test.sh BUILD_DIR WORK_DIR
set -u
build="$1"
work="$2"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" || exit 1
if ! command -v dpkg-deb >/dev/null; then echo "skipped: dpkg-deb is not installed"; exit 0; fi
(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.txt" 2>&1 || { cat "$work/cpack.txt"; exit 1; }
deb=$(ls "$work"/pkg/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no .deb made"; cat "$work/cpack.txt"; exit 1; }
dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I cannot read $deb"
grep -q '^ Depends: .*libqt6' "$work/info.txt" || fail "the package does not depend on Qt: $(cat "$work/info.txt")"
root="$work/root"
dpkg-deb -x "$deb" "$root" || exit 1

for f in usr/bin/tsunami_gui usr/bin/tsunami_batch usr/bin/tsunami_grid usr/share/tsunami/tsunami_data.bin \
         usr/share/tsunami/examples/tohoku_megathrust.csv usr/share/applications/tsunami-gui.desktop \
         usr/share/man/man1/tsunami_gui.1.gz usr/share/man/man1/tsunami_batch.1.gz usr/share/man/man1/tsunami_grid.1.gz; do
    [ -e "$root/$f" ] || fail "the package lacks $f"
done
zcat "$root/usr/share/man/man1/tsunami_batch.1.gz" | grep -qF '\-\-sources' || fail "the batch man page has no options"
grep -q '^Exec=tsunami_gui' "$root/usr/share/applications/tsunami-gui.desktop" || fail "desktop entry: no Exec line"

# The unpacked programs, run from elsewhere, find the packaged grid by themselves.
cd "$work" || exit 1
"$root/usr/bin/tsunami_batch" --info >info.txt 2>&1 || fail "tsunami_batch --info: $(cat info.txt)"
grep -q '^extent: 113\.905 to 157\.637 E' info.txt || fail "--info: $(cat info.txt)"
"$root/usr/bin/tsunami_batch" --sources "$root/usr/share/tsunami/examples/tohoku_megathrust.csv" --steps 20 \
    --quiet --out run >run.txt 2>&1 || fail "short scenario: $(cat run.txt)"
grep -q '^Done: 20 steps' run.txt || fail "summary: $(cat run.txt)"
[ -s run/stations.csv ] || fail "the scenario wrote no stations.csv"

if [ "$failures" = 0 ]; then echo "package: all checks passed"; exit 0; fi
exit 1
