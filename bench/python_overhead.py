"""What the Python module costs over the batch runner: run.step(2160) against
tsunami_batch --steps 2160 of the same scenario, taken in turn (A B A B ...), so a
machine whose speed drifts affects both alike.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py [--rounds N] [--threads N]

Both figures are the time of the 2160 steps alone: the batch runner's own "s wall"
of its summary line (its step loop) and the Python clock around run.step. Set-up and
result files are left out of both. Prints each round, the medians and the median of
the per-round ratios python / batch.
"""
import argparse
import pathlib
import re
import statistics
import subprocess
import time

import tsunami

ROOT = pathlib.Path(__file__).resolve().parents[1]
GRID = ROOT / "data" / "tsunami_data.bin"
SOURCES = ROOT / "data" / "examples" / "tohoku_megathrust.csv"
STEPS = 2160


def batch_seconds(batch, threads):
    out = subprocess.run([str(batch), str(GRID), "--sources", str(SOURCES), "--steps", str(STEPS), "--threads",
                          str(threads), "--quiet", "--wave-speed", "specified"],
                         check=True, capture_output=True, text=True).stdout
    return float(re.search(r"steps, [0-9.]+ model hours, ([0-9.]+) s wall", out).group(1))


def python_seconds(grid, threads):
    with tsunami.Run(grid, sources=SOURCES, threads=threads, wave_speed="specified") as run:
        started = time.perf_counter()
        run.step(STEPS)
        return time.perf_counter() - started


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--threads", type=int, default=0, help="wave step threads, 0: all cores")
    parser.add_argument("--batch", default=str(ROOT / "build" / "tsunami_batch"))
    args = parser.parse_args()
    grid = tsunami.load_grid(GRID)
    batch_seconds(args.batch, args.threads)   # warm-up of both
    python_seconds(grid, args.threads)
    rows = []
    for i in range(args.rounds):
        b = batch_seconds(args.batch, args.threads)
        p = python_seconds(grid, args.threads)
        rows.append((b, p))
        print(f"round {i + 1}: tsunami_batch {b:.3f} s, run.step {p:.3f} s, ratio {p / b:.3f}")
    print(f"median: tsunami_batch {statistics.median(b for b, _ in rows):.3f} s, "
          f"run.step {statistics.median(p for _, p in rows):.3f} s, "
          f"ratio python/batch {statistics.median(p / b for b, p in rows):.3f}")


if __name__ == "__main__":
    main()
