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

    scripts/record-outputs.py [--bin ...] --update
    scripts/record-outputs.py [--bin ...] --check

The expected outputs checked in beside the statements: for DIR/NAME, the QIF of its default
run is DIR/expected/NAME.qif, or, when that run writes no file, DIR/expected/NAME.error holds
its exit status and stderr. These runs also fix the wall clock (2024-06-15 10:30 UTC, through
scripts/fixed-clock.c preloaded), so a date without a year reads the same on every day.
--update rewrites them (and removes those of statements that are gone); --check compares
them, lists every difference and exits 1 on any (the test expected_outputs runs it).
"""
import argparse
import concurrent.futures
import difflib
import itertools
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


# Folders named so hold what is expected of the statements beside them, never a statement.
EXPECTED = "expected"
FIXED_CLOCK = ROOT / "scripts" / "fixed-clock.c"


def statements():
    skip = {"README.md", "MANIFEST.tsv"}
    for p in sorted(DATA.rglob("*")):
        if p.is_file() and p.name not in skip and EXPECTED not in p.relative_to(DATA).parts:
            yield p


def slug(text):
    # Distinct for every item of the lists above ("MM/DD'YYYY" and "MM/DD/YYYY" included).
    named = {"/": "~", "'": "q", " ": "_"}
    return "".join(c if c.isalnum() or c in "-_." else named.get(c, "_") for c in text)


# The options and locale of a statement's default run (the expected outputs are made by it).
DEFAULT_ARGS = ["--layout"]
DEFAULT_LOCALE = "en_US.UTF-8"


def cases():
    for f in statements():
        rel = f.relative_to(DATA).as_posix()
        name = slug(rel)
        yield f"{name}/default", [str(f)], DEFAULT_ARGS, DEFAULT_LOCALE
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


def fixed_env(home, locale):
    # Nothing of the machine's own: locale, time zone and home folder are the run's.
    return {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_RUNTIME_DIR": home,
        "TZ": "UTC",
        "LANG": locale,
        "LC_ALL": locale,
        "QT_QPA_PLATFORM": "offscreen",
    }


def run_case(binary, outdir, case):
    name, files, args, locale = case
    where = outdir / name
    where.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as home:
        env = fixed_env(home, locale)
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


def expected_paths(statement):
    folder = statement.parent / EXPECTED
    return folder / (statement.name + ".qif"), folder / (statement.name + ".error")


def build_fixed_clock(folder):
    compiler = next((c for c in (os.environ.get("CC"), "cc", "gcc", "clang") if c and shutil.which(c)), None)
    if compiler is None:
        sys.exit("record-outputs: no C compiler to build scripts/fixed-clock.c")
    lib = pathlib.Path(folder) / "fixed-clock.so"
    subprocess.run([compiler, "-shared", "-fPIC", "-O2", "-o", str(lib), str(FIXED_CLOCK), "-ldl"], check=True)
    return lib


def default_output(binary, clock_lib, statement):
    """What the default run of one statement gives: (QIF bytes, None) or (None, error text)."""
    with tempfile.TemporaryDirectory() as home:
        env = fixed_env(home, DEFAULT_LOCALE)
        # The preloaded clock comes before a sanitizer's run-time, which is then told not to mind.
        env["LD_PRELOAD"] = str(clock_lib)
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0"
        outdir = pathlib.Path(home) / "out"
        outdir.mkdir()
        # Run from tests/data with the statement's path from there, so a message names it alike
        # in every checkout.
        rel = statement.relative_to(DATA).as_posix()
        try:
            p = subprocess.run([binary, *DEFAULT_ARGS, "-o", str(outdir / "out.qif"), rel], cwd=DATA, env=env,
                               capture_output=True, timeout=300)
            rc, stderr = str(p.returncode), p.stderr
        except subprocess.TimeoutExpired:
            rc, stderr = "timeout", b""
        written = sorted(outdir.iterdir())
        if rc == "0" and len(written) == 1:
            return written[0].read_bytes(), None
        stderr = stderr.replace(str(outdir).encode(), b"<OUT>")
        return None, b"exit status " + rc.encode() + b"\n" + stderr


def stale_expected(wanted):
    for folder in sorted(DATA.rglob(EXPECTED)):
        if not folder.is_dir():
            continue
        for p in sorted(folder.iterdir()):
            if p.suffix in (".qif", ".error") and p not in wanted:
                yield p


def short_diff(expected, got):
    lines = difflib.unified_diff(expected.decode("latin-1").splitlines(), got.decode("latin-1").splitlines(),
                                 "checked in", "now", lineterm="", n=1)
    shown = list(itertools.islice(lines, 40))
    return "\n".join(shown) + ("\n..." if len(shown) == 40 else "")


def expected_outputs(binary, jobs, update):
    todo = list(statements())
    with tempfile.TemporaryDirectory() as tmp:
        clock_lib = build_fixed_clock(tmp)
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            results = list(pool.map(lambda f: default_output(binary, clock_lib, f), todo))
    wanted = set()
    differences = []
    for statement, (qif, error) in zip(todo, results):
        qif_path, error_path = expected_paths(statement)
        wanted.update((qif_path, error_path))
        path, other, got = (qif_path, error_path, qif) if qif is not None else (error_path, qif_path, error)
        rel = path.relative_to(ROOT)
        if not path.exists():
            differences.append(f"{rel}: missing")
        elif path.read_bytes() != got:
            differences.append(f"{rel}: differs\n{short_diff(path.read_bytes(), got)}")
        if other.exists():
            differences.append(f"{other.relative_to(ROOT)}: not expected any more")
        if update:
            path.parent.mkdir(exist_ok=True)
            path.write_bytes(got)
            if other.exists():
                other.unlink()
    for p in stale_expected(wanted):
        differences.append(f"{p.relative_to(ROOT)}: its statement is gone")
        if update:
            p.unlink()
    if update:
        print(f"{len(todo)} statements run, {len(differences)} expected outputs changed", file=sys.stderr)
        return 0
    for d in differences:
        print(d)
    print(f"{len(todo)} statements compared with their expected outputs, {len(differences)} differences"
          + ("" if not differences else " (scripts/record-outputs.py --update rewrites them)"), file=sys.stderr)
    return 1 if differences else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=str(ROOT / "build" / "bin" / "moxwell-convert"))
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    mode = ap.add_mutually_exclusive_group(required=True)
    mode.add_argument("--update", action="store_true", help="rewrite the expected outputs beside the statements")
    mode.add_argument("--check", action="store_true", help="compare the expected outputs; exit 1 on a difference")
    mode.add_argument("outdir", nargs="?", help="record every run into this folder")
    a = ap.parse_args()
    if a.update or a.check:
        return expected_outputs(str(pathlib.Path(a.bin).resolve()), a.jobs, a.update)
    outdir = pathlib.Path(a.outdir).resolve()
    if outdir.exists():
        shutil.rmtree(outdir)
    outdir.mkdir(parents=True)
    todo = list(cases())
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for fut in concurrent.futures.as_completed([pool.submit(run_case, a.bin, outdir, c) for c in todo]):
            fut.result()
    print(f"{len(todo)} runs recorded in {outdir}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
