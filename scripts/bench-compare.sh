#!/usr/bin/env bash
# Side-by-side speed comparison of two Release benchmark builds (build-bench
# directories made with -DVIREO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release).
#
#   bash scripts/bench-compare.sh [options] OLD_BUILD_BENCH NEW_BUILD_BENCH
#
# For every row, both sides run alternately (OLD, NEW, OLD, NEW, ...), each run
# a fresh process with one repetition of the benchmark; the table gives the
# median of each side's runs and the ratio NEW/OLD (below 1: NEW is faster).
#
# Options:
#   --runs N        runs of each side per row (default 3)
#   --only old|new  run one side only (a check of the script; NEW_BUILD_BENCH may
#                   then be omitted when --only old)
#   --rows LIST     comma list of rows: photo,mixed,scroll (default all)
#   --work DIR      data, logs and results (default /tmp/vireo-bench-compare)
#   --timeout S     seconds before one run is given up (default 1800)
#   --max-load L    before each run, wait (up to 10 minutes) until the 1-minute
#                   load average is below L (default: do not wait)
#
# Data: folder_scale_bench makes its folders in a fresh temporary folder at
# each start (identical generator code on both sides; made before timing
# starts). thumbnail_bench reuses one folder of 200 JPEGs, made here once by a
# run that matches no benchmark, before any timed run, and shared by both sides
# through VIREO_THUMBNAIL_BENCH_DIR. TMPDIR points into the work folder so each
# run's leftovers can be removed. GLIBC_TUNABLES is left alone: the old
# folder_scale_bench restarts itself with glibc.malloc.hugetlb=1 as it always did.
set -u -o pipefail

runs=3 only="" rows="photo,mixed,scroll" work=/tmp/vireo-bench-compare timeout_s=1800 max_load=""
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --rows) rows=$2; shift 2 ;;
        --work) work=$2; shift 2 ;;
        --timeout) timeout_s=$2; shift 2 ;;
        --max-load) max_load=$2; shift 2 ;;
        -h|--help) sed -n '2,27p' "$0"; exit 0 ;;
        --) shift; break ;;
        -*) echo "unknown option $1" >&2; exit 2 ;;
        *) break ;;
    esac
done
old=${1:-}
new=${2:-}
case "$only" in
    "") [ -n "$old" ] && [ -n "$new" ] || { echo "usage: $0 [options] OLD_BUILD_BENCH NEW_BUILD_BENCH" >&2; exit 2; } ;;
    old) [ -n "$old" ] || { echo "usage: $0 --only old OLD_BUILD_BENCH [NEW_BUILD_BENCH]" >&2; exit 2; } ;;
    new) [ -n "$new" ] || { echo "usage: $0 --only new OLD_BUILD_BENCH NEW_BUILD_BENCH" >&2; exit 2; } ;;
    *) echo "--only takes old or new" >&2; exit 2 ;;
esac

sides=()
[ "$only" != new ] && sides+=(old)
[ "$only" != old ] && sides+=(new)

dir_of() { [ "$1" = old ] && echo "$old" || echo "$new"; }

for side in "${sides[@]}"; do
    d=$(dir_of "$side")
    for p in bench_folder_scale_bench bench_thumbnail_bench; do
        [ -x "$d/bench/$p" ] || { echo "$side: $d/bench/$p is missing (build it first)" >&2; exit 2; }
    done
done
if [ "$only" != old ] && [ ! -x "$new/app/vireo-decoder" ]; then
    echo "note: $new/app/vireo-decoder not found (the new side decodes in that helper; build target vireo-decoder)" >&2
fi
if [ -n "${GLIBC_TUNABLES:-}" ]; then
    echo "warning: GLIBC_TUNABLES=$GLIBC_TUNABLES is set in this shell; both sides inherit it" \
         "(the old folder_scale_bench then does not add its own hugetlb=1 if it names hugetlb)" >&2
fi

mkdir -p "$work/logs" "$work/json" "$work/tmp" "$work/thumbnails"
work=$(cd "$work" && pwd)
results="$work/results.tsv"
stamp=$(date +%Y%m%d-%H%M%S)
: > "$results"
printf 'row\tside\trun\tmetric\tms\tload\n' >> "$results"
export VIREO_THUMBNAIL_BENCH_DIR="$work/thumbnails"

# row: program, filter, benchmark name prefix in the JSON, metrics (json key:label)
row_program() { case $1 in photo|mixed) echo bench_folder_scale_bench ;; scroll) echo bench_thumbnail_bench ;; esac; }
row_filter() {
    case $1 in
        photo) echo '^photo_click(/|$)' ;;
        mixed) echo '^mixed_first_previews' ;;
        scroll) echo '^thumbnail_bar_scroll_through(/|$)' ;;
    esac
}
row_title() {
    case $1 in
        photo) echo "photo_click: 12-MP photo clicked until composed (64-photo folder), mean of 20 clicks" ;;
        mixed) echo "mixed_first_previews: 2,000 PNG/TIFF/WebP opened, mean of 2 openings" ;;
        scroll) echo "thumbnail_bar_scroll_through: 200 12-MP JPEGs, bar scrolled through" ;;
    esac
}
# Metrics of a row: the JSON fields read (real_time is the benchmark's own time;
# row_ms is mixed_first_previews' counter for the row in view complete).
row_metrics() {
    case $1 in
        photo) echo real_time ;;
        mixed) echo row_ms real_time ;;
        scroll) echo real_time ;;
    esac
}

# Reads one run's JSON: prints "field value_ms" per metric, or fails.
extract() { # json_file metric_fields...
    python3 - "$@" <<'EOF'
import json, sys
path, fields = sys.argv[1], sys.argv[2:]
data = json.load(open(path))
runs = [b for b in data.get("benchmarks", []) if b.get("run_type", "iteration") == "iteration"]
if not runs:
    sys.exit("no benchmark ran")
if len(runs) != 1:
    sys.exit("expected one benchmark run, got %s" % [b["name"] for b in runs])
b = runs[0]
if b.get("error_occurred"):
    sys.exit("benchmark error: %s" % b.get("error_message"))
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
for f in fields:
    if f not in b:
        sys.exit("no field %s in %s" % (f, b["name"]))
    v = float(b[f]) * (scale if f in ("real_time", "cpu_time") else 1.0)  # counters are ms already
    print(f, "%.3f" % v)
extra = {k: b[k] for k in ("name", "iterations", "previews") if k in b}
print("#", json.dumps(extra), file=sys.stderr)
EOF
}

load1() { cut -d' ' -f1 /proc/loadavg; }
# Waits, at most ten minutes, for the load to fall below --max-load.
wait_for_quiet() {
    [ -n "$max_load" ] || return 0
    local waited=0
    while python3 -c "import sys; sys.exit(0 if float('$(load1)') >= float('$max_load') else 1)"; do
        [ $waited -ge 600 ] && { echo "  (load still $(load1) after 10 minutes; running anyway)"; return 0; }
        sleep 10
        waited=$((waited + 10))
    done
}

failed=0
run_one() { # row side n
    local row=$1 side=$2 n=$3 d prog filter json log rc
    d=$(dir_of "$side")
    prog=$(row_program "$row")
    filter=$(row_filter "$row")
    json="$work/json/$stamp-$row-$side-$n.json"
    log="$work/logs/$stamp-$row-$side-$n.log"
    rm -rf "$work/tmp"/* "$work/tmp"/.[!.]* 2>/dev/null
    wait_for_quiet
    local load
    load=$(load1)
    local t0=$SECONDS
    TMPDIR="$work/tmp" timeout --kill-after=30 "$timeout_s" "$d/bench/$prog" \
        "--benchmark_filter=$filter" --benchmark_repetitions=1 --benchmark_enable_random_interleaving=false \
        "--benchmark_out=$json" --benchmark_out_format=json > "$log" 2>&1
    rc=$?
    rm -rf "$work/tmp"/* "$work/tmp"/.[!.]* 2>/dev/null
    local fields=() m
    for m in $(row_metrics "$row"); do fields+=("$m"); done
    local out
    if [ $rc -ne 0 ]; then
        echo "  $side run $n: exit $rc after $((SECONDS - t0)) s, see $log" >&2
        failed=1
        return
    fi
    if ! out=$(extract "$json" "${fields[@]}" 2>>"$log"); then
        echo "  $side run $n: $(tail -1 "$log"), see $log" >&2
        failed=1
        return
    fi
    local line=""
    while read -r f v; do
        printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$row" "$side" "$n" "$f" "$v" "$load" >> "$results"
        line+=" $f=$v ms"
    done <<< "$out"
    echo "  $side run $n:$line  (load $load at start; $((SECONDS - t0)) s in all, log $log)"
}

echo "old: $old"
[ -n "$new" ] && echo "new: $new"
echo "runs per side: $runs; work folder: $work; load now: $(cut -d' ' -f1-3 /proc/loadavg)"

IFS=, read -r -a row_list <<< "$rows"
for row in "${row_list[@]}"; do
    case $row in photo|mixed|scroll) ;; *) echo "unknown row $row" >&2; exit 2 ;; esac
    echo
    echo "== $(row_title "$row")"
    if [ "$row" = scroll ]; then
        # The 200 JPEGs, made once, before any timed run; a run matching no benchmark.
        echo "  preparing $VIREO_THUMBNAIL_BENCH_DIR"
        TMPDIR="$work/tmp" "$(dir_of "${sides[0]}")/bench/bench_thumbnail_bench" \
            '--benchmark_filter=^no benchmark has this name$' > "$work/logs/$stamp-prepare-thumbnails.log" 2>&1
        grep -m1 '^test folder' "$work/logs/$stamp-prepare-thumbnails.log" | sed 's/^/  /'
        rm -rf "$work/tmp"/* 2>/dev/null
        sync
    fi
    for n in $(seq 1 "$runs"); do
        for side in "${sides[@]}"; do
            run_one "$row" "$side" "$n"
        done
    done
done

echo
echo "== medians (ms) over $runs run(s) of each side; NEW/OLD below 1 means NEW is faster"
python3 - "$results" "$rows" <<'EOF'
import csv, statistics, sys
path, rows = sys.argv[1], sys.argv[2].split(",")
labels = {
    "photo": [("real_time", "photo_click: click until composed")],
    "mixed": [("row_ms", "mixed_first_previews: first row shown"),
              ("real_time", "mixed_first_previews: total, first previews")],
    "scroll": [("real_time", "thumbnail_bar_scroll_through")],
}
vals = {}
for r in csv.DictReader(open(path), delimiter="\t"):
    vals.setdefault((r["row"], r["metric"], r["side"]), []).append(float(r["ms"]))
print("%-46s %12s %12s %8s   %s" % ("row", "OLD", "NEW", "NEW/OLD", "runs OLD | NEW"))
for row in rows:
    for metric, label in labels[row]:
        o = vals.get((row, metric, "old"), [])
        n = vals.get((row, metric, "new"), [])
        mo = statistics.median(o) if o else None
        mn = statistics.median(n) if n else None
        ratio = "%.2f" % (mn / mo) if mo and mn else "-"
        f = lambda m: "%.1f" % m if m is not None else "-"
        runs = " ".join("%.1f" % v for v in o) + " | " + " ".join("%.1f" % v for v in n)
        print("%-46s %12s %12s %8s   %s" % (label, f(mo), f(mn), ratio, runs))
EOF
echo "raw figures: $results (with the 1-minute load average at each run's start: on a busy machine a"
echo "run under load can take twice as long, so compare only runs made at a similar, low load)"
exit $failed
