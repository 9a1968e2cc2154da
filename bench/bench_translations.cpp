// Lookup cost of translated texts: every label on every screen goes through it.
#include "bench_support.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/enums.h"
#include "core/languages.h"
#include "core/translations.h"

namespace {

// Writes the en and ru files into a temporary directory on the first call, makes Translations use
// them with ru active, and returns the same directory on later calls. The translate benchmarks
// call it ahead of their loops, so building the files is not timed; the last two benchmarks do not
// call it.
QTemporaryDir* assets() {
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir();
        QDir(d->path()).mkpath("translations");
        // 30 sections of 200 entries, like a full language file.
        for (const char* code : {"en", "ru"}) {
            QByteArray json = "{";
            for (int s = 0; s < 30; ++s) {
                // The first member of an object gets no comma before it, so the text runs
                // {"section0":{"entry0":"Text {name} number 0","entry1":... and the }} after the
                // plural forms closes count, then the section.
                json += (s ? ",\"" : "\"") + QByteArray("section") + QByteArray::number(s) + "\":{";
                for (int e = 0; e < 200; ++e)
                    json += (e ? ",\"" : "\"") + QByteArray("entry") + QByteArray::number(e) +
                            "\":\"Text {name} number " + QByteArray::number(e) + "\"";
                json += ",\"count\":{\"one\":\"{count} item\",\"few\":\"{count} items*\","
                        "\"many\":\"{count} items**\",\"other\":\"{count} items\"}}";
            }
            json += "}";
            // f goes out of scope at the end of each pass, which flushes and closes the file
            // before setLanguage is called.
            QFile f(d->path() + "/translations/" + code + ".json");
            f.open(QIODevice::WriteOnly);
            f.write(json);
        }
        qputenv("QW_ASSETS_DIR", d->path().toUtf8());
        // Set before the language, so that a choice that gets saved lands in the temporary
        // directory.
        qw::Translations::instance().setSettingsFile(d->path() + "/settings.ini");
        qw::Translations::instance().setLanguage("ru");
        return d;
    }();
    return dir;
}

void BM_TranslatePlain(benchmark::State& state) {
    assets();
    for (auto _ : state) benchmark::DoNotOptimize(qw::translate("section17.entry123"));
}
BENCHMARK(BM_TranslatePlain);

void BM_TranslateNamedArgs(benchmark::State& state) {
    assets();
    const QMap<QString, QString> args{{"name", "Ana"}};
    for (auto _ : state) benchmark::DoNotOptimize(qw::translate("section3.entry7", args));
}
BENCHMARK(BM_TranslateNamedArgs);

void BM_TranslatePlural(benchmark::State& state) {
    assets();
    // n grows by one per call, so the loop moves through the plural categories: in Russian 1 is
    // one, 2 is few, 5 is many.
    double n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(qw::translatePlural("section5.count", n++));
}
BENCHMARK(BM_TranslatePlural);

void BM_NormalizeLanguageCode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qw::normalizeLanguageCode("pt_BR"));
}
BENCHMARK(BM_NormalizeLanguageCode);

void BM_EnumPrintableForm(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(qw::toString(qw::PaymentStatus::refunded));
}
BENCHMARK(BM_EnumPrintableForm);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
