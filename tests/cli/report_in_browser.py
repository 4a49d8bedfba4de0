#!/usr/bin/env python3
"""The HTML report of a batch of three files opened in a real browser, headless, with the network off:
the rendered page has a row group per file with its name as written, links that lead to each file's
results from the page's folder, the figures of each file and the two forest plots, and the page asked the
network for nothing (every request the page makes is in the
browser's network log, which a control page with an outside picture proves).

    report_in_browser.py ORVALEN_FIT EXAMPLE_DAT REF1_DAT REF2_DAT [--screenshot PNG]

Exit 0 when all holds, 1 naming what does not, 77 (skipped) when chromium is not installed.
"""
import html.parser
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

NAMES = [b"a.dat", b'b <&"x.dat', b"caf\xe9.dat"]


def browser_flags(profile):
    # No sync, updates or other traffic of the browser's own; a proxy to nowhere so nothing could leave.
    return ["--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--proxy-server=127.0.0.1:9",
            "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run",
            "--disable-default-apps", "--disable-extensions", "--user-data-dir=" + profile]


def page_requests(net_log):
    """The addresses the page itself asked for: requests whose isolation key is the page's file origin."""
    with open(net_log, encoding="utf-8") as f:
        events = json.load(f)["events"]
    found = set()
    for event in events:
        params = event.get("params", {})
        if "url" in params and str(params.get("network_isolation_key", "")).startswith("file://"):
            found.add(params["url"])
    return sorted(found)


def open_page(chromium, folder, page, extra):
    net_log = os.path.join(folder, "net-%d.json" % len(os.listdir(folder)))
    out = subprocess.run([chromium] + browser_flags(os.path.join(folder, "profile")) +
                         ["--log-net-log=" + net_log] + extra + ["file://" + page],
                         capture_output=True, timeout=120)
    if out.returncode != 0:
        sys.exit("chromium failed (%d): %s" % (out.returncode, out.stderr.decode(errors="replace")[-2000:]))
    return out.stdout.decode("utf-8"), page_requests(net_log)


class Dom(html.parser.HTMLParser):
    """What the test reads of the rendered page: the row groups of the table of files with the text of
    each group's heading cell, and the SVG elements by class."""

    def __init__(self):
        super().__init__()
        self.groups, self.svgs, self.links = [], [], []
        self.in_heading = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "tbody" and a.get("class") == "run":
            self.groups.append("")
        if tag == "th" and a.get("scope") == "row":
            self.in_heading = True
        if tag == "svg":
            self.svgs.append(a.get("class", ""))
        if tag == "a" and not a.get("href", "#").startswith("#"):
            self.links.append(a["href"])

    def handle_endtag(self, tag):
        if tag == "th":
            self.in_heading = False

    def handle_data(self, data):
        if self.in_heading and self.groups:
            self.groups[-1] += data


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        at = args.index("--screenshot")
        screenshot = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    fit, sources = os.path.abspath(args[0]), [os.path.abspath(a) for a in args[1:4]]
    chromium = shutil.which("chromium")
    if chromium is None:
        print("SKIPPED: chromium is not installed (the Debian package chromium, listed in scripts/packages/tests)")
        return 77
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        runs = os.path.join(folder, "runs")
        os.makedirs(os.path.join(runs, "pages"))
        for source, name in zip(sources, NAMES):
            shutil.copyfile(source, os.path.join(os.fsencode(runs), name))
        run = subprocess.run([os.fsencode(fit), b"--seed", b"1", b"-q", b"--unit", b"uM", b"--report-html",
                              b"pages/report.html"] + NAMES, cwd=runs, capture_output=True)
        if run.returncode != 0:
            sys.exit("orvalen-fit exited %d: %s" % (run.returncode, run.stderr.decode(errors="replace")))
        logs = os.path.join(folder, "logs")
        os.makedirs(logs)

        # The control: a page that loads a picture from outside is seen doing so.
        control = os.path.join(folder, "control.html")
        with open(control, "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><body><img src="http://192.0.2.1/x.png"></body></html>')
        _, requests = open_page(chromium, logs, control, ["--dump-dom"])
        if requests != ["http://192.0.2.1/x.png"]:
            problems.append("the network log does not show the control page's request: %s" % requests)

        page = os.path.join(runs, "pages", "report.html")
        with open(page, "rb") as f:
            if NAMES[1] in f.read():
                problems.append("the name %s stands unescaped in the page" % NAMES[1].decode())
        dom_text, requests = open_page(chromium, logs, page, ["--dump-dom"])
        if requests:
            problems.append("the page asked the network for %s" % requests)
        dom = Dom()
        dom.feed(dom_text)
        expected = ["a.dat", 'b <&"x.dat', "caf\\xE9.dat"]  # as every output shows a name
        if dom.groups != expected:
            problems.append("the table's files are %s, not %s" % (dom.groups, expected))
        if dom.svgs.count("figures") != 3:
            problems.append("%d figures, not 3" % dom.svgs.count("figures"))
        if dom.svgs.count("forest") != 2:
            problems.append("%d forest plots, not 2" % dom.svgs.count("forest"))
        # Every link to a run's file leads to it from the page's folder, whatever bytes its name has.
        pages = os.fsencode(os.path.join(runs, "pages"))
        missing = [h for h in dom.links if not os.path.isfile(os.path.join(pages, urllib.parse.unquote_to_bytes(h)))]
        if missing or len(dom.links) < 3 * 4:
            problems.append("%d links, of which lead nowhere: %s" % (len(dom.links), missing))
        shot = screenshot or os.path.join(folder, "report.png")
        open_page(chromium, logs, page, ["--window-size=1280,2200", "--screenshot=" + shot])
        if not os.path.isfile(shot) or os.path.getsize(shot) < 10000:
            problems.append("no screenshot was taken")
    for p in problems:
        print("report_in_browser: " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
