# Sourced by ./run and ./test: installs the Debian packages the project builds and tests with.
# As root it installs what is missing with apt-get; otherwise it prints the one command to run.
TSUNAMI_PACKAGES="cmake g++ make pkg-config qt6-base-dev libgtest-dev libgmock-dev googletest \
libbenchmark-dev libnetcdf-dev libhdf5-dev netcdf-bin nlohmann-json3-dev libpng-dev zlib1g-dev \
fonts-noto-cjk fonts-liberation libxml2-utils ferret-datasets gmt gmt-gshhg-high libgmt-dev ghostscript \
gdal-bin python3-xarray python3-netcdf4 python3-matplotlib libgdal-dev libpugixml-dev libfreetype-dev libfontconfig-dev libopenmpi-dev openmpi-bin \
help2man dpkg-dev pybind11-dev python3-dev python3-pytest python3-numpy"

tsunami_ensure_deps() {
  local missing=""
  for p in $TSUNAMI_PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $p"
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages. Install them with:"
    echo "  sudo apt-get install -y$missing"
    exit 1
  fi
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || exit 1
  apt-get install -y -qq $missing || exit 1
}

# tsunami_configure DIR [cmake options...]: configure the build directory.
tsunami_configure() {
  local dir="$1"; shift
  # A compiler cache, when the machine has one, makes rebuilds of several checkouts cheap.
  local launcher=""
  command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher "$@" >/dev/null || exit 1
}

# tsunami_build DIR [cmake options...]: configure once, then build everything.
tsunami_build() {
  local dir="$1"; shift
  tsunami_configure "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)" || exit 1
}

# fuzz/fuzz builds the libFuzzer harnesses with clang.
TSUNAMI_PACKAGES="$TSUNAMI_PACKAGES clang libclang-rt-14-dev"
