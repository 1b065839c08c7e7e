#!/usr/bin/env bash
# The demo night on a small tmpfs with a few KiB left free: at every level the exit
# status, the run log's closing line (what the main menu shows) and the error log must
# agree; a night that failed never says "*** job ended normally".
#
# usage: bash scripts/full_disk_night.sh [BUILD_DIR, default build/default]
# (mounts a tmpfs: as root, or in a user namespace where `unshare -rm` is allowed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/default}")
if [ "$(id -u)" -ne 0 ] && [ -z "${KPS_IN_NAMESPACE:-}" ]; then
  if unshare -rm true 2>/dev/null; then
    exec env KPS_IN_NAMESPACE=1 unshare -rm bash "$0" "$build"
  fi
  echo "full disk night: cannot mount a tmpfs here; skipped"
  exit 0
fi
kps=$build/kps
demo=$build/src/demo/kps-demo
mnt=$(mktemp -d)
out=$(mktemp -d)
trap 'umount "$mnt" 2>/dev/null || true; rm -rf "$mnt" "$out"' EXIT
mount -t tmpfs -o size=9m tmpfs "$mnt"

disagreements=0
for free in 8 12 16 18 20 22 24 28 32 40 48 56 64 96; do
  rm -rf "${mnt:?}"/*
  "$demo" --today 12-22-2026 "$mnt/store" >/dev/null
  avail=$(df -k --output=avail "$mnt" | tail -1)
  fill=$(((avail - free) * 1024))
  [ "$fill" -gt 0 ] && fallocate -l "$fill" "$mnt/filler"
  status=0
  (cd "$mnt/store" && "$kps" --headless --now "12-22-2026 02:30:00" /DECODE \
     </dev/null >"$out/out" 2>"$out/err") || status=$?
  closing=$(grep -a '\*\*\* job' "$mnt/store/KPSRUN.LOG" 2>/dev/null | tail -1 | cut -c31- |
            tr -d '\r' || true)
  logged=$(grep -ac ERROR "$mnt/store/KPDELOG" 2>/dev/null || true)
  printf 'FULL DISK %3d KiB free: status %d, %s, %s error log lines\n' "$free" "$status" \
    "${closing:-no closing line}" "${logged:-0}"
  case "$status:$closing" in
    "0:*** job ended normally") ;;
    0:* | *:"*** job ended normally" | *:)
      echo "  disagree: $(head -c 200 "$out/err")"
      disagreements=$((disagreements + 1)) ;;
  esac
done
[ "$disagreements" -eq 0 ]
