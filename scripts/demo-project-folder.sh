#!/usr/bin/env bash
# Starts Vireo on a fresh home with a dozen pictures in a project folder that
# the settings open, signed in to the stand-in services' demo account; used for
# screenshots under Xvfb:
#   ../shared/tools/screenshot shot.png 12 -- scripts/demo-project-folder.sh build/app/vireo
# STAND_IN names the stand-in services program (default: beside the build's app).
set -e
STAND_IN=${STAND_IN:-$(dirname "$1")/../stand_in/vireo-stand-in-services}
h=$(mktemp -d /tmp/vireo-shot-XXXX)
export HOME=$h XDG_CONFIG_HOME=$h/.config XDG_DATA_HOME=$h/.local/share XDG_CACHE_HOME=$h/.cache
mkdir -p "$h/project" "$XDG_CONFIG_HOME/Tessaloom"
colours=(tomato gold seagreen steelblue orchid coral khaki teal slateblue sienna olive salmon)
for i in $(seq 0 11); do
  convert -size 640x420 "plasma:${colours[$i]}-white" -gravity center -pointsize 72 -fill black \
    -annotate 0 "$((i+1))" "$h/project/picture $(printf %02d $((i+1))).png"
done
cat > "$XDG_CONFIG_HOME/Tessaloom/Vireo.conf" <<CONF
[General]
dir_save=$h/project
image_loaded=$h/project/picture 01.png
project_folder_previous=$h/project
start_tour=false
CONF
# The demo account of the stand-in services, signed in already.
token=$(printf 'demo@vireo.example\nvireo-demo' | sha256sum | cut -d' ' -f1)
printf '[General]\nloomhub_token=%s\nloomhub_email=demo@vireo.example\n' "$token" > "$XDG_CONFIG_HOME/Tessaloom.conf"
roots=$(mktemp)
"$STAND_IN" > "$roots" & services=$!
for i in $(seq 50); do grep -q PROXY "$roots" && break; sleep 0.1; done
export $(grep '^VIREO_' "$roots" | xargs)
"$@" & app=$!
trap 'kill $app $services 2>/dev/null' EXIT TERM INT
wait $app
