// The settings file: loading an ini of many keys, and a window's close (fifteen values
// written, then the file written once). Both must grow in step with the number of keys.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/IniFile.h"

namespace {

// An ini file of n keys in the section "main", each with a value of about 250 bytes (80 000
// keys make a 20 MB file).
QString WriteIni(const QTemporaryDir &dir, int n)
{
    const QString path = dir.filePath(QStringLiteral("Moxwell.ini"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    QByteArray text = "[main]\n";
    const QByteArray value(240, 'v');
    for (int i = 0; i < n; ++i)
        text += "key" + QByteArray::number(i) + '=' + value + '\n';
    f.write(text);
    return path;
}

void BM_IniLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteIni(dir, int(state.range(0)));
    for (auto _ : state) {
        rtl::TMemIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("main"), QStringLiteral("KEY7"), QString()));
    }
    state.SetComplexityN(state.range(0));
}

void BM_IniCloseWrites(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = WriteIni(dir, int(state.range(0)));
    rtl::TMemIniFile ini(path);
    for (auto _ : state) {
        for (int i = 0; i < 15; ++i)
            ini.WriteString(QStringLiteral("main"), QStringLiteral("choice%1").arg(i), QStringLiteral("value"));
        benchmark::DoNotOptimize(ini.UpdateFile());
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_IniLoad)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_IniCloseWrites)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
