// The whole road, load to QIF file, through moxwell-convert on generated statements of
// 100 000 and 1 000 000 rows, and the tool's start-up cost on a statement of one row.
// Two statements, the rows of bench/compare-ledger.py: a US one (",", MM/DD/YYYY, -458.03)
// run under en_US.UTF-8 and a German one (";", DD.MM.YYYY, -458,03, German header words)
// run under de_DE.UTF-8, the locale set in the child's environment whatever the shell's is.
// Reports wall time per run and the child's peak memory.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// One kind of statement: its header, the locale it is read under, and whether its rows are
// written the German way.
struct TBenchStatement {
    const char *Header;
    const char *Locale;
    bool German;
};
const TBenchStatement kUS{"Date,Description,Amount,Category\n", "en_US.UTF-8", false};
const TBenchStatement kGerman{"Buchungstag;Verwendungszweck;Betrag;Kategorie\n", "de_DE.UTF-8", true};

QString Statement(const TBenchStatement &kind, int rows)
{
    // The US file keeps the name it always had, so that an existing one is used again.
    const QString path = kind.German ? QDir::tempPath() + QStringLiteral("/moxwell-bench-de-%1.csv").arg(rows)
                                     : QDir::tempPath() + QStringLiteral("/moxwell-bench-%1.csv").arg(rows);
    if (QFile::exists(path))
        return path;
    // Written under another name and renamed when complete: an interrupted run leaves no
    // short statement behind.
    QFile f(path + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(kind.Header);
    quint32 seed = 1;
    QByteArray line;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int cents = int(seed % 100000u) - 50000;
        const QByteArray month = QByteArray::number(1 + i % 12).rightJustified(2, '0');
        const QByteArray day = QByteArray::number(1 + i % 28).rightJustified(2, '0');
        QByteArray amount = QByteArray::number(cents / 100.0, 'f', 2);
        if (kind.German) {
            amount.replace('.', ',');
            line = day + '.' + month + ".2023;H\xC3\x84NDLER " + QByteArray::number(i % 977) + " KAUF #" +
                   QByteArray::number(i) + ';' + amount + ";Kat" + QByteArray::number(i % 13) + '\n';
        } else {
            line = month + '/' + day + "/2023,MERCHANT " + QByteArray::number(i % 977) + " PURCHASE #" +
                   QByteArray::number(i) + ',' + amount + ",Cat" + QByteArray::number(i % 13) + '\n';
        }
        f.write(line);
    }
    f.close();
    if (f.error() != QFileDevice::NoError || !QFile::rename(f.fileName(), path))
        return QString();
    return path;
}

// The environment of this process with LANG and LC_ALL set to `locale` (LANGUAGE dropped).
struct TChildEnvironment {
    explicit TChildEnvironment(const char *locale)
        : lang(QByteArrayLiteral("LANG=") + locale), all(QByteArrayLiteral("LC_ALL=") + locale)
    {
        for (char **e = environ; *e; ++e)
            if (std::strncmp(*e, "LANG=", 5) != 0 && std::strncmp(*e, "LC_ALL=", 7) != 0 &&
                std::strncmp(*e, "LANGUAGE=", 9) != 0)
                vars.push_back(*e);
        vars.push_back(lang.data());
        vars.push_back(all.data());
        vars.push_back(nullptr);
    }
    char **Get() { return vars.data(); }

private:
    QByteArray lang, all;
    std::vector<char *> vars;
};

void BM_ConvertStatement(benchmark::State &state, const TBenchStatement &kind)
{
    const int rows = int(state.range(0));
    const QString statement = Statement(kind, rows);
    if (statement.isEmpty()) {
        state.SkipWithError("cannot write the statement");
        return;
    }
    const QByteArray input = statement.toLocal8Bit();
    TChildEnvironment env(kind.Locale);
    // The tool names the file it wrote on its standard output; the benchmark's report keeps
    // its own lines.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray output = (QDir::tempPath() + QStringLiteral("/moxwell-bench-out.QIF")).toLocal8Bit();
    const QByteArray tool = QByteArrayLiteral(MOXWELL_BIN_DIR "/moxwell-convert");
    long peakKb = 0;
    for (auto _ : state) {
        char *argv[] = {const_cast<char *>(tool.constData()), const_cast<char *>("-o"),
                        const_cast<char *>(output.constData()), const_cast<char *>(input.constData()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, tool.constData(), &quiet, nullptr, argv, env.Get()) != 0) {
            state.SkipWithError("cannot start moxwell-convert");
            break;
        }
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("moxwell-convert failed");
            break;
        }
        peakKb = std::max(peakKb, long(usage.ru_maxrss));
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["rows"] = rows;
}

} // namespace

// One row: what a run costs before any work, repeated for a steadier figure.
BENCHMARK_CAPTURE(BM_ConvertStatement, us, kUS)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(BM_ConvertStatement, us, kUS)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ConvertStatement, de, kGerman)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
