#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root):
#   scripts/setup.sh run    install what is missing, build, start Vireo
#   scripts/setup.sh test   install what is missing, build, run every test
#   scripts/setup.sh bench  install what is missing, build and run every benchmark
set -euo pipefail
mode=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VIREO_BUILD_DIR:-$root/build}

install_packages() {
    local wanted missing=()
    wanted=$(grep -hv '^#' "$@" | sed '/^\s*$/d')
    for p in $wanted; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

case "$mode" in
    run)
        install_packages "$root/scripts/debian-packages.txt"
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_TESTS=OFF
        cmake --build "$build" --target vireo
        exec "$build/app/vireo"
        ;;
    test)
        install_packages "$root/scripts/debian-packages.txt"
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_TESTS=ON
        cmake --build "$build"
        cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
        ;;
    bench)
        install_packages "$root/scripts/debian-packages.txt" "$root/scripts/bench-packages.txt"
        # A Release build of its own, without the test suites.
        build=${VIREO_BUILD_DIR:-$root/build-bench}
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_BENCH=ON -DVIREO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
        cmake --build "$build"
        # Only the programs: the folder also holds the bench_*_autogen folders.
        failed=0
        for b in "$build"/bench/bench_*; do
            if [ -f "$b" ] && [ -x "$b" ]; then
                "$b" || { echo "$b failed" >&2; failed=1; }
            fi
        done
        exit $failed
        ;;
    *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac
