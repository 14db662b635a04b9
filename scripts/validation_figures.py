#!/usr/bin/python3
"""Figures and tables of docs/validation.md.

    scripts/validation_figures.py [BUILD_DIR]      (default: build)

Runs BUILD_DIR/tsunami_validate (flat sea, Gaussian hump, slope, closed basin) and
BUILD_DIR/tsunami_batch (the 2011 event at the DART buoys 21418 and 21413, and on a grid
of twice the resolution that scripts/make_default_grid.sh --refine 2 builds from the same
data), writes the figures into docs/validation/ and replaces each table of
docs/validation.md between its "<!-- begin NAME -->" and "<!-- end NAME -->" lines. Needs
numpy and matplotlib (Debian python3-numpy, python3-matplotlib), and for the finer grid
what make_default_grid.sh installs. Takes about two minutes.
"""
import csv
import os
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
FIGURES = os.path.join(ROOT, "docs", "validation")
DOC = os.path.join(ROOT, "docs", "validation.md")
GRID = os.path.join(ROOT, "data", "tsunami_data.bin")
BUOYS = ["21418", "21413"]
MODES = ["physical", "specified"]
# The first minutes of 21418 are its pressure sensor shaken by the earthquake; no wave
# reaches either buoy that early.
SKIP_S = 900


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return [r for r in csv.DictReader(f)]


def series(path, t_key="time_s", v_key="eta_m"):
    rows = read_csv(path)
    return np.array([float(r[t_key]) for r in rows]), np.array([float(r[v_key]) for r in rows])


def save(fig, name):
    fig.tight_layout()
    fig.savefig(os.path.join(FIGURES, name), dpi=110)
    plt.close(fig)


# --- The 2011 event: onset and first crest -------------------------------------------

def first_crest(t, eta, skip_s, from_start_level=False):
    """First local maximum after skip_s that reaches half the series' highest level
    within four hours, its time and height; and the onset, the last up-crossing of 2 cm
    before it (linear between samples). With from_start_level, levels count from the one
    at skip_s: a model's static uplift left at the buoy by the source, which a pressure
    gauge on the sea floor does not see, is no wave. None when the series never rises."""
    keep = (t >= skip_s) & (t <= 4 * 3600)
    t, eta = t[keep], eta[keep]
    if from_start_level and len(eta):
        eta = eta - eta[0]
    if len(eta) < 3 or eta.max() <= 0.02:
        return None
    floor = 0.5 * eta.max()
    peak = next(i for i in range(1, len(eta) - 1) if eta[i] >= floor and eta[i] >= eta[i - 1] and eta[i] > eta[i + 1])
    onset = None
    for j in range(peak, 0, -1):
        if eta[j - 1] < 0.02 <= eta[j]:
            onset = t[j - 1] + (0.02 - eta[j - 1]) / (eta[j] - eta[j - 1]) * (t[j] - t[j - 1])
            break
    return {"onset_s": onset, "peak_s": t[peak], "peak_m": eta[peak]}


def batch_help():
    return subprocess.run([os.path.join(BUILD, "tsunami_batch"), "--help"], capture_output=True, text=True).stdout


def dart_scenarios():
    """The shipped sources of the 2011 event, and the USGS QuakeML event when the batch
    runner reads QuakeML."""
    ex = os.path.join(ROOT, "data", "examples")
    out = [("example megathrust", ["--sources", os.path.join(ex, "tohoku_megathrust.csv")]),
           ("quick finite fault", ["--quickff", os.path.join(ex, "tohoku_2011_quickff.csv"), "--at", "553,328",
                                   "--strike", "195"])]
    quakeml = os.path.join(ex, "tohoku_2011_usgs.xml")
    if os.path.exists(quakeml) and "--quakeml" in batch_help():
        out.append(("USGS QuakeML", ["--quakeml", quakeml]))
    return out


def run_dart(work):
    gauges = os.path.join(ROOT, "data", "gauges", "dart_2011.csv")
    runs = []
    for name, args in dart_scenarios():
        variants = [(m, ["--wave-speed", m]) for m in MODES]
        if name == "example megathrust":
            variants.append(("physical, undamped", ["--wave-speed", "physical", "--height-decay", "off",
                                                    "--coastal-absorption", "off"]))
        for label, extra in variants:
            out = os.path.join(work, "dart_%d" % len(runs))
            cmd = [os.path.join(BUILD, "tsunami_batch"), GRID, *args, *extra, "--hours", "4", "--quiet",
                   "--gauges", gauges, "--out", out]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
            runs.append({"source": name, "mode": label, "dir": out})
            print("  " + " ".join(os.path.relpath(c, ROOT) if c.startswith(ROOT) else c for c in cmd[1:]),
                  file=sys.stderr)
    return runs


def dart_section(work):
    runs = run_dart(work)
    rows = ["| buoy | source | wave speed | onset min (Δ) | first crest min (Δ) | crest m (ratio) |",
            "|---|---|---|---|---|---|"]
    for buoy in BUOYS:
        t_obs, e_obs = series(os.path.join(ROOT, "data", "dart", "dart_%s_2011.csv" % buoy))
        obs = first_crest(t_obs, e_obs, SKIP_S)
        rows.append("| %s | observed | | %.1f | %.1f | %.2f |" % (buoy, obs["onset_s"] / 60, obs["peak_s"] / 60,
                                                                  obs["peak_m"]))
        fig, ax = plt.subplots(figsize=(9, 4.2))
        ax.plot(t_obs / 60, e_obs, color="black", lw=2.2, label="DART %s, observed (detided)" % buoy)
        for r in runs:
            t, e = series(os.path.join(r["dir"], "gauge_%s.csv" % buoy))
            m = first_crest(t, e, SKIP_S, from_start_level=True)
            style = "-" if r["mode"].startswith("physical") else "--"
            ax.plot(t / 60, e, style, lw=1.2, label="%s, %s" % (r["source"], r["mode"]))
            if m is None:
                rows.append("| %s | %s | %s | – | – | – |" % (buoy, r["source"], r["mode"]))
                continue
            onset = "–" if m["onset_s"] is None else "%.1f (%+.1f %%)" % (
                m["onset_s"] / 60, 100 * (m["onset_s"] / obs["onset_s"] - 1))
            rows.append("| %s | %s | %s | %s | %.1f (%+.1f %%) | %.2f (%.2f) |" % (
                buoy, r["source"], r["mode"], onset, m["peak_s"] / 60, 100 * (m["peak_s"] / obs["peak_s"] - 1),
                m["peak_m"], m["peak_m"] / obs["peak_m"]))
        ax.set_xlim(0, 180 if buoy == "21418" else 240)
        ax.set_xlabel("minutes after 05:46:24 UTC, 11 March 2011")
        ax.set_ylabel("sea level (m)")
        ax.set_title("DART %s: observed and modelled" % buoy)
        ax.grid(alpha=0.3)
        ax.legend(fontsize=7, loc="upper right")
        save(fig, "dart_%s.png" % buoy)
    return "\n".join(rows)


# --- Convergence: the default grid against one of twice its resolution ----------------

CONVERGENCE_BUOYS = ["21418", "21401", "21413", "21419"]


def convergence_section(work):
    fine = os.path.join(work, "grid_refine2.bin")
    env = dict(os.environ, TSUNAMI_BUILD_DIR=BUILD)
    subprocess.run([os.path.join(ROOT, "scripts", "make_default_grid.sh"), "--refine", "2", "--out", fine],
                   check=True, env=env, stdout=subprocess.DEVNULL)
    print("  scripts/make_default_grid.sh --refine 2 --out FINE.bin", file=sys.stderr)
    gauges = os.path.join(ROOT, "data", "gauges", "dart_2011.csv")
    quakeml = os.path.join(ROOT, "data", "examples", "tohoku_2011_usgs.xml")
    variants = [("physical", []), ("physical, undamped", ["--height-decay", "off", "--coastal-absorption", "off"])]
    results = {}
    for label, extra in variants:
        for grid_name, grid in (("default", GRID), ("refined", fine)):
            out = os.path.join(work, "conv_%s_%d" % (grid_name, len(results)))
            cmd = [os.path.join(BUILD, "tsunami_batch"), grid, "--quakeml", quakeml, *extra, "--hours", "4",
                   "--quiet", "--gauges", gauges, "--out", out]
            done = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
            wall = float(done.split(" s wall")[0].rsplit(" ", 1)[1])
            results[(label, grid_name)] = {"dir": out, "wall_s": wall}
            shown = [os.path.relpath(c, ROOT) if c.startswith(ROOT) else c for c in cmd[1:]]
            print("  " + " ".join("FINE.bin" if c == fine else c for c in shown), file=sys.stderr)
    rows = ["| buoy | run | onset min, default / refined (Δ) | first crest min (Δ) | crest m (ratio) |",
            "|---|---|---|---|---|"]
    fig, axes = plt.subplots(1, 2, figsize=(10, 4.0))
    for buoy in CONVERGENCE_BUOYS:
        for label, _ in variants:
            a = first_crest(*series(os.path.join(results[(label, "default")]["dir"], "gauge_%s.csv" % buoy)),
                            SKIP_S, from_start_level=True)
            b = first_crest(*series(os.path.join(results[(label, "refined")]["dir"], "gauge_%s.csv" % buoy)),
                            SKIP_S, from_start_level=True)
            if a is None or b is None or a["onset_s"] is None or b["onset_s"] is None:
                rows.append("| %s | %s | – | – | – |" % (buoy, label))
                continue
            rows.append("| %s | %s | %.1f / %.1f (%+.1f %%) | %.1f / %.1f (%+.1f %%) | %.2f / %.2f (%.3f) |" % (
                buoy, label, a["onset_s"] / 60, b["onset_s"] / 60, 100 * (b["onset_s"] / a["onset_s"] - 1),
                a["peak_s"] / 60, b["peak_s"] / 60, 100 * (b["peak_s"] / a["peak_s"] - 1),
                a["peak_m"], b["peak_m"], b["peak_m"] / a["peak_m"]))
    for ax, buoy in zip(axes, ["21418", "21413"]):
        t_obs, e_obs = series(os.path.join(ROOT, "data", "dart", "dart_%s_2011.csv" % buoy))
        ax.plot(t_obs / 60, e_obs, color="black", lw=2.0, label="observed (detided)")
        for grid_name, style in (("default", "-"), ("refined", "--")):
            t, e = series(os.path.join(results[("physical", grid_name)]["dir"], "gauge_%s.csv" % buoy))
            keep = t >= SKIP_S
            e = e - e[keep][0]
            ax.plot(t[keep] / 60, e[keep], style, lw=1.3,
                    label="USGS QuakeML, " + ("default grid" if grid_name == "default" else "grid refined twice"))
        ax.set_xlim(15, 120 if buoy == "21418" else 180)
        ax.set_xlabel("minutes after 05:46:24 UTC")
        ax.set_title("DART %s" % buoy)
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("sea level (m)")
    axes[0].legend(fontsize=7, loc="upper right")
    save(fig, "convergence.png")
    wall = results[("physical", "default")]["wall_s"], results[("physical", "refined")]["wall_s"]
    rows.append("")
    rows.append("Four model hours took %.1f s on the default grid and %.1f s on the refined one (%.1f times as long)."
                % (wall[0], wall[1], wall[1] / wall[0]))
    return "\n".join(rows)


# --- Theory cases (tsunami_validate) ---------------------------------------------------

def speed_section(d):
    rows = ["| latitude | wave speed | east / √(gh) | north / √(gh) | exact solution / √(gh) |",
            "|---|---|---|---|---|"]
    for r in read_csv(os.path.join(d, "speed.csv")):
        rows.append("| %s° N | %s | %.4f | %.4f | %.4f |" % (r["lat_deg"], r["mode"], float(r["east_ratio"]),
                                                          float(r["north_ratio"]), float(r["reference_ratio"])))
    return "\n".join(rows)


def hump_section(d):
    rows = ["| wave speed | direction | distance km | crest s, model / exact (Δ) | crest m, model / exact (Δ) |",
            "|---|---|---|---|---|"]
    for r in read_csv(os.path.join(d, "hump_crests.csv")):
        mt, rt, mh, rh = (float(r[k]) for k in ("model_t_s", "reference_t_s", "model_m", "reference_m"))
        rows.append("| %s | %s | %s | %.0f / %.0f (%+.2f %%) | %.4f / %.4f (%+.2f %%) |" % (
            r["mode"], r["direction"], r["distance_km"], mt, rt, 100 * (mt / rt - 1), mh, rh, 100 * (mh / rh - 1)))
    data = read_csv(os.path.join(d, "hump.csv"))
    fig, axes = plt.subplots(3, 3, figsize=(11, 7.5), sharey="col")
    for i, direction in enumerate(["east", "north", "south"]):
        for j, km in enumerate(["100", "300", "600"]):
            ax = axes[i][j]
            for mode, style in (("physical", "-"), ("specified", "--")):
                sel = [r for r in data if r["mode"] == mode and r["direction"] == direction and r["target_km"] == km]
                t = np.array([float(r["t_s"]) for r in sel]) / 60
                ax.plot(t, [float(r["model_m"]) for r in sel], style, lw=1.3, label="model, %s" % mode)
                if mode == "physical":
                    ax.plot(t, [float(r["reference_m"]) for r in sel], ":", color="black", lw=1.6,
                            label="exact (Hankel transform)")
            ax.set_title("%s km %s" % (km, direction), fontsize=9)
            ax.grid(alpha=0.3)
            if i == 2:
                ax.set_xlabel("minutes")
            if j == 0:
                ax.set_ylabel("level (m)")
    axes[0][0].legend(fontsize=7)
    fig.suptitle("1 m Gaussian hump (σ 30 km) on a 4000 m flat sea at 35° N, decay and absorption off", fontsize=10)
    save(fig, "hump.png")
    return "\n".join(rows)


def slope_section(d):
    data = read_csv(os.path.join(d, "slope.csv"))
    rows = ["| depth m | Green's law m | physical m (ratio) | specified m (ratio) | 1-D solution m |",
            "|---|---|---|---|---|"]
    fig, ax = plt.subplots(figsize=(7.5, 4.5))
    for mode, style in (("physical", "-"), ("specified", "--")):
        sel = [r for r in data if r["mode"] == mode]
        h = np.array([float(r["depth_m"]) for r in sel])
        ax.plot(h, [float(r["model_m"]) for r in sel], style, lw=1.5, label="model, %s" % mode)
        if mode == "physical":
            ax.plot(h, [float(r["reference_m"]) for r in sel], ":", color="black", lw=1.6,
                    label="fine 1-D solution")
            ax.plot(h, [float(r["greens_law_m"]) for r in sel], color="grey", lw=3, alpha=0.4,
                    label="Green's law, h^(-1/4)")
    phys = [r for r in data if r["mode"] == "physical"]
    specified = {r["x_km"]: r for r in data if r["mode"] == "specified"}
    for target in (4000, 2000, 1000, 500, 200, 100, 50):
        r = min(phys, key=lambda r: abs(float(r["depth_m"]) - target))
        s = specified[r["x_km"]]
        g = float(r["greens_law_m"])
        rows.append("| %.0f | %.3f | %.3f (%.3f) | %.3f (%.3f) | %.3f |" % (
            float(r["depth_m"]), g, float(r["model_m"]), float(r["model_m"]) / g, float(s["model_m"]),
            float(s["model_m"]) / g, float(r["reference_m"])))
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.invert_xaxis()
    ax.set_xlabel("depth (m), slope from 4000 m to 50 m over 1500 km")
    ax.set_ylabel("crest height (m)")
    ax.grid(alpha=0.3, which="both")
    ax.legend(fontsize=8)
    save(fig, "slope.png")
    return "\n".join(rows)


def basin_section(d):
    data = read_csv(os.path.join(d, "basin.csv"))
    rows = ["| wave speed | height decay | coastal absorption | volume change after 12 h | largest in 12 h |"
            " sum of levels after 12 h |", "|---|---|---|---|---|---|"]
    fig, axes = plt.subplots(1, 2, figsize=(11, 4), sharey=True)
    for ax, mode in zip(axes, MODES):
        for decay in ("off", "on"):
            for absorb in ("off", "on"):
                sel = [r for r in data if r["mode"] == mode and r["height_decay"] == decay
                       and r["coastal_absorption"] == absorb]
                ax.plot([float(r["hours"]) for r in sel], [100 * float(r["volume_change"]) for r in sel],
                        lw=0.8 if absorb == "on" else 1.8, label="decay %s, absorption %s" % (decay, absorb))
                last = sel[-1]
                largest = max(abs(float(r["volume_change"])) for r in sel)
                rows.append("| %s | %s | %s | %.3g | %.3g | %.3g |" % (
                    mode, decay, absorb, float(last["volume_change"]), largest, float(last["level_sum_change"])))
        ax.set_title("%s wave speed" % mode, fontsize=10)
        ax.set_xlabel("hours")
        ax.grid(alpha=0.3)
    axes[0].set_ylabel("volume change (% of the start)")
    axes[0].legend(fontsize=8)
    save(fig, "basin.png")
    return "\n".join(rows)


def replace_tables(tables):
    with open(DOC, encoding="utf-8") as f:
        text = f.read()
    for name, table in tables.items():
        begin, end = "<!-- begin %s -->\n" % name, "<!-- end %s -->" % name
        a, b = text.find(begin), text.find(end)
        if a < 0 or b < a:
            sys.exit("validation_figures.py: docs/validation.md has no table markers for %s" % name)
        text = text[:a + len(begin)] + table + "\n" + text[b:]
    tmp = DOC + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, DOC)


def main():
    os.makedirs(FIGURES, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        theory = os.path.join(work, "theory")
        subprocess.run([os.path.join(BUILD, "tsunami_validate"), theory], check=True)
        tables = {"speed": speed_section(theory), "hump": hump_section(theory), "slope": slope_section(theory),
                  "basin": basin_section(theory), "dart": dart_section(work),
                  "convergence": convergence_section(work)}
    replace_tables(tables)
    for name, table in tables.items():
        print("## %s\n%s\n" % (name, table))


if __name__ == "__main__":
    main()
