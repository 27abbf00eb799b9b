#!/usr/bin/env python3
"""Records what moxwell-convert makes of every statement under tests/data.

    scripts/record-outputs.py [--bin build/bin/moxwell-convert] OUTDIR
    diff -r OUTDIR-before OUTDIR-after

Each statement is converted with the default options (and --layout), then once per date order,
input encoding, QIF target and QIF date form, with the payee option off, with "process as is",
and under a German locale; a few batches of several files are converted together. For every
run the folder keeps the QIF bytes, stdout, stderr and the exit status, with the run's own
folder written as <OUT> so that two recordings compare with `diff -r`.

Use it as a fence around work that must not change behaviour: record before, record after,
and review every difference.
"""
import argparse
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "tests" / "data"

DATE_ORDERS = ["M/D/Y", "D/M/Y", "Y/M/D"]
ENCODINGS = ["Western (ANSI)", "UTF8", "Unicode", "Polish", "Hebrew", "Japanese"]
TARGETS = [
    "Quicken 2018+ Win", "Quicken 2017 Win", "Quicken 2015-16 Win", "Quicken 2014 or earlier",
    "Banktivity", "MS Money or other", "NetSuite", "MYOB", "Reckon", "YNAB",
    "Quicken 2007 for Mac", "Quicken UK", "AccountEdge", "old MS Money non US", "Quicken 4",
    "Quicken French 2015-16", "Quicken French before 2015-16",
]
QIF_DATES = ["MM/DD'YYYY", "MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD", "DD/MMM/YYYY", "YYYY-MM-DD"]

BATCHES = [
    ["app/bank.csv", "app/second.csv"],
    ["app/bank.csv", "app/sheet.xlsx", "app/second.csv"],
    ["import/uk_mixed_dates.csv", "import/us_dates.csv"],
    ["app/bank.csv", "app/broken.xlsx", "app/notes.pdf", "app/accounts.csv"],
]


def statements():
    skip = {"README.md", "MANIFEST.tsv"}
    for p in sorted(DATA.rglob("*")):
        if p.is_file() and p.name not in skip and "expected" not in p.parts:
            yield p


def slug(text):
    # Distinct for every item of the lists above ("MM/DD'YYYY" and "MM/DD/YYYY" included).
    named = {"/": "~", "'": "q", " ": "_"}
    return "".join(c if c.isalnum() or c in "-_." else named.get(c, "_") for c in text)


def cases():
    for f in statements():
        rel = f.relative_to(DATA).as_posix()
        name = slug(rel)
        yield f"{name}/default", [str(f)], ["--layout"], "en_US.UTF-8"
        for d in DATE_ORDERS:
            yield f"{name}/dates-{slug(d)}", [str(f)], ["--dates", d], "en_US.UTF-8"
        for e in ENCODINGS:
            yield f"{name}/enc-{slug(e)}", [str(f)], ["--encoding", e], "en_US.UTF-8"
        for t in TARGETS:
            yield f"{name}/target-{slug(t)}", [str(f)], ["--target", t], "en_US.UTF-8"
        for q in QIF_DATES:
            yield f"{name}/qifdates-{slug(q)}", [str(f)], ["--qif-dates", q], "en_US.UTF-8"
        yield f"{name}/payee-off", [str(f)], ["--payee-from-memo", "off"], "en_US.UTF-8"
        yield f"{name}/as-is", [str(f)], ["--process-as-is", "--layout"], "en_US.UTF-8"
        yield f"{name}/de_DE", [str(f)], ["--layout"], "de_DE.UTF-8"
    for i, batch in enumerate(BATCHES):
        yield f"batch-{i}/default", [str(DATA / b) for b in batch], ["--layout"], "en_US.UTF-8"


def run_case(binary, outdir, case):
    name, files, args, locale = case
    where = outdir / name
    where.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_RUNTIME_DIR": home,
            "TZ": "UTC",
            "LANG": locale,
            "LC_ALL": locale,
            "QT_QPA_PLATFORM": "offscreen",
        }
        out = where / "out.qif"
        try:
            p = subprocess.run([binary, *args, "-o", str(out), *files], env=env, capture_output=True,
                               timeout=300)
            stdout, stderr, rc = p.stdout, p.stderr, str(p.returncode)
        except subprocess.TimeoutExpired:
            stdout, stderr, rc = b"", b"", "timeout"
    prefix = str(where).encode()
    (where / "stdout").write_bytes(stdout.replace(prefix, b"<OUT>"))
    (where / "stderr").write_bytes(stderr.replace(prefix, b"<OUT>"))
    (where / "rc").write_text(rc + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=str(ROOT / "build" / "bin" / "moxwell-convert"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("outdir")
    a = ap.parse_args()
    outdir = pathlib.Path(a.outdir).resolve()
    if outdir.exists():
        shutil.rmtree(outdir)
    outdir.mkdir(parents=True)
    todo = list(cases())
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for fut in concurrent.futures.as_completed([pool.submit(run_case, a.bin, outdir, c) for c in todo]):
            fut.result()
    print(f"{len(todo)} runs recorded in {outdir}", file=sys.stderr)


if __name__ == "__main__":
    main()
