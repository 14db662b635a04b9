"""The Python module against the batch runner: same bits, errors as exceptions."""
import subprocess
import threading

import numpy as np
import pytest

import tsunami
from conftest import BATCH, GRID, TOHOKU

STEPS = 480


def batch_raw(tmp_path, threads, *extra):
    raw = tmp_path / f"raw{threads}"
    subprocess.run([str(BATCH), str(GRID), "--sources", str(TOHOKU), "--steps", str(STEPS), "--threads",
                    str(threads), "--quiet", "--raw", str(raw), *extra], check=True, capture_output=True)
    return raw


def read(raw, name, dtype, shape=None):
    a = np.fromfile(raw / name, dtype=dtype)
    return a.reshape(shape) if shape else a


@pytest.mark.parametrize("threads", [1, 4])
def test_tohoku_equals_batch_raw_bit_for_bit(grid, tmp_path, threads):
    raw = batch_raw(tmp_path, threads)
    shape = (grid.ny, grid.nx)
    with tsunami.Run(grid, sources=TOHOKU, threads=threads) as run:
        assert run.step(STEPS) == STEPS
        assert run.time_s == STEPS * tsunami.MODEL_STEP_S
        assert run.eta.tobytes() == read(raw, "eta.f32", "<f4", shape).tobytes()
        assert run.max_height.tobytes() == read(raw, "max.f32", "<f4", shape).tobytes()
        assert run.arrival_s.tobytes() == read(raw, "arrival.i32", "<i4", shape).tobytes()
        assert run.station_peak_m.tobytes() == read(raw, "station_peak.f32", "<f4").tobytes()
        assert run.station_arrival_s.tobytes() == read(raw, "station_arrival.i32", "<i4").tobytes()
        assert run.max_height.max() > 1.0   # the wave did rise


def test_sources_array_equals_sources_file(grid):
    rows = np.loadtxt(TOHOKU, delimiter=",", comments="#", skiprows=1, ndmin=2)
    with tsunami.Run(grid, sources=TOHOKU) as run:
        run.step(40)
        expected = run.max_height.copy()
    with tsunami.Run(grid, sources=rows) as run:
        run.step(40)
        assert run.max_height.tobytes() == expected.tobytes()


def test_views_are_read_only_zero_copy_and_keep_the_run_alive(grid):
    run = tsunami.Run(grid, sources=TOHOKU)
    peak = run.max_height
    with pytest.raises(ValueError):
        peak[0, 0] = 1.0
    before = peak.max()
    run.step(20)
    assert peak.max() > before            # a live view of the model's memory
    with pytest.raises(RuntimeError, match="still show"):
        run.close()
    del run                               # the view keeps the run's memory
    assert np.isfinite(peak).all()
    del peak


def test_open_runs_are_independent(grid):
    with tsunami.Run(grid, sources=TOHOKU) as a, tsunami.Run(grid) as b:
        a.step(20)
        assert a.time_s == 300 and b.time_s == 0
        assert a.max_height.max() > 0 and b.max_height.max() == 0


def test_steps_release_the_gil(grid):
    ticks = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            ticks.append(1)

    with tsunami.Run(grid, sources=TOHOKU, threads=1) as run:
        counter = threading.Thread(target=count)
        counter.start()
        try:
            run.step(200)
        finally:
            stop.set()
            counter.join()
    assert len(ticks) > 100


def test_write_gives_the_files_of_batch_out(grid, tmp_path):
    subprocess.run([str(BATCH), str(GRID), "--sources", str(TOHOKU), "--steps", "40", "--quiet", "--out",
                    str(tmp_path / "batch")], check=True, capture_output=True)
    with tsunami.Run(grid, sources=TOHOKU) as run:
        run.step(40)
        run.write(tmp_path / "py")
    batch = sorted(p.name for p in (tmp_path / "batch").iterdir())
    assert sorted(p.name for p in (tmp_path / "py").iterdir()) == batch
    for name in ["stations.csv", "stations_forecast_zones.csv", "forecast.csv", "max_wave.png",
                 "qorva_ws_outbox.jsonl"]:
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "batch" / name).read_bytes(), name


def test_to_xarray_has_the_names_and_attributes_of_fields_nc(grid, tmp_path):
    xr = pytest.importorskip("xarray")
    subprocess.run([str(BATCH), str(GRID), "--sources", str(TOHOKU), "--steps", "40", "--quiet", "--out",
                    str(tmp_path)], check=True, capture_output=True)
    expected = xr.load_dataset(tmp_path / "fields.nc")
    with tsunami.Run(grid, sources=TOHOKU) as run:
        run.step(40)
        ds = run.to_xarray()
        assert np.array_equal(ds["max_height"].values, expected["max_height"].values, equal_nan=True)
    assert set(ds.variables) == set(expected.variables)
    for got, want in [(ds[name].attrs, expected[name].attrs) for name in expected.variables] + [(ds.attrs, expected.attrs)]:
        assert got.keys() == want.keys()
        assert all(np.array_equal(got[k], want[k]) for k in want if k != "history"), got


def test_gauge_series(grid):
    gauges = GRID.parent / "gauges" / "dart_2011.csv"
    with tsunami.Run(grid, sources=TOHOKU, gauges=gauges) as run:
        run.step(10)
        series = run.gauge_series
        assert len(run.gauge_times_s) == 11 and run.gauge_times_s[-1] == 150
        assert series and all(len(v) == 11 for v in series.values())


@pytest.mark.parametrize("call, error, text", [
    (lambda g: tsunami.load_grid("/no/such/grid.bin"), FileNotFoundError, "grid file not found: /no/such/grid.bin"),
    (lambda g: tsunami.load_grid(TOHOKU), ValueError, "cannot load the grid file"),
    (lambda g: tsunami.load_grid(3), TypeError, "must be a path"),
    (lambda g: tsunami.Run(g, sourcez=TOHOKU), TypeError,
     "unexpected keyword argument 'sourcez'; it accepts grid, sources, preset, quickff,"),
    (lambda g: tsunami.Run(g, TOHOKU), TypeError, "the grid as its only positional argument"),
    (lambda g: tsunami.Run(sources=TOHOKU), TypeError, "Run() needs a grid"),
    (lambda g: tsunami.Run(g, threads="4"), TypeError, "threads must be an int, not str"),
    (lambda g: tsunami.Run(g, sources="/no/such.csv"), FileNotFoundError, "sources file not found"),
    (lambda g: tsunami.Run(g, sources=np.zeros((2, 3))), ValueError, "shape (n, 4)"),
    (lambda g: tsunami.Run(g, sources=[[1.5, 2, 1, 0]]), ValueError, "whole numbers"),
    (lambda g: tsunami.Run(g, sources=GRID), ValueError, "no source lines"),
    (lambda g: tsunami.Run(g, wave_speed="fast"), ValueError, "\"specified\" or \"physical\""),
    (lambda g: tsunami.Run(g, threads=-1), ValueError, "threads must be >= 0"),
    (lambda g: tsunami.Run(g, at=(1, 2)), TypeError, "give quickff= as well"),
])
def test_bad_arguments(grid, call, error, text):
    with pytest.raises(error) as raised:
        call(grid)
    assert text in str(raised.value)


def test_negative_steps_and_closed_runs(grid):
    run = tsunami.Run(grid, sources=TOHOKU)
    with pytest.raises(ValueError, match="n must be a number of steps >= 0, got -1"):
        run.step(-1)
    with pytest.raises(ValueError, match="hours must be"):
        run.run(hours=-2)
    run.close()
    with pytest.raises(RuntimeError, match="closed"):
        run.step(1)


def test_four_threads_stepping_one_run_equal_one_sequential_run(grid):
    with tsunami.Run(grid, sources=TOHOKU) as run:
        run.step(4 * 30)
        expected = run.eta.copy(), run.max_height.copy()
    with tsunami.Run(grid, sources=TOHOKU) as run:
        threads = [threading.Thread(target=run.step, args=(30,)) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        assert run.steps == 4 * 30
        assert run.eta.tobytes() == expected[0].tobytes()
        assert run.max_height.tobytes() == expected[1].tobytes()


@pytest.mark.parametrize("threads", [1, 2])
def test_four_runs_from_four_threads_equal_four_sequential_runs(grid, threads):
    heights = [1.0, 2.0, 3.0, 4.0]

    def one(h, out):
        with tsunami.Run(grid, sources=np.array([[553, 328, h, 0]]), threads=threads) as run:
            run.step(60)
            out.append(run.max_height.copy())

    sequential = []
    for h in heights:
        one(h, sequential)
    parallel = [[] for _ in heights]
    workers = [threading.Thread(target=one, args=(h, out)) for h, out in zip(heights, parallel)]
    for t in workers:
        t.start()
    for t in workers:
        t.join()
    assert [p[0].tobytes() for p in parallel] == [s.tobytes() for s in sequential]


def test_quake_equals_batch_quake(grid, tmp_path):
    quake = "lat=38.297,lon=142.373,depth=29,mw=9.1,strike=203,dip=10,rake=88"
    raw = tmp_path / "raw"
    subprocess.run([str(BATCH), str(GRID), "--quake", quake, "--steps", "40", "--quiet", "--raw", str(raw)],
                   check=True, capture_output=True)
    with tsunami.Run(grid, quake=quake) as run:
        run.step(40)
        assert run.max_height.tobytes() == read(raw, "max.f32", "<f4", (grid.ny, grid.nx)).tobytes()
    with pytest.raises(ValueError, match="--quake"):
        tsunami.Run(grid, quake="lat=91")
