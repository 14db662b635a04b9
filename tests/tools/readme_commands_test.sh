#!/usr/bin/env bash
# Every command the README shows in a code block runs as shown: the block's lines that
# start with build/tsunami_batch, gmt or echo (with their continuation lines), from the
# top of a scratch copy of the checkout's layout (data/ and build/ linked in), in the
# README's order, so that a later command finds what an earlier one wrote. Commands
# that name files the README leaves to the user (GEBCO.nc, my_grid.bin, s.txt) are
# skipped with a message.
# Usage: readme_commands_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
src="$1"
build="$2"
work="$3"
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
ln -s "$src/data" data
ln -s "$build" build
python3 - "$src/README.md" >commands.txt <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for block in re.findall(r"^```[^\n]*\n(.*?)^```", text, flags=re.S | re.M):
    command = ""
    for line in block.splitlines():
        if command:
            command += " " + line.strip()
        elif re.match(r"(build/tsunami_batch|gmt |echo )", line):
            command = line.split("   #")[0].strip()
        else:
            continue
        if command.endswith("\\"):
            command = command[:-1].rstrip()
        elif command.endswith("|"):
            pass
        else:
            print(command)
            command = ""
PY
failures=0
n=0
while IFS= read -r command; do
    case "$command" in
        *GEBCO.nc*|*my_grid.bin*|*s.txt*) echo "skipped (needs the user's own file): $command"; continue ;;
    esac
    n=$((n + 1))
    if ! timeout 300 bash -c "$command" >"out_$n.txt" 2>&1; then
        echo "FAIL: $command"
        tail -5 "out_$n.txt"
        failures=$((failures + 1))
    fi
done <commands.txt
[ "$n" -ge 4 ] || { echo "FAIL: only $n commands found in the README"; exit 1; }
if [ "$failures" = 0 ]; then echo "README commands: all $n ran"; exit 0; fi
exit 1
