// The search overlay's card: empty, with results and an open action list with its due
// presets, with a calculation row first, and as the record picker.
#include "gallery_shots.h"

#include "core/async.h"
#include "features/spark/spark.h"

#include <QLineEdit>

namespace {

using namespace qw;

// Builds the search card over fixed sample data and registers four shots of it. sampleRows makes
// the rows, sampleDeps wraps them in coroutines that return the same rows whatever is typed, and
// sparkPage creates the Spark and drives it. The order inside sparkPage matters: the search has to
// supply rows before a row's actions are loaded, and those have to be there before one is run. The
// sample coroutines contain no co_await, so they finish without waiting for anything.
SparkTarget rec(TodoLinkType type, const char* id, const char* title, const char* subtitle, const char* trailing = "") {
    SparkTarget t = SparkTarget::forRecord(type, QString::fromLatin1(id));
    t.title = QString::fromUtf8(title);
    t.subtitle = QString::fromUtf8(subtitle);
    t.trailing = QString::fromUtf8(trailing);
    return t;
}

std::vector<SparkTarget> sampleRows(bool calculation) {
    std::vector<SparkTarget> rows;
    if (calculation) {
        SparkTarget c;
        c.kind = SparkKind::hesap;
        c.id = QStringLiteral("hesap");
        c.title = QStringLiteral("1.254,00");
        c.subtitle = QStringLiteral("1200+4,5%");
        rows.push_back(c);
    }
    SparkTarget command =
        SparkTarget::withTarget(SparkKind::komut, QStringLiteral("/clients?action=create"), TodoLinkType::client);
    command.id = QStringLiteral("cmd");
    command.title = QStringLiteral("Add client");
    // Either the calculation or the command leads the list, never both. Both variants therefore
    // have eight rows, and the record rows keep the indexes 1 to 5, which the openRow argument of
    // sparkPage depends on.
    if (!calculation) rows.push_back(command);
    rows.push_back(rec(TodoLinkType::client, "c1", "Hans Müller", "+49 151 2345 678 · Müller Schlüsseldienst"));
    rows.push_back(rec(TodoLinkType::todo, "t1", "Call Hans back about the safe", "Hans Müller · before 5 pm"));
    rows.push_back(rec(TodoLinkType::job, "j1", "Lockout at the bakery", "Hans Müller"));
    rows.push_back(rec(TodoLinkType::invoice, "i1", "INV-000412", "Hans Müller", "€ 184,00"));
    rows.push_back(rec(TodoLinkType::vehicle, "v1", "Ford Focus 2019", "AB-123-C · Hans Müller"));
    SparkTarget settings = SparkTarget::withTarget(SparkKind::ayar, QStringLiteral("settings:darkMode"));
    settings.id = QStringLiteral("set");
    settings.title = QStringLiteral("Dark mode");
    settings.subtitle = QStringLiteral("Appearance");
    rows.push_back(settings);
    SparkTarget more;
    more.kind = SparkKind::dahaFazla;
    more.linkType = TodoLinkType::job;
    more.id = QStringLiteral("daha:/jobs");
    more.title = QStringLiteral("See all 45 results");
    rows.push_back(more);
    return rows;
}

SparkDeps sampleDeps(std::vector<SparkTarget> rows) {
    SparkDeps d;
    // Copies: the value given to co_return is moved from.
    const auto answer = [rows](QString) -> QCoro::Task<std::vector<SparkTarget>> {
        std::vector<SparkTarget> out = rows;
        co_return out;
    };
    d.globalSearch = answer;
    // Ignores the query, the kinds and the limit, so a picker shot has to be given rows that
    // already suit its scope.
    d.scopedSearch = [rows](QString, QSet<TodoLinkType>, int) -> QCoro::Task<std::vector<SparkTarget>> {
        std::vector<SparkTarget> out = rows;
        co_return out;
    };
    d.actionsFor = [](SparkTarget) -> QCoro::Task<std::vector<SparkAction>> {
        std::vector<SparkAction> out;
        for (const auto& [icon, label] :
             {std::pair{"check_circle_outline", "Mark complete"}, std::pair{"snooze", "Snooze"}}) {
            SparkAction a;
            a.icon = QString::fromLatin1(icon);
            a.label = QString::fromLatin1(label);
            out.push_back(a);
        }
        // Index 1 is Snooze, the second entry of the list above, and the only action given a
        // runWithDelay. It also has to stay last, because sparkPage picks it with
        // actions().back().
        out[1].runWithDelay = [](QWidget*, std::chrono::seconds) -> QCoro::Task<void> { co_return; };
        co_return out;
    };
    d.close = [](std::optional<SparkTarget>) {};
    return d;
}

QWidget* sparkPage(const QString& query, std::vector<SparkTarget> rows, bool picker, int openRow = -1) {
    QWidget* page = gallery::page(QSize(760, picker ? 520 : 820));
    SparkOptions options;
    if (picker) options.scope = sparkLinkableKinds();
    auto* spark = new Spark(options, sampleDeps(std::move(rows)), page);
    spark->setMaxListHeight(picker ? 400 : 700);
    {
        // Keeps slots connected to the input's text signals from running, so that setting the text
        // does not start a search besides the explicit one below. The braces end the blocking
        // right after setText.
        const QSignalBlocker quiet(spark->input());
        spark->input()->setText(query);
    }
    if (!query.isEmpty()) detach(spark->search(query), spark, QStringLiteral("gallery"));
    // The default of -1 leaves every row closed. Any other value is an index into the rows, and
    // calling back() requires that loadActions has already filled the list.
    if (openRow >= 0) {
        detach(spark->loadActions(openRow), spark, QStringLiteral("gallery"));
        spark->runAction(spark->actions().back());  // unfolds the snooze presets
    }
    // Comes last because the size hint is to include the results and any unfolded actions. The
    // width of 640 at x = 60 leaves 60 pixels on the right of the 760 pixel page too.
    spark->setGeometry(60, 40, 640, spark->sizeHint().height());
    return page;
}

static gallery::GalleryShotRegistration sparkEmpty(QStringLiteral("spark-empty"), [](QWidget*) -> QWidget* {
    return sparkPage(QString(), {}, false);
});
static gallery::GalleryShotRegistration sparkResults(QStringLiteral("spark-results"), [](QWidget*) -> QWidget* {
    return sparkPage(QStringLiteral("müller"), sampleRows(false), false, 2);
});
static gallery::GalleryShotRegistration sparkCalculation(QStringLiteral("spark-calculation"), [](QWidget*) -> QWidget* {
    return sparkPage(QStringLiteral("1200+4,5%"), sampleRows(true), false);
});
static gallery::GalleryShotRegistration sparkPicker(QStringLiteral("spark-picker"), [](QWidget*) -> QWidget* {
    std::vector<SparkTarget> rows = sampleRows(false);
    // Removes the command at the front, then the "See all" row and the settings row from the back,
    // which leaves the five record rows.
    rows.erase(rows.begin());
    rows.pop_back();
    rows.pop_back();
    return sparkPage(QStringLiteral("hans"), rows, true);
});

}  // namespace
