#!/bin/sh
# mkfiles1's command line: an entry's identifier ends at the first ":" and its source path at
# the first "=" after it (a drive letter's ":" and blanks belong to the path, an "=" in the
# file's own path to the file); bad entries end with code 2 and write nothing.
#   mkfiles1_cli_test.sh MKFILES1 SCRATCH
set -eu
mkfiles1=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/a=b"
printf 'hello' >"$scratch/a=b/x y.txt"

"$mkfiles1" "$scratch/files.1" --level none \
  --entry '7:C:\Dir\x y.txt='"$scratch/a=b/x y.txt" \
  --entry '1999:C:\two.txt='"$scratch/a=b/x y.txt"
listing=$("$mkfiles1" --list "$scratch/files.1")
printf '%s\n' "$listing"
printf '%s\n' "$listing" | grep -q '^2 entries$'
printf '%s\n' "$listing" | grep -q '^   7           5 bytes .*  C:\\Dir\\x y\.txt$'
printf '%s\n' "$listing" | grep -q '^1999           5 bytes .*  C:\\two\.txt$'

for bad in 'C:\x=y' '7:C:\x' ':C:\x=y' '12345:C:\x=y' '2000:C:\x=y' '-1:C:\x=y' '7:C:\x='; do
  status=0
  "$mkfiles1" "$scratch/bad.1" --entry "$bad" 2>/dev/null || status=$?
  case $bad in
    2000:*) expected=1 ;;  # well formed, refused by the writer
    *) expected=2 ;;
  esac
  if [ "$status" -ne "$expected" ] || [ -e "$scratch/bad.1" ]; then
    echo "entry '$bad': exit code $status (expected $expected), or an archive was written" >&2
    exit 1
  fi
done
rm -rf "$scratch"
echo "mkfiles1 command line: ok"
