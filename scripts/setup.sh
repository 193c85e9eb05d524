#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root):
#   scripts/setup.sh run    install what is missing, build, start Vireo (against local
#                           stand-in services unless VIREO_ACCOUNT_ROOT/VIREO_PROXY_ROOT are set)
#   scripts/setup.sh test   install what is missing, build, run every test
#   scripts/setup.sh bench  install what is missing, build and run every benchmark
#   scripts/setup.sh fuzz   install what is missing, build every libFuzzer harness in build-fuzz/ with
#                           the sanitizers and a FreeImage compiled from Debian's source package
set -euo pipefail
mode=${1:-test}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VIREO_BUILD_DIR:-$root/build}
# Sources compiled in batches and line tables only: a clean build and test
# run much faster (README, "Build options").
build_options="-DVIREO_UNITY_BUILD=ON -DVIREO_SHORT_DEBUG_INFO=ON -DVIREO_USE_MOLD=ON"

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

# Source entries beside the machine's own package entries (the same
# archives and suites), so that apt-get source finds FreeImage's source
# package of the installed release.
ensure_source_entries() {
    apt-get source --print-uris -q freeimage >/dev/null 2>&1 && return
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -q '^Types: deb$' "$f" || continue
        sed 's/^Types: deb$/Types: deb-src/' "$f" > "${f%.sources}-src.sources"
    done
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/vireo-src.list
    fi
    apt-get update -q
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
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_TESTS=OFF $build_options
        cmake --build "$build" --target vireo vireo-stand-in-services
        # The program reads its Quick Start prompts from beside it.
        if [ -z "$(ls -A "$build/app/quickstart" 2>/dev/null)" ]; then
            echo "the Quick Start prompts were not built beside the program ($build/app/quickstart)" >&2
            exit 1
        fi
        # A login session gives every user a private runtime folder; a bare
        # root shell or a container does not, and Qt then warns on each start.
        # Stand in with what a session gives: one folder per user, owned by
        # the user and closed to everyone else (else a fresh one).
        if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
            XDG_RUNTIME_DIR="${TMPDIR:-/tmp}/vireo-runtime-$(id -u)"
            mkdir -p -m 0700 "$XDG_RUNTIME_DIR" 2>/dev/null || true
            if [ ! -d "$XDG_RUNTIME_DIR" ] || [ -L "$XDG_RUNTIME_DIR" ] || [ ! -O "$XDG_RUNTIME_DIR" ] ||
                [ "$(stat -c %a "$XDG_RUNTIME_DIR")" != 700 ]; then
                XDG_RUNTIME_DIR=$(mktemp -d "${TMPDIR:-/tmp}/vireo-runtime.XXXXXX")
            fi
            export XDG_RUNTIME_DIR
        fi
        if [ -n "${VIREO_ACCOUNT_ROOT:-}${VIREO_PROXY_ROOT:-}" ]; then
            exec "$build/app/vireo"
        fi
        # No service configured: local stand-ins for the account service and
        # the AI proxy, stopped again when Vireo ends.
        roots=$(mktemp)
        "$build/stand_in/vireo-stand-in-services" >"$roots" &
        stand_ins=$!
        trap 'kill "$stand_ins" 2>/dev/null || true; rm -f "$roots"' EXIT
        for _ in $(seq 100); do
            grep -q '^Demo sign-in' "$roots" && break
            kill -0 "$stand_ins" 2>/dev/null || { echo "stand-in services did not start" >&2; exit 1; }
            sleep 0.1
        done
        VIREO_ACCOUNT_ROOT=$(sed -n 's/^VIREO_ACCOUNT_ROOT=//p' "$roots")
        VIREO_PROXY_ROOT=$(sed -n 's/^VIREO_PROXY_ROOT=//p' "$roots")
        if [ -z "$VIREO_ACCOUNT_ROOT" ] || [ -z "$VIREO_PROXY_ROOT" ]; then
            echo "stand-in services gave no roots" >&2
            exit 1
        fi
        export VIREO_ACCOUNT_ROOT VIREO_PROXY_ROOT
        echo "Stand-in services: account $VIREO_ACCOUNT_ROOT, AI proxy $VIREO_PROXY_ROOT"
        grep '^Demo sign-in' "$roots"
        # In the background so that a signal to this script still stops both.
        "$build/app/vireo" &
        app=$!
        trap 'kill "$app" 2>/dev/null || true' INT TERM
        status=0
        wait "$app" || status=$?
        wait "$app" 2>/dev/null || true
        exit "$status"
        ;;
    test)
        # The test build also compiles the benchmarks (OpenCV not needed for that).
        install_packages "$root/scripts/debian-packages.txt" "$root/scripts/bench-packages.txt"
        ensure_test_locale
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_TESTS=ON $build_options
        cmake --build "$build"
        # Many tests wait a while on ExifTool or a fake service: two tests a
        # core keep the cores busy meanwhile.
        cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(( $(nproc) * 2 ))"
        ;;
    bench)
        install_packages "$root/scripts/debian-packages.txt" "$root/scripts/bench-packages.txt" \
            "$root/scripts/bench-peer-packages.txt"
        # A Release build of its own, without the test suites.
        build=${VIREO_BUILD_DIR:-$root/build-bench}
        cmake -S "$root" -B "$build" -G Ninja -DVIREO_BUILD_BENCH=ON -DVIREO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
            -DVIREO_UNITY_BUILD=ON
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
    fuzz)
        install_packages "$root/scripts/debian-packages.txt" "$root/scripts/fuzz-packages.txt"
        ensure_source_entries
        build=${VIREO_BUILD_DIR:-$root/build-fuzz}
        CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVIREO_FUZZ=ON -DVIREO_SANITIZE=ON \
            -DVIREO_BUILD_TESTS=OFF $build_options
        cmake --build "$build" --target fuzzers
        ;;
    *) echo "usage: $0 run|test|bench|fuzz" >&2; exit 2 ;;
esac
