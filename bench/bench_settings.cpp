// Every formatted amount asks the settings service for the document settings;
// formatting a long list must not decode the business profile per row.
#include "bench_support.h"
#include "core/money.h"
#include "settings/settings_service.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <benchmark/benchmark.h>

#include <map>

namespace {

// A cache holding one user's row in memory.
class OneRowStore : public qw::SettingsCacheStore {
public:
    explicit OneRowStore(qw::Json row) : row_(std::move(row)) {}
    QCoro::Task<std::optional<qw::SettingsCacheRow>> rowForUser(QString) override { co_return row_; }
    QCoro::Task<void> upsert(qw::SettingsCacheRow row) override {
        row_ = std::move(row);
        co_return;
    }
    std::unique_ptr<Watch> watchRowForUser(QString, RowHandler, ErrorHandler) override {
        return std::make_unique<Watch>();
    }

private:
    qw::Json row_;
};

void startService() {
    static bool started = false;
    if (started) return;
    started = true;
    qw::Json profile = qw::InvoiceSettings{}.toJson();
    profile["company_name"] = "Schlüsseldienst Beispiel GmbH";
    profile["currency_position"] = "after";
    profile["unit_configs"] = qw::Json::array({{{"id", "pcs"}, {"name", ""}, {"label", "Stk"}}});
    qw::Json row = {{"id", "u1"},
                    {"user_id", "u1"},
                    {"currency", "EUR"},
                    {"currency_symbol", "€"},
                    {"invoice_settings", profile.dump()},
                    {"is_synced", true}};
    qw::SettingsService::Deps deps;
    deps.cache = std::make_shared<OneRowStore>(row);
    deps.userId = [] { return std::optional<QString>(QStringLiteral("u1")); };
    deps.isOnline = [] { return false; };
    qw::SettingsService::instance().configure(deps);
    QCoro::waitFor(qw::SettingsService::instance().init());
}

// 100k amounts formatted with the current settings; the counter gives the time per amount.
void BM_FormatMoney100kWithCurrentSettings(benchmark::State& state) {
    startService();
    constexpr int kAmounts = 100000;
    for (auto _ : state) {
        for (int i = 0; i < kAmounts; ++i) benchmark::DoNotOptimize(qw::formatMoney(i * 1.37));
    }
    state.counters["per_amount"] = benchmark::Counter(double(state.iterations()) * kAmounts,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(qw::formatMoney(1234.5).toStdString());
}
BENCHMARK(BM_FormatMoney100kWithCurrentSettings)->Unit(benchmark::kMillisecond);

// The lookup alone, as screens call it for every row.
void BM_InvoiceSettingsLookup(benchmark::State& state) {
    startService();
    for (auto _ : state) benchmark::DoNotOptimize(qw::SettingsService::instance().invoiceSettingsShared());
}
BENCHMARK(BM_InvoiceSettingsLookup);

// Decoding the whole record, which happens once per change of the settings row.
void BM_DecodeInvoiceSettings(benchmark::State& state) {
    const qw::Json json = qw::InvoiceSettings{}.toJson();
    for (auto _ : state) benchmark::DoNotOptimize(qw::InvoiceSettings::fromJson(json));
}
BENCHMARK(BM_DecodeInvoiceSettings);

}  // namespace

QW_BENCHMARK_MAIN_WITH_QT()
