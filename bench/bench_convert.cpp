// The whole road, load to QIF file, through moxwell-convert on generated statements of
// 100 000 and 1 000 000 rows, and the tool's start-up cost on a statement of one row.
// Reports wall time per run and the child's peak memory.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

QString Statement(int rows)
{
    const QString path = QDir::tempPath() + QStringLiteral("/moxwell-bench-%1.csv").arg(rows);
    if (QFile::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("Date,Description,Amount,Category\n");
    quint32 seed = 1;
    QByteArray line;
    for (int i = 0; i < rows; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int cents = int(seed % 100000u) - 50000;
        line = QByteArray::number(1 + i % 12).rightJustified(2, '0') + '/' +
               QByteArray::number(1 + i % 28).rightJustified(2, '0') + "/2023,MERCHANT " +
               QByteArray::number(i % 977) + " PURCHASE #" + QByteArray::number(i) + ',' +
               QByteArray::number(cents / 100.0, 'f', 2) + ",Cat" + QByteArray::number(i % 13) + '\n';
        f.write(line);
    }
    return path;
}

void BM_ConvertStatement(benchmark::State &state)
{
    const int rows = int(state.range(0));
    const QByteArray input = Statement(rows).toLocal8Bit();
    const QByteArray output = (QDir::tempPath() + QStringLiteral("/moxwell-bench-out.QIF")).toLocal8Bit();
    const QByteArray tool = QByteArrayLiteral(MOXWELL_BIN_DIR "/moxwell-convert");
    long peakKb = 0;
    for (auto _ : state) {
        char *argv[] = {const_cast<char *>(tool.constData()), const_cast<char *>("-o"),
                        const_cast<char *>(output.constData()), const_cast<char *>(input.constData()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, tool.constData(), nullptr, nullptr, argv, environ) != 0) {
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
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
    state.counters["rows"] = rows;
}

} // namespace

// One row: what a run costs before any work, repeated for a steadier figure.
BENCHMARK(BM_ConvertStatement)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_ConvertStatement)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
