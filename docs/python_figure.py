"""Draws docs/images/python_tohoku_2011.png: the 2011 example run from Python.

    PYTHONPATH=build/python /usr/bin/python3 docs/python_figure.py [OUT.png]

Two model hours of the 2011 finite-fault example (the rupture start on the epicentre,
strike 195 degrees) with the DART buoys of March 2011 as gauges: the maximum wave
height on the map, and the sea level the model records at each buoy.
"""
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import tsunami  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[1]
out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "docs" / "images" / "python_tohoku_2011.png"

grid = tsunami.load_grid(ROOT / "data" / "tsunami_data.bin")
with tsunami.Run(grid, quickff=ROOT / "data" / "examples" / "tohoku_2011_quickff.csv", at=(553, 328),
                 strike=195, gauges=ROOT / "data" / "gauges" / "dart_2011.csv") as run:
    run.run(hours=2)
    peak = np.where(grid.land == 1, np.nan, run.max_height)
    times_h = run.gauge_times_s / 3600.0
    series = run.gauge_series
    hours = run.time_s / 3600.0

fig, (ax_map, ax_ts) = plt.subplots(1, 2, figsize=(13, 5.2), gridspec_kw={"width_ratios": [1.35, 1]})
lon, lat = grid.lon, grid.lat
ax_map.set_facecolor("#d9d2c3")
mesh = ax_map.pcolormesh(lon, lat, peak, cmap="magma_r", vmin=0, vmax=3, shading="nearest")
fig.colorbar(mesh, ax=ax_map, label="maximum wave height (m)", extend="max")
ax_map.set_xlabel("longitude (°E)")
ax_map.set_ylabel("latitude (°N)")
ax_map.set_title(f"2011 Tohoku finite-fault example: maximum height after {hours:.0f} h")
ax_map.set_aspect(1.0 / np.cos(np.radians(lat.mean())))

for name, eta in series.items():
    ax_ts.plot(times_h, eta * 100.0, label=f"DART {name}", linewidth=1.2)
ax_ts.axhline(0.0, color="0.6", linewidth=0.6)
ax_ts.set_xlabel("model time (h)")
ax_ts.set_ylabel("sea level (cm)")
ax_ts.set_title("Sea level at the DART buoys (run.gauge_series)")
ax_ts.legend(fontsize=8)
fig.tight_layout()
out.parent.mkdir(parents=True, exist_ok=True)
fig.savefig(out, dpi=110)
print(out)
