/*
 * Builds the common skeleton of a list screen and ties it to a lifecycle, leaving the drawing of
 * the controls to virtual methods. The order of calls matters: the search field and date chip are
 * added first, followControls then connects them, and openControls draws them and opens the
 * screen. On release, the pending search is stopped and the list's search-focus flag is dropped.
 */
#include "features/lists/filtered_list_screen.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/timer.h"
#include "core/translations.h"
#include "features/lists/list_search.h"
#include "features/lists/module_lists.h"
#include "ui/date_helpers.h"
#include "ui/lists/search_input.h"
#include "ui/screen_lifecycle.h"
#include "ui/style/list_metrics.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qw {

namespace LM = ListMetrics;

// The row's layout must already be a QHBoxLayout, since the cast is not checked. Index 0 puts the
// card before whatever the row holds.
void placeListCountCard(QWidget* row, QWidget* card) {
    static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, card, 0, Qt::AlignLeft | Qt::AlignTop);
}

FilteredListScreen::FilteredListScreen(Frame frame, QWidget* parent)
    : AppScaffold(frame.title, new QWidget, parent), go_(std::move(frame.go)) {
    setObjectName(frame.objectName);
    lifecycle_ = ScreenLifecycle::attach(this, {}, frame.timers);
    TimerSource& timers = frame.timers ? *frame.timers : TimerSource::real();
    // Without writeSearch there is no debounce object, and addSearchField, which dereferences it,
    // must not be called.
    if (frame.writeSearch) searchText_ = std::make_unique<ListSearchDebounce>(timers, std::move(frame.writeSearch));
    setOnBack([this] {
        if (go_) go_(QStringLiteral("/dashboard"));
    });

    band_.column = new QVBoxLayout(body());
    band_.column->setContentsMargins(0, 0, 0, 0);
    band_.column->setSpacing(0);
    // The header is not yet in the column, nor the search row in the header's column; the screen
    // puts them there in its own order.
    band_.header = new QWidget(body());
    band_.headerColumn = new QVBoxLayout(band_.header);
    band_.headerColumn->setContentsMargins(LM::listHeaderPadH, LM::listHeaderPadTop, LM::listHeaderPadH, 0);
    band_.headerColumn->setSpacing(0);
    // This layout has no parent yet, which is why the add methods give their widgets band_.header
    // as parent.
    band_.top = new QHBoxLayout();
    band_.top->setSpacing(LM::listHeaderGap);
}

void FilteredListScreen::close() { lifecycle_->release(); }

bool FilteredListScreen::closed() const { return lifecycle_->isClosed(); }

void FilteredListScreen::releaseSearchWith(SearchInput* field, const ListBodyConfig& list) {
    // The list is captured by reference, so it has to live until the release has run.
    lifecycle_->onRelease([this, field, &list] {
        if (field->input()->hasFocus()) searchFocused(list).set(false);
        if (searchText_) searchText_->stop();
    });
}

SearchInput* FilteredListScreen::addSearchField(const QString& objectName, const QString& hint) {
    searchField_ = searchText_->createField(objectName, band_.header, hint);
    band_.top->addWidget(searchField_, 1);
    return searchField_;
}

ListSortMenu* FilteredListScreen::addSortMenu(QList<ListSortEntry> entries, QVariant current,
                                              std::function<void(const QVariant&)> onChosen,
                                              const QString& objectName) {
    ListSortMenu* menu = ListSortMenu::inListHeader(std::move(entries), std::move(current), std::move(onChosen),
                                                    objectName, band_.header);
    band_.top->addWidget(menu, 0, Qt::AlignVCenter);
    return menu;
}

ListDateChip* FilteredListScreen::addDateChip(QString namePrefix, const QString& objectName,
                                              std::function<void()> onPick, std::function<void()> onClear) {
    dateChip_ = new ListDateChip(std::move(namePrefix), std::move(onPick), std::move(onClear), band_.header);
    dateChip_->setObjectName(objectName);
    band_.top->addWidget(dateChip_, 0, Qt::AlignVCenter);
    return dateChip_;
}

// Static, with a weak pointer, because the read may fail after the screen is gone: the log line is
// still written, the toast is not shown.
void FilteredListScreen::listReadFailed(QPointer<FilteredListScreen> self, std::exception_ptr error) {
    debugLog(QStringLiteral("[BulkExport] list read failed: ") + errorText(error));
    if (self) showErrorToast(self, translate(QStringLiteral("errors.export_failed")));
}

void FilteredListScreen::nothingListed(const QString& prefix) {
    showInfoToast(this, translate(prefix + QStringLiteral(".bulk_export_no_records")));
}

// The values are untranslated keys and their order counts. The prefix "jobs" gives
// "jobs.bulk_export_title", "jobs.bulk_export_confirm", "jobs.bulk_export",
// "jobs.bulk_export_exporting" and "jobs.bulk_export_success".
ListExportTexts FilteredListScreen::listExportTexts(const QString& prefix) {
    const QString key = prefix + QStringLiteral(".bulk_export");
    return {key + QStringLiteral("_title"), key + QStringLiteral("_confirm"), key, key + QStringLiteral("_exporting"),
            key + QStringLiteral("_success")};
}

// Needs addSearchField and addDateChip to have run, as both pointers are used without a null
// check.
void FilteredListScreen::followControls(ListStateBase& state) {
    searchField_->onFocusChange([this](bool focused) { followFocus(focused); });
    connect(&state, &ListStateBase::changed, this, [this] { refreshControls(); });
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
        if (closed()) return;
        redrawForFormat();
        // The held range is unchanged here, so the chip forgets first and refreshControls then
        // draws it in the new format.
        dateChip_->forget();
        refreshControls();
    });
}

// Calls a pure virtual method, so it must not run from this class's own constructor. The release
// step is registered before the screen opens.
void FilteredListScreen::openControls(const ListBodyConfig& list) {
    refreshControls();
    releaseSearchWith(searchField_, list);
    openAfterFirstFrame();
}

void FilteredListScreen::openAfterFirstFrame() {
    lifecycle_->open();
    lifecycle_->afterFirstFrame([this] { afterFirstFrame(); });
}

}  // namespace qw
