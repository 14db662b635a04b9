import os
import pathlib

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("TSUNAMI_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BUILD_DIR = pathlib.Path(os.environ.get("TSUNAMI_BUILD_DIR", SOURCE_DIR / "build"))
GRID = SOURCE_DIR / "data" / "tsunami_data.bin"
TOHOKU = SOURCE_DIR / "data" / "examples" / "tohoku_megathrust.csv"
BATCH = BUILD_DIR / "tsunami_batch"


@pytest.fixture(scope="session")
def grid():
    import tsunami
    return tsunami.load_grid(GRID)
