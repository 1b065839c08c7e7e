#!/usr/bin/env bash
# kps-data as a store manager uses it, on the demo store after its night: reports as PDF
# (their text page by page, their pages as pictures), the store's backup and restore
# (byte for byte, a night in the restored store, damaged and hostile archives), the
# night's mail into a sink on loopback (attachments decoded), and a report from the main
# menu put on disk. The readers (pdftotext, pdftoppm, aiosmtpd) must be there: missing,
# the test fails, in CI and out of it.
set -euo pipefail
kps=$1 demo=$2 data=$3 here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
for tool in pdftotext pdftoppm pdfinfo zstd; do
  command -v $tool >/dev/null || { echo "FAIL: $tool is missing (poppler-utils, zstd)"; exit 1; }
done
$python -c 'import aiosmtpd' || { echo "FAIL: python3-aiosmtpd is missing"; exit 1; }

work=$(mktemp -d /tmp/kps-dataout.XXXXXX)
sink_pid=
cleanup() { [ -n "$sink_pid" ] && kill "$sink_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
store=$work/store
"$demo" "$store" >/dev/null
(cd "$store" && "$kps" --headless --now "01-05-2027 02:30:00" /DECODE >/dev/null)

# The text of a PDF page by page as pdftotext reads it at the given column width (points),
# the page margin cut off: one file per page, trailing blanks cut.
pdf_pages() {  # PDF PITCH OUTSTEM
  local pages; pages=$(pdfinfo "$1" | awk '/^Pages:/ {print $2}')
  for ((p = 1; p <= pages; p++)); do
    pdftotext -f $p -l $p -fixed "$2" "$1" - | tr -d '\f' | sed -e 's/ *$//' >"$3.$p"
  done
  # pdftotext ends a page with blank lines; cut them, and the margin's columns.
  for f in "$3".*; do
    $python - "$f" <<'PY'
import sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
while lines and not lines[-1].strip(): lines.pop()
while lines and not lines[0].strip(): lines.pop(0)
indent = min((len(l) - len(l.lstrip(" ")) for l in lines if l.strip()), default=0)
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(l[indent:] for l in lines) + "\n")
PY
  done
  echo "$pages"
}

# The report's own pages: split at form feeds and at 66 lines, code page 437 as UTF-8.
report_pages() {  # REPORT OUTSTEM
  $python - "$1" "$2" <<'PY'
import sys
data = open(sys.argv[1], "rb").read().split(b"\x1a")[0].decode("cp437")
pages, page = [], []
for line in data.replace("\r\n", "\n").split("\n"):
    while "\f" in line:
        before, line = line.split("\f", 1)
        if before: page.append(before)
        pages.append(page); page = []
    page.append(line)
    if len(page) == 66: pages.append(page); page = []
pages.append(page)
pages = [p for p in pages if any(l.strip() for l in p)]
for n, p in enumerate(pages, 1):
    lines = [l.rstrip() for l in p]
    while lines and not lines[-1]: lines.pop()
    while lines and not lines[0]: lines.pop(0)
    indent = min((len(l) - len(l.lstrip(" ")) for l in lines if l), default=0)
    open("%s.%d" % (sys.argv[2], n), "w", encoding="utf-8").write("\n".join(l[indent:] for l in lines) + "\n")
print(len(pages))
PY
}

# --- PDF: saved reports, page by page ------------------------------------------------------
# The night's daily report, and one of four pages built from it: two ended by form feeds,
# one longer than a page (broken at 66 lines), with box characters of code page 437.
daily=$store/DATA/MON/DAILYITM.R01
long=$work/LONG.R01
{
  cat "$daily"; printf '\f\r\n'
  printf '\xc9\xcd\xcd\xcd\xcb\xcd\xcd\xbb\r\n\xba ITEM\xba 12\xba\r\n\xc8\xcd\xcd\xcd\xca\xcd\xcd\xbc\r\n\f\r\n'
  for i in $(seq 1 70); do printf '%3d    LINE OF A PAGE WITHOUT A FORM FEED  %8.2f\r\n' $i "$i.25"; done
} >"$long"
condensed=$($python -c 'print(540 / 132)')
for report in "$daily" "$long"; do
  name=$(basename "$report" .R01)
  (cd "$store" && "$data" pdf "$report" --out "$work/$name.pdf" >/dev/null) || fail "pdf $name"
  expected=$(report_pages "$report" "$work/$name.want")
  got=$(pdf_pages "$work/$name.pdf" "$condensed" "$work/$name.got")
  [ "$expected" = "$got" ] || fail "$name: $got pages in the PDF, $expected in the report"
  for ((p = 1; p <= expected; p++)); do
    cmp -s "$work/$name.want.$p" "$work/$name.got.$p" ||
      { fail "$name page $p differs:"; diff "$work/$name.want.$p" "$work/$name.got.$p" | head -5 || true; }
  done
  pdftoppm -r 40 -png "$work/$name.pdf" "$work/$name-page"
  pngs=$(ls "$work/$name"-page-*.png | wc -l)
  [ "$pngs" = "$expected" ] || fail "$name: $pngs pictures of $expected pages"
done
[ "$(report_pages "$long" "$work/x")" = 4 ] || fail "the long report is not 4 pages"

# The printer's own file: codes taken, not printed.
(cd "$store" && "$data" pdf LPT1.TXT --out "$work/printer.pdf" >/dev/null) || fail "pdf LPT1.TXT"
printed=$(pdftotext "$work/printer.pdf" - | tr -s ' \n' ' ')
expected=$(tr -d '\000-\011\013-\037' <"$store/LPT1.TXT" | tr -s ' \r\n' ' ' | sed 's/@//g')
[[ "$printed" == *"$(echo "$expected" | awk '{print $1, $2}')"* ]] || fail "printer file text: $printed"

# The night's PDFs beside its reports; an empty report and a missing one are refused.
(cd "$store" && "$data" pdf --night >/dev/null) || fail "pdf --night"
for r in DAILYITM PTDFIN STORESPT; do
  [ -s "$store/DATA/MON/$r.PDF" ] || fail "no $r.PDF beside the night's report"
done
: >"$work/EMPTY.R01"
if (cd "$store" && "$data" pdf "$work/EMPTY.R01" 2>"$work/err"); then fail "an empty report made a PDF"; fi
[ ! -e "$work/EMPTY.PDF" ] || fail "an empty report left a PDF"
if (cd "$store" && "$data" pdf "$work/NONE.R01" 2>/dev/null); then fail "a missing report made a PDF"; fi

# --- Backup and restore ---------------------------------------------------------------
(cd "$store" && "$data" backup --to "$work/store.kps.tar.zst" >/dev/null) || fail "backup"
[ "$(stat -c %a "$work/store.kps.tar.zst")" = 600 ] || fail "the archive is readable by others"
mkdir "$work/empty"
(cd "$work" && "$data" restore store.kps.tar.zst --into empty >"$work/restored.txt") || fail "restore"
grep -q "DATA/KPDFIN.001" "$work/restored.txt" || fail "the restore does not say what it restored"
( cd "$store" && find . -type f ! -name KPS.LCK | sort ) | while read -r f; do
  cmp -s "$store/$f" "$work/empty/$f" || echo "differs: $f"
done >"$work/cmp.txt"
[ ! -s "$work/cmp.txt" ] || fail "restored files differ: $(head -3 "$work/cmp.txt")"
(cd "$work/empty" && "$kps" --headless --now "01-06-2027 02:30:00" /DECODE >/dev/null) ||
  fail "the restored store's night"
grep -q "job ended normally" "$work/empty/KPSRUN.LOG" || fail "the restored night did not end normally"
# tar reads it too.
mkdir "$work/tar" && tar --zstd -xf "$work/store.kps.tar.zst" -C "$work/tar" ||
  fail "tar cannot read the archive"
# A directory that holds something is refused without --force.
if (cd "$work" && "$data" restore store.kps.tar.zst --into empty 2>/dev/null >/dev/null); then
  fail "a restore over a store without --force"
fi
# --force over a store: its files replaced, never through a link it holds.
mkdir -p "$work/over/DATA" "$work/elsewhere"
echo old >"$work/over/KPD000"
(cd "$work" && "$data" restore store.kps.tar.zst --into over --force >/dev/null) || fail "restore --force"
cmp -s "$store/KPD000" "$work/over/KPD000" || fail "--force did not replace KPD000"
rm -rf "$work/over/DATA" && ln -s "$work/elsewhere" "$work/over/DATA"
if (cd "$work" && "$data" restore store.kps.tar.zst --into over --force >/dev/null 2>&1); then
  fail "a restore went through a link"
fi
[ -z "$(ls -A "$work/elsewhere")" ] || fail "a restore wrote through a link"
# While the suite has the store, no backup is taken.
flock "$store/KPS.LCK" sleep 1 &
locker=$!
sleep 0.3
status=0
(cd "$store" && "$data" backup --to "$work/busy.tar.zst" >/dev/null 2>"$work/err") || status=$?
[ "$status" = 4 ] || fail "a backup of a store in use: status $status, $(cat "$work/err")"
[ ! -e "$work/busy.tar.zst" ] || fail "a backup of a store in use was written"
wait "$locker" || true
rm -f "$store/KPS.LCK"
# One byte flipped anywhere: nothing restored, the damaged file named.
size=$(stat -c %s "$work/store.kps.tar.zst")
for at in 3 200 $((size / 3)) $((size / 2)) $((size * 4 / 5)) $((size - 2)); do
  cp "$work/store.kps.tar.zst" "$work/bad.tar.zst"
  $python -c "import sys; p=sys.argv[1]; b=bytearray(open(p,'rb').read()); b[$at]^=0x10; open(p,'wb').write(b)" "$work/bad.tar.zst"
  if "$data" restore "$work/bad.tar.zst" --into "$work/bad-$at" >/dev/null 2>"$work/err"; then
    fail "a byte flipped at $at restored"
  fi
  [ ! -e "$work/bad-$at" ] || [ -z "$(ls -A "$work/bad-$at")" ] || fail "flip at $at wrote files"
  grep -Eq "restore: (the manifest|[A-Za-z0-9_./]+): (the archive is damaged|its checksum differs)" "$work/err" ||
    fail "flip at $at does not name the file: $(cat "$work/err")"
done
# Hostile archives: a path out of the store, an absolute path, a link.
for hostile in "store/../../evil" "/tmp/evil" "link"; do
  $python - "$work/h" "$hostile" <<'PY'
import io, os, sys, tarfile
out, name = sys.argv[1], sys.argv[2]
with tarfile.open(out + ".tar", "w", format=tarfile.PAX_FORMAT) as tar:
    manifest = b"manifest 0\n"
    info = tarfile.TarInfo("manifest"); info.size = len(manifest)
    tar.addfile(info, io.BytesIO(manifest))
    if name == "link":
        info = tarfile.TarInfo("store/KPD000"); info.type = tarfile.SYMTYPE; info.linkname = "/etc/passwd"
        tar.addfile(info)
    else:
        info = tarfile.TarInfo(name); info.size = 4
        tar.addfile(info, io.BytesIO(b"evil"))
PY
  zstd -q -f "$work/h.tar" -o "$work/h.tar.zst"
  if "$data" restore "$work/h.tar.zst" --into "$work/hostile" >/dev/null 2>"$work/err"; then
    fail "hostile entry $hostile restored"
  fi
  grep -Eq "link|outside the store" "$work/err" || fail "$hostile: $(cat "$work/err")"
  [ ! -e "$work/hostile" ] && [ ! -e /tmp/evil ] && [ ! -e "$work/evil" ] || fail "$hostile wrote"
done

# --- Mail to a sink on loopback -------------------------------------------------------
mkdir "$work/sink"
$python "$here/smtp_sink.py" "$work/sink" 60 &
sink_pid=$!
for _ in $(seq 50); do [ -e "$work/sink/port" ] && break; sleep 0.1; done
port=$(cat "$work/sink/port")
mkdir "$store/JOURNAL"
echo "date,entry,account" >"$store/JOURNAL/journal-001-2027-01-04.csv"
cat >"$store/kps.conf" <<CONF
smtp server = smtp://127.0.0.1:$port
smtp from = store001@example.com
smtp to = manager@example.com, office@example.com
smtp tls = none
journal folder = JOURNAL
CONF
(cd "$store" && "$data" mail --night >/dev/null) || fail "mail --night"
mkdir "$work/att"
$python "$here/mail_parts.py" "$work/sink/message-1.eml" "$work/att" >"$work/mail.txt" ||
  fail "no message in the sink"
grep -q "To: manager@example.com, office@example.com" "$work/mail.txt" || fail "mail recipients"
grep -q "^Date: 20" "$work/mail.txt" || fail "the mail has no date"
for r in DAILYITM PTDFIN STORESPT; do
  grep -q "Attachment: $r.PDF application/pdf" "$work/mail.txt" || fail "no $r.PDF attached"
done
pdf_pages "$work/att/DAILYITM.PDF" "$condensed" "$work/mailed" >/dev/null
cmp -s "$work/mailed.1" "$work/DAILYITM.want.1" || fail "the mailed DAILYITM.PDF differs from the report"
cmp -s "$work/att/journal-001-2027-01-04.csv" "$store/JOURNAL/journal-001-2027-01-04.csv" ||
  fail "the journal attachment differs"
# A password file others may read is refused before anything is sent; an unreachable
# server is one line on stderr; the password is in neither.
echo "s3cret-pass" >"$store/password"
chmod 644 "$store/password"
printf 'smtp user = store001\nsmtp password file = password\n' >>"$store/kps.conf"
if (cd "$store" && "$data" mail --night 2>"$work/err"); then fail "a password file of mode 644 was used"; fi
grep -q "0600" "$work/err" || fail "mode 644 refusal: $(cat "$work/err")"
[ ! -e "$work/sink/message-2.eml" ] || fail "a message went out with a readable password file"
chmod 600 "$store/password"
sed -i "s/127.0.0.1:$port/127.0.0.1:9/" "$store/kps.conf"
if (cd "$store" && "$data" mail --night 2>"$work/err"); then fail "mail to a closed port succeeded"; fi
[ "$(wc -l <"$work/err")" = 1 ] || fail "the failure is not one line: $(cat "$work/err")"
! grep -q "s3cret" "$work/err" || fail "the password reached stderr"

# --- A report from the main menu, on disk, then as PDF ---------------------------------
rm -f "$store/kps.conf"
(cd "$store" && "$kps" --headless --keys "{Down}{Down}{Down}{Down}{Enter}{Right}{Right}{Right}{Enter}{Down}{Enter}" \
  --screen-out "$work/menu.txt" >/dev/null 2>&1) || true
[ -s "$store/DATA/DAILYITM.R01" ] || fail "the main menu's report was not put on disk"
(cd "$store" && "$data" pdf DATA/DAILYITM.R01 >/dev/null) || fail "pdf of the menu's report"
[ -s "$store/DATA/DAILYITM.PDF" ] || fail "no PDF of the menu's report"

if [ "$failures" -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "data out: all passed"
