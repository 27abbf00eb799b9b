#!/usr/bin/env python3
"""Side-by-side benchmark: moxwell-convert against `ledger convert` on the same statements.

    bench/compare-ledger.py [--bin build/bin/moxwell-convert] [--ledger ledger]
                            [--statements us de] [--rows 100000 1000000]
                            [--runs 5] [--big-runs 3] [--keep DIR]

Two statements, each generated at every size asked for (the rows of bench_convert):
  us  "Date,Description,Amount,Category", MM/DD/YYYY dates, amounts like -458.03, ","
      between fields; both programs run with LANG and LC_ALL set to en_US.UTF-8.
  de  "Buchungstag;Verwendungszweck;Betrag;Kategorie", DD.MM.YYYY dates, amounts with a
      decimal comma like -458,03, ";" between fields, UTF-8 text; both programs run with
      LANG and LC_ALL set to de_DE.UTF-8.
The locale is set in each child's environment, whatever the shell's is: a program that reads
dates and amounts by the user's locale must be measured under the statement's own.

ledger reads the same rows under its own column names (date, payee, amount, note), with an
empty journal file and the statement's date format. Its CSV reader splits at commas only, so
the German rows reach it with "," between fields and the amount quoted ("-458,03"), read with
--decimal-comma. Before anything is timed, both outputs are checked: ledger's journal and
moxwell-convert's QIF file must each hold one transaction per row, the statement's sum of
amounts and its dates (as many transactions on each day as there are rows), so that neither
program is timed on a misreading.

For each statement and size, moxwell-convert (into a QIF file) and ledger (into a journal)
take turns, run after run, after one run of each that is not counted (the files are then in
the page cache). Printed: the median wall time and peak memory of each program, and the
ratios moxwell / ledger, the median of the per-round ratios, with every round's ratio beside
it (a machine whose speed drifts during the run disturbs a ratio of neighbouring runs least).

The growth of moxwell-convert from the smallest to the largest size is measured in rounds of
its own that alternate the two sizes (small, large, small, large, ..., small): each large
run is divided by the mean of the small runs either side of it, and the median of those
ratios is the growth. Dividing medians taken minutes apart would measure the machine's load.

A summary line per statement closes the run. Wall time is measured around each child; peak
memory is the child's maximum resident set as the kernel accounts it.
"""
import argparse
import collections
import decimal
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent


class Statement:
    """One kind of statement: how its rows are written for each program, and how each reads them."""

    def __init__(self, key, locale, header, row, ledger_row, ledger_args, decimal_comma):
        self.key = key
        self.locale = locale
        self.header = header
        self.row = row                # (day, month, merchant, number, amount text, category) -> line
        self.ledger_row = ledger_row  # the same for ledger's copy
        self.ledger_args = ledger_args
        self.decimal_comma = decimal_comma

    def amount_text(self, cents):
        text = "%.2f" % (cents / 100.0)
        return text.replace(".", ",") if self.decimal_comma else text


STATEMENTS = {
    "us": Statement(
        "us", "en_US.UTF-8", "Date,Description,Amount,Category\n",
        lambda d, m, k, i, a, c: "%02d/%02d/2023,MERCHANT %d PURCHASE #%d,%s,Cat%d\n" % (m, d, k, i, a, c),
        lambda d, m, k, i, a, c: "%02d/%02d/2023,MERCHANT %d PURCHASE #%d,%s,Cat%d\n" % (m, d, k, i, a, c),
        ["--input-date-format", "%m/%d/%Y"], False),
    "de": Statement(
        "de", "de_DE.UTF-8", "Buchungstag;Verwendungszweck;Betrag;Kategorie\n",
        lambda d, m, k, i, a, c: "%02d.%02d.2023;HÄNDLER %d KAUF #%d;%s;Kat%d\n" % (d, m, k, i, a, c),
        lambda d, m, k, i, a, c: '%02d.%02d.2023,HÄNDLER %d KAUF #%d,"%s",Kat%d\n' % (d, m, k, i, a, c),
        ["--input-date-format", "%d.%m.%Y", "--decimal-comma"], True),
}


class Expected:
    """What a program that read a statement right gives: one transaction per row, the sum of
    the amounts (in cents) and how many transactions fall on each (month, day)."""

    def __init__(self, rows):
        self.rows = rows
        self.total = 0
        self.days = collections.Counter()


def generate(folder, statement, rows):
    """The statement for moxwell-convert, the same rows for ledger, and what reading them gives."""
    ours = folder / f"{statement.key}-{rows}.csv"
    theirs = folder / f"{statement.key}-{rows}-ledger.csv"
    expected = Expected(rows)
    seed = 1
    write = not (ours.exists() and theirs.exists())
    with open(ours if write else os.devnull, "w", newline="", encoding="utf-8") as a, \
         open(theirs if write else os.devnull, "w", newline="", encoding="utf-8") as b:
        a.write(statement.header)
        b.write("date,payee,amount,note\n")
        for i in range(rows):
            seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
            cents = seed % 100000 - 50000
            expected.total += cents
            expected.days[(1 + i % 12, 1 + i % 28)] += 1
            fields = (1 + i % 28, 1 + i % 12, i % 977, i, statement.amount_text(cents), i % 13)
            a.write(statement.row(*fields))
            b.write(statement.ledger_row(*fields))
    return ours, theirs, expected


def cents(text, decimal_comma):
    """An amount as a program wrote it, in cents."""
    text = text.strip()
    if decimal_comma:
        text = text.replace(".", "").replace(",", ".")
    else:
        text = text.replace(",", "")
    return int(decimal.Decimal(text) * 100)


def check_journal(path, statement, expected):
    """ledger's journal ("2023/MM/DD payee", then the amount on an "Expenses:Unknown" line)."""
    count, got, days = 0, 0, collections.Counter()
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line[:1].isdigit():
                count += 1
                days[(int(line[5:7]), int(line[8:10]))] += 1
            elif line.lstrip().startswith("Expenses:Unknown"):
                got += cents(line.split(None, 1)[1], statement.decimal_comma)
    return check("ledger convert", count, got, days, expected)


def check_qif(path, expected):
    """moxwell-convert's QIF file (records ended by "^", dates as "DMM/DD'YYYY", amounts "T-458.03")."""
    count, got, days = 0, 0, collections.Counter()
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith("^"):
                count += 1
            elif line.startswith("T"):
                got += cents(line[1:], False)
            elif line.startswith("D"):
                days[(int(line[1:3]), int(line[4:6]))] += 1
    return check("moxwell-convert", count, got, days, expected)


def check(program, count, got, days, expected):
    """Exits unless a program gave every row with its amount and its date."""
    if count != expected.rows or got != expected.total or days != expected.days:
        sys.exit(f"{program} misread the statement: {count:,} transactions summing to {got / 100:.2f}"
                 f"{'' if days == expected.days else ', other dates'}; "
                 f"expected {expected.rows:,} summing to {expected.total / 100:.2f}")
    return f"{program} {count:,} transactions, dates and sum {got / 100:.2f} right"


def run(argv, env, stdout):
    """Wall seconds and peak memory (MiB) of one run of argv; exits on a failed run."""
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdout=stdout, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(map(str, argv))}\n{err}")
    return wall, usage.ru_maxrss / 1024.0


def ratios_text(values):
    return " ".join(f"{v:.2f}" for v in values)


class Bench:
    def __init__(self, args, folder):
        self.binary = str(args.bin)
        self.ledger = args.ledger
        self.folder = folder
        self.journal = folder / "empty.ledger"
        self.journal.touch()
        self.out = folder / "out.QIF"

    def env(self, statement):
        env = dict(os.environ)
        env["LANG"] = statement.locale
        env["LC_ALL"] = statement.locale
        env.pop("LANGUAGE", None)
        return env

    def ours(self, path):
        return [self.binary, "-o", str(self.out), str(path)]

    def theirs(self, path, statement):
        return [self.ledger, "convert", str(path), "-f", str(self.journal), "--account", "Assets:Checking",
                *statement.ledger_args]

    def compare(self, statement, rows, runs):
        """Both programs in turns on one statement of one size; the medians and per-round ratios."""
        ours, theirs, expected = generate(self.folder, statement, rows)
        env = self.env(statement)
        a_cmd = self.ours(ours)
        b_cmd = self.theirs(theirs, statement)
        journal_path = self.folder / "ledger.out"
        a, b = [], []
        with open(os.devnull, "w") as null, open(journal_path, "w") as journal_out:
            # One run of each that is not counted: the files are in the page cache afterwards,
            # and the outputs are checked before anything is timed.
            run(a_cmd, env, null)
            run(b_cmd, env, journal_out)
            journal_out.flush()
            checked = [check_qif(self.out, expected), check_journal(journal_path, statement, expected)]
            for _ in range(runs):
                a.append(run(a_cmd, env, null))
                journal_out.seek(0)
                journal_out.truncate()
                b.append(run(b_cmd, env, journal_out))
        med = statistics.median
        time_ratios = [x[0] / y[0] for x, y in zip(a, b)]
        peak_ratios = [x[1] / y[1] for x, y in zip(a, b)]
        size = ours.stat().st_size / 1e6
        print(f"  {rows:>9,} rows ({size:.2f} MB)  checked: {'; '.join(checked)}")
        print(f"    moxwell-convert {med(t for t, _ in a):7.2f} s {med(m for _, m in a):7.1f} MiB   "
              f"ledger convert {med(t for t, _ in b):7.2f} s {med(m for _, m in b):7.1f} MiB   ({runs} rounds, medians)")
        print(f"    time ratio   {med(time_ratios):.2f}  (rounds: {ratios_text(time_ratios)})")
        print(f"    memory ratio {med(peak_ratios):.2f}  (rounds: {ratios_text(peak_ratios)})")
        sys.stdout.flush()
        return med(time_ratios), med(peak_ratios)

    def growth(self, statement, small, large, rounds):
        """moxwell-convert's time at `large` rows over `small` rows, in alternating rounds."""
        env = self.env(statement)
        small_cmd = self.ours(generate(self.folder, statement, small)[0])
        large_cmd = self.ours(generate(self.folder, statement, large)[0])
        small_times, large_times = [], []
        with open(os.devnull, "w") as null:
            run(large_cmd, env, null)  # not counted: the larger file into the page cache
            small_times.append(run(small_cmd, env, null)[0])
            for _ in range(rounds):
                large_times.append(run(large_cmd, env, null)[0])
                small_times.append(run(small_cmd, env, null)[0])
        ratios = [t / ((small_times[i] + small_times[i + 1]) / 2) for i, t in enumerate(large_times)]
        growth = statistics.median(ratios)
        print(f"  growth {large:,} / {small:,} rows: {growth:.1f}x  "
              f"({rounds} alternating rounds: {ratios_text(ratios)})")
        sys.stdout.flush()
        return growth


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", default=str(ROOT / "build" / "bin" / "moxwell-convert"))
    parser.add_argument("--ledger", default="ledger")
    parser.add_argument("--statements", nargs="+", choices=sorted(STATEMENTS), default=["us", "de"])
    parser.add_argument("--rows", type=int, nargs="+", default=[100000, 1000000])
    parser.add_argument("--runs", type=int, default=5,
                        help="rounds of each comparison below 1,000,000 rows, and rounds of the growth")
    parser.add_argument("--big-runs", type=int, default=3, help="rounds of each comparison from 1,000,000 rows on")
    parser.add_argument("--keep", help="folder for the statements (kept); a temporary one otherwise")
    args = parser.parse_args()
    if not pathlib.Path(args.bin).exists():
        sys.exit(f"no {args.bin}: build the Release tool first (make build)")
    if shutil.which(args.ledger) is None:
        sys.exit("no ledger: install it with scripts/install-deps.sh --bench")
    if args.runs < 1 or args.big_runs < 1 or any(r < 1 for r in args.rows):
        sys.exit("--rows, --runs and --big-runs take numbers of at least 1")
    folder = pathlib.Path(args.keep) if args.keep else pathlib.Path(tempfile.mkdtemp(prefix="moxwell-vs-ledger-"))
    folder.mkdir(parents=True, exist_ok=True)
    sizes = sorted(set(args.rows))
    bench = Bench(args, folder)
    summary = []
    try:
        for key in args.statements:
            statement = STATEMENTS[key]
            print(f"{key}: {statement.header.strip()}  (LANG=LC_ALL={statement.locale})")
            parts = []
            for rows in sizes:
                runs = args.big_runs if rows >= 1000000 else args.runs
                time_ratio, peak_ratio = bench.compare(statement, rows, runs)
                parts.append(f"{rows:,} rows {time_ratio:.2f}x time {peak_ratio:.2f}x memory")
            if len(sizes) > 1:
                growth = bench.growth(statement, sizes[0], sizes[-1], args.runs)
                parts.append(f"growth {sizes[-1]:,} / {sizes[0]:,} rows {growth:.1f}x")
            summary.append(f"{key}: " + "; ".join(parts))
        print("summary (moxwell-convert / ledger convert, medians of per-round ratios):")
        for line in summary:
            print("  " + line)
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
