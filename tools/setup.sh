#!/usr/bin/env bash
# Set-up on a Debian 12 machine: installs the packages the build needs (when run
# as root and something is missing; Mono's mono-devel for the managed bridges,
# libgdiplus, FFmpeg's libraries and tools and giflib for the recorder),
# configures, builds, then either runs the demos ("demo", the default: the
# native demo and the managed demos of the unit and post-solver bridges) or
# the whole test suite ("test": GoogleTest programs and the managed tests, all
# through CTest). "fuzz" builds the libFuzzer targets with clang instead
# (ZQ_FUZZ=ON, -O1 with assertions kept) and stops; tools/fuzz.sh runs them.
#   BUILD_DIR   build folder (default: build, for "fuzz" build-fuzz)
#   CMAKE_ARGS  extra arguments for the configure step
set -euo pipefail
mode=${1:-demo}
case "$mode" in
  demo|test|fuzz) ;;
  *) echo "usage: $0 [demo|test|fuzz]" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++ cmake make pkg-config libsqlite3-dev libxml2-dev librapidxml-dev
          libgtest-dev libgmock-dev libbenchmark-dev mono-devel libgdiplus
          libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libgif-dev ffmpeg
          libudunits2-dev)
configure=(-DCMAKE_BUILD_TYPE=Release)
if [ "$mode" = fuzz ]; then
  build=${BUILD_DIR:-$here/build-fuzz}
  packages+=(clang libclang-rt-14-dev libomp-14-dev)
  configure=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZQ_FUZZ=ON
             -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1
             -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1)
else
  build=${BUILD_DIR:-$here/build}
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# shellcheck disable=SC2086
cmake -S "$here" -B "$build" "${configure[@]}" ${CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"

case "$mode" in
  demo)
    "$build/examples/zq_demo"
    # The managed demos of the bridges (built unless ZQ_BUILD_BRIDGES=OFF).
    if [ -f "$build/bridges/bin/zq_unit_demo.exe" ]; then
      mono "$build/bridges/bin/zq_unit_demo.exe" "$here/examples/data"
    fi
    if [ -f "$build/bridges/bin/zq_postslv_demo.exe" ]; then
      mono "$build/bridges/bin/zq_postslv_demo.exe"
    fi
    ;;
  test) ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ;;
  fuzz) ;;
esac
