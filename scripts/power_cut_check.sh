#!/usr/bin/env bash
# A power cut after runs that replaced their reports never leaves a report empty or
# missing. The store lives on an ext4 file system in a loop-mounted image; a night writes
# its daily reports and a report is written to disk, the image is made durable, the same
# runs replace them, and the
# image file is copied at several delays after them (the copy holds what had reached the
# "disk", as a power cut would leave it: this host keeps written data in memory for up to
# vm.dirty_expire_centisecs, ten minutes here). Each copy is checked with e2fsck, mounted, and
# every report of the first runs must be there, whole: its old or its new bytes.
#
# usage: bash scripts/power_cut_check.sh BUILD_DIR [DELAY_SECONDS...]   (as root: mount)
set -euo pipefail
build=$(cd "${1:?usage: power_cut_check.sh BUILD_DIR [DELAYS...]}" && pwd)
shift
delays=("$@")
[ ${#delays[@]} -gt 0 ] || delays=(0 1 3 6 9 12)
if [ "$(id -u)" -ne 0 ]; then
  echo "power cut check: needs root (loop mounts)" >&2
  exit 2
fi

work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 96M "$work/store.img"
mkfs.ext4 -q -F "$work/store.img"
mkdir "$work/live"
if ! mount -o loop "$work/store.img" "$work/live" 2>"$work/mount.err"; then
  # A machine without loop devices (some containers) cannot run it: said, not hidden.
  echo "power cut check: NOT RUN, no loop mount here: $(head -n 1 "$work/mount.err")"
  exit 0
fi
mounts+=("$work/live")

"$build/src/demo/kps-demo" "$work/live/store" >/dev/null
# The daily item report to disk from the report writer, as the menu's disk choice runs it,
# under a name of its own (the night moves its DAILYITM.R01 into the weekday folder): its
# report file DATA/DISKITEM.R01 is written over its predecessor in place.
for ext in RPT PRE; do cp "$work/live/store/DATA/DAILYITM.$ext" "$work/live/store/DATA/DISKITEM.$ext"; done
printf '%s\r\n' 'SuiteMode=2' 'ExitKey=%00;' 'DataPath=DATA\' 'StoreNumber=001' 'NormalFg=7' \
  'NormalBg=1' 'ReportRequest=MENDISK DISKITEM' 'WorkList(1)=SUMMARY DONE' >"$work/report.ctx"
report() {
  (cd "$work/live/store" && "$build/kps" --headless --context "$work/report.ctx" --run KP0850 \
    >/dev/null 2>&1) || true
}
# The night's reports, moved into their weekday folder, and the report in place.
(cd "$work/live/store" && "$build/kps" --headless /DECODE >/dev/null 2>&1) || true
report
mapfile -t reports < <(cd "$work/live/store" && find DATA -name '*.R[0-9][0-9]' | sort)
[ ${#reports[@]} -gt 1 ] || { echo "FAIL: the first runs wrote no reports" >&2; exit 1; }
mkdir "$work/old"
for r in "${reports[@]}"; do
  mkdir -p "$work/old/$(dirname "$r")"
  cp "$work/live/store/$r" "$work/old/$r"
done
sync

# The second runs replace the same reports; the copies are taken while their new files
# may still be only in memory.
(cd "$work/live/store" && "$build/kps" --headless /DECODE >/dev/null 2>&1) || true
report
start=$(date +%s.%N)
for d in "${delays[@]}"; do
  sleep "$(awk -v s="$start" -v d="$d" -v n="$(date +%s.%N)" 'BEGIN { w = s + d - n; print (w > 0 ? w : 0) }')"
  cp --sparse=always "$work/store.img" "$work/cut-$d.img"
done
mkdir "$work/new"
for r in "${reports[@]}"; do
  mkdir -p "$work/new/$(dirname "$r")"
  cp "$work/live/store/$r" "$work/new/$r"
done

failures=0
for d in "${delays[@]}"; do
  img="$work/cut-$d.img"
  e2fsck -p "$img" >/dev/null 2>&1 || [ $? -le 1 ] || { echo "FAIL: e2fsck of the copy at ${d}s"; failures=$((failures + 1)); continue; }
  mkdir "$work/m-$d"
  mount -o loop "$img" "$work/m-$d"
  mounts+=("$work/m-$d")
  bad=0
  for r in "${reports[@]}"; do
    f="$work/m-$d/store/$r"
    if [ ! -s "$f" ]; then
      echo "FAIL: copy at ${d}s: $r is $( [ -e "$f" ] && echo "$(stat -c %s "$f") bytes" || echo missing)"
      bad=1
    elif ! cmp -s "$f" "$work/old/$r" && ! cmp -s "$f" "$work/new/$r"; then
      echo "FAIL: copy at ${d}s: $r is neither the old report nor the new one"
      bad=1
    fi
  done
  [ $bad -eq 0 ] && echo "copy at ${d}s: ${#reports[@]} reports whole"
  failures=$((failures + bad))
  umount "$work/m-$d"
done
[ $failures -eq 0 ] || exit 1
echo "power cut check: every report whole at every delay (${delays[*]} s)"
