#!/bin/sh
# Replaces a held file on the bench, then restarts Wine's Windows (wineboot -r performs the
# pending renames and the WININIT.INI renames) and checks that the new bytes took its place.
#   locked_replace_test.sh BENCH WINE_RUN PROGRAM FOLDER_NAME [WINVER]
set -eu
bench=$1 wine_run=$2 program=$3 name=$4 winver=${5:-}
. "$bench/env"
unix_folder="$WINEPREFIX/drive_c/$name"
rm -rf "$unix_folder"
if [ -n "$winver" ]; then
  out=$(KESTREL_BENCH=$bench "$wine_run" --winver "$winver" "$program" "C:\\$name" | tr -d "\r")
else
  out=$(KESTREL_BENCH=$bench "$wine_run" "$program" "C:\\$name" | tr -d "\r")
fi
printf "%s\n" "$out"
printf "%s\n" "$out" | grep -qx "name app.1"
printf "%s\n" "$out" | grep -qx "reboot 1"
printf "%s\n" "$out" | grep -qx "after "
if [ -n "$winver" ]; then
  printf "%s\n" "$out" | grep -q "^wininit .*APP\.1$\|^wininit .*app\.1$"
fi
[ "$(cat "$unix_folder/app.exe")" = "old bytes" ]
timeout 60 wineboot -r >/dev/null 2>&1 || true
[ "$(cat "$unix_folder/app.exe")" = "new bytes" ]
[ ! -e "$unix_folder/app.1" ]
rm -rf "$unix_folder"
echo "replaced at the restart"
