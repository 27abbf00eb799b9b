#!/usr/bin/env python3
"""Side-by-side benchmark: moxwell-convert against `ledger convert` on the same statement.

    bench/compare-ledger.py [--bin build/bin/moxwell-convert] [--rows 100000 1000000]
                            [--runs 5] [--big-runs 3] [--keep DIR]

Generates a US bank statement of each size (the rows of bench_convert: MM/DD/YYYY dates, a
description, a signed amount and a category), converts it with moxwell-convert into a QIF
file and with ledger 3 into a journal, the two programs taking turns run after run, and
prints for each size the median wall time and peak memory of each program and the ratios
moxwell / ledger (the median of the per-run ratios, which a machine whose speed drifts
during the run disturbs least), then the 1,000,000-row time of moxwell-convert over its
100,000-row time.

ledger reads the same rows; only the header line differs, since ledger takes its own column
names (date, payee, amount, note), and it needs a journal file (an empty one) and the input
date format. Wall time is measured around each child; peak memory is the child's maximum
resident set as the kernel accounts it.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


def generate(folder, rows):
    """The statement for moxwell-convert and the same rows under ledger's column names."""
    ours = folder / f"statement-{rows}.csv"
    theirs = folder / f"ledger-{rows}.csv"
    if ours.exists() and theirs.exists():
        return ours, theirs
    seed = 1
    with open(ours, "w", newline="") as a, open(theirs, "w", newline="") as b:
        a.write("Date,Description,Amount,Category\n")
        b.write("date,payee,amount,note\n")
        for i in range(rows):
            seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
            cents = seed % 100000 - 50000
            line = "%02d/%02d/2023,MERCHANT %d PURCHASE #%d,%.2f,Cat%d\n" % (
                1 + i % 12, 1 + i % 28, i % 977, i, cents / 100.0, i % 13)
            a.write(line)
            b.write(line)
    return ours, theirs


def run(argv, stdout):
    """Wall seconds and peak memory (MiB) of one run of argv; exits on a failed run."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=stdout, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(map(str, argv))}\n{err}")
    return wall, usage.ru_maxrss / 1024.0


def measure(binary, ledger, folder, rows, runs):
    ours, theirs = generate(folder, rows)
    out = folder / "out.QIF"
    journal = folder / "empty.ledger"
    journal.touch()
    a_cmd = [str(binary), "-o", str(out), str(ours)]
    b_cmd = [ledger, "convert", str(theirs), "-f", str(journal), "--account", "Assets:Checking",
             "--input-date-format", "%m/%d/%Y"]
    results = {"a": [], "b": []}
    with open(os.devnull, "w") as null, open(folder / "ledger.out", "w") as journal_out:
        # One run of each that is not counted: the files are in the page cache afterwards.
        run(a_cmd, null)
        run(b_cmd, journal_out)
        for _ in range(runs):
            results["a"].append(run(a_cmd, null))
            journal_out.seek(0)
            journal_out.truncate()
            results["b"].append(run(b_cmd, journal_out))
    med = lambda values: statistics.median(values)
    a_time = med([t for t, _ in results["a"]])
    b_time = med([t for t, _ in results["b"]])
    a_peak = med([m for _, m in results["a"]])
    b_peak = med([m for _, m in results["b"]])
    time_ratio = med([a[0] / b[0] for a, b in zip(results["a"], results["b"])])
    peak_ratio = med([a[1] / b[1] for a, b in zip(results["a"], results["b"])])
    print(f"{rows:>9,} rows  moxwell-convert {a_time:7.2f} s {a_peak:7.1f} MiB   "
          f"ledger convert {b_time:7.2f} s {b_peak:7.1f} MiB   "
          f"time ratio {time_ratio:.2f}   memory ratio {peak_ratio:.2f}   ({runs} runs, medians)")
    sys.stdout.flush()
    return a_time


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(ROOT / "build" / "bin" / "moxwell-convert"))
    parser.add_argument("--ledger", default="ledger")
    parser.add_argument("--rows", type=int, nargs="+", default=[100000, 1000000])
    parser.add_argument("--runs", type=int, default=5, help="runs of each program below 1,000,000 rows")
    parser.add_argument("--big-runs", type=int, default=3, help="runs of each program from 1,000,000 rows on")
    parser.add_argument("--keep", help="folder for the statements (kept); a temporary one otherwise")
    args = parser.parse_args()
    binary = pathlib.Path(args.bin)
    if not binary.exists():
        sys.exit(f"no {binary}: build the Release tool first (make build)")
    if shutil.which(args.ledger) is None:
        sys.exit("no ledger: install it with scripts/install-deps.sh --bench")
    folder = pathlib.Path(args.keep) if args.keep else pathlib.Path(tempfile.mkdtemp(prefix="moxwell-vs-ledger-"))
    folder.mkdir(parents=True, exist_ok=True)
    try:
        times = {}
        for rows in args.rows:
            runs = args.big_runs if rows >= 1000000 else args.runs
            times[rows] = measure(binary, args.ledger, folder, rows, runs)
        if 100000 in times and 1000000 in times:
            print(f"moxwell-convert 1,000,000 rows / 100,000 rows: {times[1000000] / times[100000]:.1f}x")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
