/*
 * Holds the catalogue of statistics, the cycle of tile colours and the reading and writing of the
 * user's choices. The table decides what exists: saved statistics and saved colours are checked
 * against it as they are read, so an id it no longer has simply disappears. Colours are stored by
 * name and become palette roles when a tile is built. The preference store may be null; reading
 * then gives defaults or empty results, and writing reports failure.
 */
#include "features/dashboard/quick_stats.h"

#include "ui/style/dashboard_palette.h"

#include <QSettings>

namespace qw {

namespace {

// Lets a table row be written as plain literals. The first four texts form the definition the grid
// sees; the rest stays with the statistic. The texts are read as Latin-1, so other characters do
// not belong in a row.
QuickStat stat(const char* id, const char* titleKey, const char* icon, const char* section, bool money,
               std::function<double(const DashboardData&)> value, const char* location, const char* color) {
    return {{QString::fromLatin1(id), QString::fromLatin1(titleKey), QString::fromLatin1(icon),
             QString::fromLatin1(section)},
            money,
            std::move(value),
            QString::fromLatin1(location),
            QString::fromLatin1(color)};
}

}  // namespace

// The ids are also what the preferences store, so renaming one drops it from users' saved cards.
const QList<QuickStat>& quickStatTable() {
    using D = DashboardData;
    // Counts are converted to double so that money and counts share one function type. A row may
    // combine figures: "acik_is" adds active and pending jobs, so 3 and 2 show as 5.
    static const QList<QuickStat> table{
        stat(
            "ciro", "dashboard.month_revenue", "trending_up", "menu.reports", true,
            [](const D& d) { return d.monthRevenue; }, "/reports", "green"),
        stat(
            "bugun_ciro", "dashboard.today", "calendar_today", "menu.reports", true,
            [](const D& d) { return d.todayRevenue; }, "/reports", "green"),
        stat(
            "gider", "dashboard.month_expenses", "receipt_long", "menu.reports", true,
            [](const D& d) { return d.monthExpenses; }, "/expenses", "amber"),
        stat(
            "net_kar", "dashboard.net_profit", "payments", "menu.reports", true, [](const D& d) { return d.netProfit; },
            "/reports", "blue"),
        stat(
            "nakit", "dashboard.cash_revenue", "payments", "menu.reports", true,
            [](const D& d) { return d.cashRevenue; }, "/reports", "green"),
        stat(
            "dijital", "dashboard.digital_revenue", "credit_card", "menu.reports", true,
            [](const D& d) { return d.digitalRevenue; }, "/reports", "cyan"),
        stat(
            "alacak", "dashboard.receivables", "hourglass_empty", "menu.reports", true,
            [](const D& d) { return d.receivables; }, "/invoices", "amber"),
        stat(
            "potansiyel", "dashboard.potential_revenue", "trending_up", "menu.reports", true,
            [](const D& d) { return d.potentialRevenue; }, "/jobs", "violet"),
        stat(
            "hafta_is", "dashboard.this_week", "calendar_today", "menu.job_records", false,
            [](const D& d) { return double(d.weekJobCount); }, "/jobs", "cyan"),
        stat(
            "acik_is", "dashboard.active_jobs", "work", "menu.job_records", false,
            [](const D& d) { return double(d.activeJobCount + d.pendingJobCount); }, "/jobs", "cyan"),
        stat(
            "biten_is", "dashboard.completed_short", "check_circle", "menu.job_records", false,
            [](const D& d) { return double(d.doneJobCount); }, "/jobs", "green"),
        stat(
            "geciken_is", "dashboard.overdue_short", "warning", "menu.job_records", false,
            [](const D& d) { return double(d.overdueJobCount); }, "/jobs", "red"),
        stat(
            "dusuk_stok", "inventory.low_stock", "inventory_2", "menu.inventory", false,
            [](const D& d) { return double(d.lowStockCount); }, "/inventory", "amber"),
        stat(
            "geciken_fatura", "invoices.status_overdue", "receipt_long", "menu.invoices", false,
            [](const D& d) { return double(d.overdueInvoiceCount); }, "/invoices", "red"),
        stat(
            "musteri", "dashboard.total_clients", "people", "menu.clients", false,
            [](const D& d) { return double(d.clientCount); }, "/clients", "blue"),
    };
    return table;
}

// Gives null for an unknown id, which callers use as their validity test. The pointer refers into
// the constant table and stays valid.
const QuickStat* quickStatById(const QString& id) {
    for (const QuickStat& s : quickStatTable())
        if (s.definition.id == id) return &s;
    return nullptr;
}

// The order is the order on the card, two to a row: "ciro" beside "hafta_is", then "dusuk_stok"
// beside "geciken_is".
QStringList defaultQuickStats() {
    return {QStringLiteral("ciro"), QStringLiteral("hafta_is"), QStringLiteral("dusuk_stok"),
            QStringLiteral("geciken_is")};
}

// Positions matter: quickStatColor switches on the index in this list, so a change of order or a
// new name has to be made in both places.
const QStringList& quickStatColorNames() {
    static const QStringList names{QStringLiteral("blue"),   QStringLiteral("green"), QStringLiteral("cyan"),
                                   QStringLiteral("violet"), QStringLiteral("amber"), QStringLiteral("red")};
    return names;
}

QString nextQuickStatColor(const QString& name) {
    const QStringList& names = quickStatColorNames();
    const qsizetype at = names.indexOf(name);
    // An unknown name counts as the first, so its successor is index 1, "green". From "red" at
    // index 5 the remainder (5 + 1) % 6 leads back to "blue".
    return names.at(at < 0 ? 1 : (at + 1) % names.size());
}

ColorRole quickStatColor(const QString& name) {
    // A name that is not found gives -1, which is raised to 0 and falls to the default along with
    // "blue".
    switch (std::max<qsizetype>(0, quickStatColorNames().indexOf(name))) {
    case 1: return Palette::success;
    case 2: return DashboardPalette::cyan;
    case 3: return Palette::brandViolet;
    case 4: return Palette::warning;
    case 5: return Palette::danger;
    default: return Palette::primary;
    }
}

// Keeps the choices of several users apart in one store: "home_grid_v1" for user "7" becomes
// "home_grid_v1_7". A missing or empty user id leaves the base key.
QString userPreferenceKey(const QString& base, const std::optional<QString>& userId) {
    QString key = base;
    if (userId && !userId->isEmpty()) key += QLatin1Char('_') + *userId;
    return key;
}

QStringList readQuickStats(QSettings* preferences, const QString& key) {
    // Testing for the key tells a card that was never saved from one the user emptied: the first
    // gets the defaults, the second stays empty.
    if (!preferences || !preferences->contains(key)) return defaultQuickStats();
    QStringList out;
    // Applies the same filter as a new order from the grid, so the limit holds for stored lists as
    // well.
    for (const QString& id : preferences->value(key).toStringList())
        if (quickStatById(id) && !out.contains(id) && out.size() < kMaxQuickStats) out << id;
    return out;
}

QMap<QString, QString> readQuickStatColors(QSettings* preferences, const QString& key) {
    QMap<QString, QString> out;
    if (!preferences) return out;
    // A missing key gives an invalid variant, whose map is empty, so no separate test is needed.
    const QVariantMap saved = preferences->value(key).toMap();
    // Both the id and the colour name must be known. A dropped entry leaves that tile in its
    // default colour.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        if (quickStatById(it.key()) && quickStatColorNames().contains(it.value().toString()))
            out.insert(it.key(), it.value().toString());
    return out;
}

// Keys are not checked against a table here, so the user of the list has to skip those it cannot
// resolve.
QStringList readKeyList(QSettings* preferences, const QString& key) {
    if (!preferences) return {};
    QStringList keys = preferences->value(key).toStringList();
    keys.removeAll(QString());
    keys.removeDuplicates();
    return keys;
}

bool writePreference(QSettings* preferences, const QString& key, const QVariant& value) {
    if (!preferences) return false;
    preferences->setValue(key, value);
    // setValue may leave the change in memory; sync writes it out, so the status is read after it.
    preferences->sync();
    return preferences->status() == QSettings::NoError;
}

}  // namespace qw
