/*
 * Builds the task form's embedded record search by pairing a row of kind chips with an embedded
 * Spark box, and opens the same search as a dialog. The chips change narrowed_, scope() turns that
 * into a set of kinds, and Spark searches within the set. Picks and queries that found rows leave
 * through the callbacks stored in SparkOptions, so the picker keeps no result itself. Both entry
 * points get their search from linkSearchDeps.
 */
#include "features/spark/inline_spark_picker.h"

#include "features/todos/todo_pieces.h"
#include "ui/app_router.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace {

SparkDeps linkSearchDeps(SparkSearchDeps search, TimerSource* timers, AppRouter* router) {
    SparkDeps d;
    // The search deps are kept in the closure for later calls. The remaining hooks stay unset, so
    // Spark's constructor puts its defaults there.
    d.scopedSearch = [search = std::move(search)](QString text, QSet<TodoLinkType> scope, int limit) {
        return sparkScopedSearch(search, std::move(text), std::move(scope), limit);
    };
    d.timers = timers;
    d.router = router;
    return d;
}

}  // namespace

InlineSparkPicker::InlineSparkPicker(QList<TodoLinkType> kinds, std::function<void(const SparkTarget&)> onPick,
                                     std::function<void(const QString&)> onQuery, SparkDeps deps, QWidget* parent)
    : TodoLinkPicker(parent), kinds_(std::move(kinds)) {
    setObjectName(QStringLiteral("inlineSparkPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Spacing::md, 0, 0);
    column->setSpacing(Spacing::md);
    bar_ = new TodoLinkTypeBar(
        kinds_, [this](TodoLinkType kind) { chooseKind(kind); },
        [this](TodoLinkType kind) { return narrowed_ == kind; }, this);
    column->addWidget(bar_);
    SparkOptions options;
    options.scope = scope();
    options.embedded = true;
    options.embeddedFill = Palette::raised;
    options.onPick = std::move(onPick);
    options.onEscalate = std::move(onQuery);
    spark_ = new Spark(std::move(options), std::move(deps), this);
    // The embedded box draws no card of its own: it sits on the form's raised fill.
    auto* frame = new CardFrame(Palette::raised, Palette::border, Radius::card, this);
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(spark_);
    column->addWidget(frame);
}

QSet<TodoLinkType> InlineSparkPicker::scope() const {
    if (narrowed_) return {*narrowed_};
    return QSet<TodoLinkType>(kinds_.begin(), kinds_.end());
}

void InlineSparkPicker::chooseKind(TodoLinkType kind) {
    // An empty optional equals no kind, so the first tap narrows. With the kinds {job, invoice},
    // tapping job gives the scope {job}, and tapping it again gives {job, invoice}.
    if (narrowed_ == kind)
        narrowed_.reset();
    else
        narrowed_ = kind;
    bar_->refresh();
    // Called after narrowed_ has changed, because scope() reads it. With an empty query the second
    // argument decides between listing the newest records and clearing the list.
    spark_->setScope(scope(), narrowed_.has_value());
}

void InlineSparkPicker::clearQuery() { spark_->input()->clear(); }

QSet<TodoLinkType> sparkSearchedLinkKinds(const SparkModuleSearch& search) {
    QSet<TodoLinkType> kinds;
    for (TodoLinkType kind : sparkLinkableKinds())
        if (search.isSearched(kind)) kinds.insert(kind);
    return kinds;
}

TodoLinkPickerFactory inlineSparkPickerFactory(SparkSearchDeps search) {
    return [search = std::move(search)](TodoLinkPickerSetup setup) -> TodoLinkPicker* {
        // search is copied here rather than moved, so the factory can build more than one picker.
        SparkDeps deps = linkSearchDeps(search, setup.timers, setup.router);
        deps.close = [onEscape = std::move(setup.onEscape)](std::optional<SparkTarget>) {
            if (onEscape) onEscape();
        };
        return new InlineSparkPicker(todoLinkableKinds(sparkSearchedLinkKinds(SparkModuleSearch(search))),
                                     std::move(setup.onPick), std::move(setup.onQuery), std::move(deps));
    };
}

QCoro::Task<std::optional<SparkTarget>> openSparkLinkDialog(QWidget* form, QString query, TimerSource* timers,
                                                            AppRouter* router) {
    QCoro::Task<std::optional<SparkTarget>> open =
        openSparkPicker(form, std::move(query), linkSearchDeps(SparkSearchDeps{}, timers, router));
    co_return co_await std::move(open);
}

}  // namespace qw
