#!/usr/bin/env bash
# Brings the German catalogues in step with the sources (Qt's lupdate): new texts
# are added as unfinished, vanished ones dropped. No source locations are kept, so
# a catalogue changes only when a text does. Then translate the unfinished entries.
# With a folder argument the catalogues are copied there and the copies brought in
# step instead, leaving resources/translations alone (the catalogue test does so).
set -euo pipefail
into=${1:+$(cd "$1" && pwd)}
root=$(cd "$(dirname "$0")/.." && pwd)
lupdate=${LUPDATE:-$(command -v lupdate || echo /usr/lib/qt5/bin/lupdate)}
cd "$root"
# catalogue: the folders whose texts it holds
declare -A catalogues=(
    [resources/translations/vireo_de.ts]="main_window prompt_ui prompts bridges app"
    [resources/translations/toolkit_de.ts]="tl_toolkit platform"
    [resources/translations/loomhub_de.ts]="account"
    [resources/translations/corvane_de.ts]="api_proxy"
)
for ts in "${!catalogues[@]}"; do
    out=$ts
    if [[ -n $into ]]; then
        out=$into/$(basename "$ts")
        cp "$ts" "$out"
    fi
    # shellcheck disable=SC2086
    "$lupdate" -silent -locations none -no-obsolete -extensions cpp,h ${catalogues[$ts]} -ts "$out"
done
