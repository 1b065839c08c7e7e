#!/usr/bin/env python3
"""Checks a store left by an interrupted run against the store before the run and after a
run that was not interrupted: every data file is as before or as after, whole, or record by
record for the files that are changed in place. Logs, the printer's output and the lock file
grow or come and go by design; a temporary file of a whole-file rewrite may be left behind
by a kill and is counted, not refused.

usage: store_check.py BEFORE AFTER NOW [NAME...]
  NAME: a file (its name before the extension) that the run replaces whole, so that only
  the whole old file or the whole new one will do, never a mix of records.
Exit status 1 and a line per fault when the store is damaged.
"""
import os
import re
import sys

# Record lengths of the files programs change in place, by name before the extension.
RECORD_LENGTHS = {
    "KPDFIN": 430, "KPDAYSTK": 256, "KPDHOUR": 24, "KPDPCT": 128, "KPD050": 256,
    "KPD000": 128, "KPD111": 256, "KPDDFINA": 42, "KPDDFINB": 16, "KPDPOS": 32,
    "KPD010": 256, "KPDPDATE": 128,
}
NOT_DATA = {"KPSRUN.LOG", "KPDELOG", "LPT1.TXT", "KPS.LCK"}
# The report queue's place between reports: any whole version is a place it was at, and a
# queue that starts afresh pays it no heed.
PROGRESS = {"KPDRQUE"}
# Reports written to disk (".R" and two digits) are the night's products, written whole.
REPORT = re.compile(r"\.R[0-9][0-9]$")


def files(root):
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def fault(path, before, after, now, whole):
    if now in (before, after):
        return None
    if now is None or after is None:
        return "neither as before nor as after"
    stem = os.path.basename(path).upper().split(".")[0]
    length = None if stem in whole else RECORD_LENGTHS.get(stem)
    if length is None:
        return "neither as before nor as after (a file replaced whole)"
    if len(now) % length:
        return "torn record: %d bytes" % len(now)
    before = before or b""
    for at in range(0, len(now), length):
        record = now[at:at + length]
        if record != before[at:at + length] and record != after[at:at + length]:
            return "record %d neither as before nor as after" % (at // length + 1)
    return None


def main():
    before, after, now = (files(d) for d in sys.argv[1:4])
    whole = {name.upper() for name in sys.argv[4:]}
    faults = []
    temporaries = 0
    for path in sorted(set(before) | set(after) | set(now)):
        name = os.path.basename(path).upper()
        if name in NOT_DATA or name in PROGRESS or REPORT.search(name):
            continue
        if name.endswith(".$$$"):
            temporaries += path in now
            continue
        problem = fault(path, before.get(path), after.get(path), now.get(path), whole)
        if problem:
            faults.append("%s: %s" % (path, problem))
    for line in faults:
        print("DAMAGED " + line)
    print("temporaries=%d" % temporaries)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
