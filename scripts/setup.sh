#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root):
#   scripts/setup.sh run    install what is missing, build, start Vireo
#   scripts/setup.sh test   install what is missing, build, run every test
#   scripts/setup.sh bench  install what is missing, build and run the benchmarks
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

# The number tests also run under a decimal-comma locale; generate one.
ensure_test_locale() {
    locale -a 2>/dev/null | grep -qix 'de_DE.utf8' && return
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen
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
        ensure_test_locale
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_TESTS=ON
        cmake --build "$build"
        cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
        ;;
    bench)
        install_packages "$root/scripts/debian-packages.txt" "$root/scripts/bench-packages.txt"
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release
        cmake --build "$build"
        for b in "$build"/bench/bench_*; do [ -x "$b" ] && "$b"; done
        ;;
    *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac
