"""Reads a spreadsheet with openpyxl and compares it cell by cell with the CSV of the same
file: numbers are number cells of the same value, texts text cells, the day's date a date
cell, empty CSV fields empty cells; the heading row is frozen and carries an autofilter.
KINDS gives each column's field kind (A text, I S D N numbers, T the day's date)."""
import csv
import datetime
import sys

import openpyxl


def main(xlsx_path, csv_path, kinds):
    sheet = openpyxl.load_workbook(xlsx_path).active
    with open(csv_path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    problems = []
    if sheet.freeze_panes != "A2":
        problems.append(f"frozen at {sheet.freeze_panes}")
    if not sheet.auto_filter.ref or not sheet.auto_filter.ref.startswith("A1:"):
        problems.append(f"autofilter {sheet.auto_filter.ref}")
    if sheet.max_row != len(rows):
        problems.append(f"{sheet.max_row} rows, the CSV {len(rows)}")
    for r, row in enumerate(rows, start=1):
        cells = sheet[r]
        for c, text in enumerate(row):
            cell = cells[c] if c < len(cells) else None
            value = cell.value if cell is not None else None
            where = f"row {r} column {c + 1}"
            kind = kinds[c]
            if r == 1:
                if value != text or cell.data_type != "s":
                    problems.append(f"{where}: heading {value!r}, CSV {text!r}")
            elif text == "":
                if value not in (None, ""):
                    problems.append(f"{where}: {value!r} where the CSV is empty")
            elif kind == "A":
                if cell.data_type != "s" or value != text:
                    problems.append(f"{where}: {cell.data_type} {value!r}, CSV text {text!r}")
            elif kind == "T":
                if not isinstance(value, datetime.datetime) or value.date().isoformat() != text:
                    problems.append(f"{where}: {cell.data_type} {value!r}, CSV date {text!r}")
            elif cell.data_type != "n" or float(value) != float(text):
                problems.append(f"{where}: {cell.data_type} {value!r}, CSV number {text!r}")
    if problems:
        print("\n".join(problems[:20]))
        return 1
    print(f"{len(rows)} rows: cells match")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
