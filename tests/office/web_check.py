"""The web view's checks in headless Chromium, against figures the test computes itself from
the day records in the database.

usage: web_check.py CASE URL ADMIN_CONNINFO SHOTS_DIR"""

import csv
import io
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from browser import Browser  # noqa: E402

case, url, admin, shots = sys.argv[1:5]
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message, file=sys.stderr)


def sql(query):
    out = subprocess.run(["psql", admin, "-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1",
                          "-c", query], check=True, capture_output=True, text=True).stdout
    return [line.split("\t") for line in out.splitlines() if line]


def sign_in(browser, name, password):
    browser.open(url + "signin")
    browser.eval(f"document.querySelector('input[name=name]').value = {name!r}")
    browser.eval(f"document.querySelector('input[name=password]').value = {password!r}")
    return browser.submit("document.forms[0].submit()")


TABLE_JS = """[...document.querySelectorAll('%s tr')].map(tr =>
  ({cls: tr.className, cells: [...tr.cells].map(c => c.textContent),
    marks: [...tr.cells].map(c => c.className)}))"""


def table(browser, selector="table"):
    return browser.eval(TABLE_JS % selector)


def close(a, b, tolerance):
    if a in (None, "") or b is None:
        return (a in (None, "")) == (b is None)
    return abs(float(a) - b) <= tolerance


# --- the figures, straight from the day records ------------------------------------------

def field_of(store, name):
    rows = sql(f"SELECT min(field) FROM office.field_definitions WHERE store = {store}"
               f" AND upper(btrim(descriptor)) = '{name}'")
    return int(rows[0][0]) if rows and rows[0][0] else None


def store_days(store):
    """Every day row of the store: (date, fiscal year, period, day of period, totals)."""
    rows = sql(f"SELECT business_date, fiscal_year, period, day_of_period, array_to_string(totals, ',')"
               f" FROM office.days WHERE store = {store}")
    return [(r[0], int(r[1]), int(r[2]), int(r[3]), [float(x) for x in r[4].split(",")]) for r in rows]


def figures(store, current_day):
    days = store_days(store)
    ns, fc, os_field = field_of(store, "NET SALES"), field_of(store, "FOOD COST"), field_of(store, "CASH OVER/SHORT")
    now = [d for d in days if d[0] == current_day]
    if not now or ns is None:
        return None
    _, fy, p, dp, _ = now[0]

    def total(field, pick):
        values = [d[4][field - 1] for d in days if pick(d)]
        return sum(values) if values and field else None

    f = {
        "day": total(ns, lambda d: (d[1], d[2], d[3]) == (fy, p, dp)),
        "day_ly": total(ns, lambda d: (d[1], d[2], d[3]) == (fy - 1, p, dp)),
        "ptd": total(ns, lambda d: (d[1], d[2]) == (fy, p) and d[3] <= dp),
        "ptd_ly": total(ns, lambda d: (d[1], d[2]) == (fy - 1, p) and d[3] <= dp),
        "ytd": total(ns, lambda d: d[1] == fy and (d[2], d[3]) <= (p, dp)),
        "ytd_ly": total(ns, lambda d: d[1] == fy - 1 and (d[2], d[3]) <= (p, dp)),
        "os": total(os_field, lambda d: (d[1], d[2], d[3]) == (fy, p, dp)) if os_field else None,
        "fc": total(fc, lambda d: (d[1], d[2]) == (fy, p) and d[3] <= dp) if fc else None,
    }
    return f


def change(now, before):
    if now is None or before is None or before == 0:
        return None
    return (now - before) / abs(before) * 100


# --- the cases -----------------------------------------------------------------------------

def check_chain(b):
    expect(sign_in(b, "anna", "anna-password-1") == 200, "signing in failed")
    expect(b.eval("location.pathname") == "/", "signing in did not lead to the chain page")
    rows = table(b, "#chain")
    heading, body = rows[0]["cells"], rows[1:]
    expect(heading[:5] == ["Store", "Name", "Last night", "Last day", "Day's sales"], f"the heading: {heading}")
    stores = {int(r[0]): r for r in sql("SELECT store, coalesce(current_day::text, ''), "
                                        "coalesce(last_night_date::text, ''), coalesce(last_night_status, 0) "
                                        "FROM office.stores")}
    latest = max(s[2] for s in stores.values())
    problems = {n for n, s in stores.items() if s[2] != latest or s[3] != "0"}
    expect(problems == {2, 3, 4}, f"the test's chain has problems at {problems}")
    shown = [int(r["cells"][0]) for r in body[:-1]]
    expect(sorted(shown) == sorted(stores), f"the page shows stores {shown}")
    expect(set(shown[:len(problems)]) == problems, f"the stores with problems are not first: {shown}")
    for r in body[:len(problems)]:
        expect(r["cls"] == "problem" and "alert" in r["marks"][2], f"store {r['cells'][0]} is not marked")
        expect(r["cells"][2] in ("NOT REPORTED", "FAILED (1)"), f"store {r['cells'][0]}: {r['cells'][2]}")
    sums = {k: 0.0 for k in ("day", "day_ly", "ptd", "ptd_ly", "ytd", "ytd_ly", "os")}
    compared = {"day": 0.0, "ptd": 0.0, "ytd": 0.0}  # of the stores with a year before
    checked = 0
    for r in body[:-1]:
        n = int(r["cells"][0])
        f = figures(n, stores[n][1])
        c = r["cells"]
        if f is None:
            expect(all(x == "" for x in c[4:]), f"store {n} without days shows figures {c[4:]}")
            continue
        checked += 1
        for column, key in ((4, "day"), (5, "day_ly"), (7, "ptd"), (8, "ptd_ly"), (10, "ytd"),
                            (11, "ytd_ly"), (13, "os")):
            expect(close(c[column], f[key], 0.0051), f"store {n} {key}: page {c[column]}, days {f[key]}")
            if f[key] is not None:
                sums[key] += f[key]
        for now, before in (("day", "day_ly"), ("ptd", "ptd_ly"), ("ytd", "ytd_ly")):
            if f[before] is not None:
                compared[now] += f[now]
        for column, now, before in ((6, "day", "day_ly"), (9, "ptd", "ptd_ly"), (12, "ytd", "ytd_ly")):
            expect(close(c[column], change(f[now], f[before]), 0.051),
                   f"store {n} change of {now}: page {c[column]}")
        share = f["fc"] / f["ptd"] * 100 if f["fc"] is not None and f["ptd"] else None
        expect(close(c[14], share, 0.051), f"store {n} food cost %: page {c[14]}, days {share}")
    expect(checked >= 3, f"only {checked} stores had figures")
    total = body[-1]
    expect(total["cls"] == "total" and total["cells"][1] == "CHAIN", "the last row is not the chain's")
    for column, key in ((4, "day"), (5, "day_ly"), (7, "ptd"), (8, "ptd_ly"), (10, "ytd"), (11, "ytd_ly"),
                        (13, "os")):
        expect(close(total["cells"][column], sums[key], 0.0051),
               f"chain {key}: page {total['cells'][column]}, days {sums[key]}")
    for column, now, before in ((6, "day", "day_ly"), (9, "ptd", "ptd_ly"), (12, "ytd", "ytd_ly")):
        expect(close(total["cells"][column], change(compared[now], sums[before]), 0.051),
               f"chain change of {now}, like for like: page {total['cells'][column]}")
    # Store 005 has a year before: its changes are there, and its cash short of 25.50 is marked.
    five = next(r for r in body if r["cells"][0] == "005")
    expect(five["cells"][6] != "" and five["cells"][9] != "", "store 005 shows no change to last year")
    expect(five["cells"][13] == "-25.50" and "alert" in five["marks"][13], f"store 005's over/short: {five}")
    b.screenshot(os.path.join(shots, "office-chain.png"))
    # Sorted by net sales, largest first: the stores with problems still first.
    b.open(url + "?sort=day&dir=desc")
    rows = table(b, "#chain")[1:-1]
    ok = [r for r in rows if r["cls"] != "problem"]
    values = [float(r["cells"][4]) for r in ok if r["cells"][4]]
    expect(values == sorted(values, reverse=True), f"not sorted by net sales: {values}")
    expect(all(r["cls"] == "problem" for r in rows[:len(problems)]), "a sort put problems after others")


def check_store(b):
    sign_in(b, "anna", "anna-password-1")
    expect(b.open(url + "store/5") == 200, "store 5's page did not open")
    periods = b.eval("[...document.querySelectorAll('svg.chart g.period')].map(g => "
                     "[+g.dataset.year, +g.dataset.period, g.querySelectorAll('rect').length])")
    expect(len(periods) == 13, f"the chart has {len(periods)} periods")
    expect(periods[-1][:2] == [2026, 5] and periods[0][:2] == [2025, 6], f"the chart's periods: {periods}")
    expect(all(p[2] == 2 for p in periods[-5:]), f"the last periods lack a bar: {periods}")
    expect(b.eval("document.querySelectorAll('svg.chart line.axis').length") == 2, "the chart has no axes")
    labels = b.eval("[...document.querySelectorAll('svg.chart text')].map(t => t.textContent)")
    expect("Net sales" in labels and "Fiscal period" in labels and "P5" in labels, f"chart labels: {labels}")
    # The chart's table: each period's net sales are the days' sums.
    days = store_days(5)
    shown = table(b, "#periods table")[1:]
    expect(len(shown) == 13, f"the period table has {len(shown)} rows")
    for r in shown:
        y, p = int(r["cells"][0]), int(r["cells"][1])
        now = sum(d[4][0] for d in days if (d[1], d[2]) == (y, p))
        # The current period against the same days of the year before.
        last_day = max(d[3] for d in days if (d[1], d[2]) == (2026, 5)) if (y, p) == (2026, 5) else 99
        before = [d[4][0] for d in days if (d[1], d[2]) == (y - 1, p) and d[3] <= last_day]
        expect(close(r["cells"][2], now, 0.0051), f"period {p} {y}: page {r['cells'][2]}, days {now}")
        expect(close(r["cells"][3], sum(before) if before else None, 0.0051),
               f"period {p} {y} last year: page {r['cells'][3]}")
    # The day's 85 fields by their names.
    fields = table(b, "#day table")[1:86]
    expect(len(fields) == 85, f"the day table has {len(fields)} rows")
    expect(fields[0]["cells"][:2] == ["1", "NET SALES"] and fields[84]["cells"][1] == "CASH OVER/SHORT",
           f"the day's fields: {fields[0]['cells']} ... {fields[84]['cells']}")
    expect(fields[84]["cells"][4] == "-25.50", f"field 85 of the day: {fields[84]['cells']}")
    b.screenshot(os.path.join(shots, "office-store.png"))
    # Another day by the form.
    day = sql("SELECT (current_day - 30)::text FROM office.stores WHERE store = 5")[0][0]
    b.eval(f"document.querySelector('input[name=day]').value = '{day}'")
    expect(b.submit("document.querySelector('form.day').submit()") == 200, "the day form failed")
    amount = sql(f"SELECT round(totals[1]::numeric, 2) FROM office.days WHERE store = 5 AND business_date = '{day}'")
    fields = table(b, "#day table")[1:86]
    expect(fields and fields[0]["cells"][4] == amount[0][0], f"the day {day}: {fields[:1]} vs {amount}")
    # Store 1's report archive: a report's text in a monospace view, as the database holds it.
    b.open(url + "store/1")
    links = b.eval("[...document.querySelectorAll('a')].filter(a => a.textContent === 'text').map(a => a.href)")
    expect(len(links) >= 3, f"the archive has {len(links)} reports")
    pdfs = b.eval("[...document.querySelectorAll('#reports a')].filter(a => a.textContent === 'PDF').map(a => a.pathname + a.search)")
    heading = table(b, "#reports table")[0]["cells"]
    if "PDF" in heading:
        # Built with the PDF layout: every report has its PDF.
        expect(len(pdfs) == len(links), f"{len(pdfs)} PDF links for {len(links)} reports")
        if pdfs:
            head = b.eval(f"fetch({pdfs[0]!r}).then(async r => r.status + ' ' + r.headers.get('content-type') + ' '"
                          " + String.fromCharCode(...new Uint8Array(await r.arrayBuffer()).slice(0, 5)))")
            expect(head == "200 application/pdf %PDF-", f"a report's PDF: {head}")
    else:
        expect(not pdfs, "PDF links without the PDF layout")
    if links:
        expect(b.open(links[0]) == 200, "a report did not open")
        text = b.eval("document.querySelector('pre.report').textContent")
        font = b.eval("getComputedStyle(document.querySelector('pre.report')).fontFamily")
        query = dict(part.split("=", 1) for part in links[0].split("?", 1)[1].split("&"))
        body = subprocess.run(["psql", admin, "-X", "-q", "-A", "-t", "-c",
                               f"SELECT body FROM office.reports WHERE store = 1 AND business_date = '{query['date']}'"
                               f" AND folder = '{query['folder']}' AND name = '{query['name']}'"],
                              check=True, capture_output=True, text=True).stdout[:-1]
        expect("monospace" in font, f"the report's font is {font}")
        # The page holds the report's lines (HTML reads a CR LF as one line end).
        expect(text == body.replace("\r\n", "\n").replace("\r", "\n"), "the report's text is not the database's")
        expect(text.count("\n") >= 10 and "\u266a\u25d9" not in text, f"the report is not in lines: {text[:200]!r}")


def csv_of(b, path):
    text = b.eval(f"fetch({path!r}).then(async r => r.headers.get('content-type') + '\\n' + await r.text())")
    content_type, _, body = text.partition("\n")
    expect(content_type.startswith("text/csv") and "utf-8" in content_type, f"{path} is {content_type}")
    expect(body.endswith("\r\n") and "\n" not in body.replace("\r\n", ""), f"{path}: lines not ended by CRLF")
    return list(csv.reader(io.StringIO(body, newline="")))


def check_csv(b):
    sign_in(b, "anna", "anna-password-1")
    for page, selector, path in (("", "#chain", "/chain.csv"), ("?sort=ptd&dir=desc", "#chain", "/chain.csv?sort=ptd&dir=desc"),
                                 ("store/5", "#periods table", "/store/5/periods.csv"),
                                 ("store/5", "#day table", "/store/5/day.csv"),
                                 ("store/1", "#reports table", "/store/1/reports.csv")):
        b.open(url + page)
        shown = [r["cells"] for r in table(b, selector)]
        # The heading of the sorted column carries an arrow on the page.
        shown[0] = [c.removesuffix(" \u25b2").removesuffix(" \u25bc") for c in shown[0]]
        got = csv_of(b, path)
        expect(got == shown, f"{path} differs from the page {page}: {got[:3]} vs {shown[:3]}")


def check_hostile_name(b):
    sign_in(b, "anna", "anna-password-1")
    name = "<script>alert(1)</script>"
    cells = b.eval("[...document.querySelectorAll('td')].map(c => c.textContent)")
    expect(name in cells, "the chain page does not show the name as text")
    expect(b.eval("document.querySelectorAll('script').length") == 0, "the page holds a script element")
    b.open(url + "store/2")
    expect(name in b.eval("document.querySelector('h1').textContent"), "the store page lost the name")
    expect(b.eval("document.querySelectorAll('script').length") == 0, "the store page holds a script")
    source = b.eval("fetch('/store/2').then(r => r.text())")
    expect("&lt;script&gt;alert(1)&lt;/script&gt;" in source, "the name is not escaped in the HTML")
    expect(not b.dialogs, f"a dialog opened: {b.dialogs}")


def check_limited(b):
    sign_in(b, "area", "area-password-1")
    shown = [r["cells"][0] for r in table(b, "#chain")[1:-1]]
    expect(shown == ["002", "001"] or sorted(shown) == ["001", "002"], f"area sees stores {shown}")
    expect(b.open(url + "store/3") == 403, "store 3 by its URL was not refused")
    expect("not one of your stores" in b.eval("document.body.textContent"), "the refusal does not say why")
    expect(b.open(url + "store/1") == 200, "store 1 was refused")
    expect(b.open(url + "store/2") == 200, "store 2 was refused")


def check_wrong_password(b):
    status = sign_in(b, "anna", "anna-password-2")
    expect(status == 401, f"a wrong password answered {status}")
    expect(b.eval("location.pathname") == "/signin", "a wrong password left the sign-in page")
    expect("Wrong name or password" in b.eval("document.body.textContent"), "no message for a wrong password")
    cookies = b.call("Network.getAllCookies")["cookies"]
    expect(not any(c["name"] == "kps_session" for c in cookies), f"a wrong password got a session: {cookies}")
    expect(b.open(url) == 200 and b.eval("location.pathname") == "/signin", "the chain page opened without a session")
    expect(sign_in(b, "anna", "anna-password-1") == 200 and b.eval("location.pathname") == "/",
           "the right password did not sign in")
    cookie = next(c for c in b.call("Network.getAllCookies")["cookies"] if c["name"] == "kps_session")
    expect(cookie["httpOnly"] and cookie["sameSite"] == "Strict", f"the session cookie: {cookie}")
    expect(b.submit("document.querySelector('header form').submit()") == 200 and
           b.eval("location.pathname") == "/signin", "signing out failed")
    expect(b.open(url) == 200 and b.eval("location.pathname") == "/signin", "the session outlived signing out")


with Browser() as browser:
    globals()["check_" + case](browser)
sys.exit(1 if failures else 0)
