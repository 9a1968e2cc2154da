/*
 * Runs the bar of pinned menu entries at the foot of the page: which keys it holds, when it is up,
 * and how drags and editing change it. The saved keys live in dock_, and menu entries are looked
 * up from them afresh on each use. User actions alter dock_ or the editing and drag flags, then
 * end in refreshDock, which hands the state to the editor and its content and raises or lowers the
 * bar. buildDock has to run first, because the other steps use the widgets it creates.
 */
#include "features/dashboard/dashboard_screen.h"

#include "features/dashboard/dashboard_cards.h"
#include "features/dashboard/dashboard_dock.h"
#include "features/dashboard/dashboard_repo.h"
#include "features/dashboard/dashboard_rows.h"
#include "features/dashboard/dashboard_view.h"
#include "features/dashboard/quick_stats.h"
#include "settings/settings_service.h"
#include "ui/display/dashboard_pieces.h"
#include "ui/layout_helpers.h"
#include "ui/motion.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/dashboard_palette.h"
#include "ui/style/sheet_metrics.h"

#include <QDragEnterEvent>
#include <QGridLayout>

namespace qw {

// ---- the dock ----

void DashboardScreen::buildDock() {
    setAcceptDrops(true);
    // The preference name is derived from user_, so user_ has to be set before this read.
    dock_ = readDockKeys(preferences(), dockPreference());
    DockContentActions actions;
    actions.open = [this](const MenuItem& item) { go(item.route); };
    actions.enterEditing = [this] { enterDockEditing(); };
    actions.remove = [this](const QString& key) { removeDockEntry(key); };
    actions.dragStarted = [this](const QString& key) {
        dockDragged_ = key;
        refreshDock();
    };
    actions.dragEnded = [this] { endDockDrag(); };
    dockContent_ = new DashboardDockContent(actions);
    dockEditor_ = new DashboardDockEditor({}, dockContent_, this);
    dockEditor_->installEventFilter(this);
    connect(dockEditor_, &DashboardDockEditor::insertionSlotChanged, this, [this] { refreshDock(); });
    dockBar_ = new DockBarSwitcher(dockEditor_, this);
    wiggle_ = new QVariantAnimation(this);
    wiggle_->setStartValue(0.0);
    wiggle_->setEndValue(1.0);
    wiggle_->setDuration(DashboardMetrics::dockWiggleMs);
    // A loop count of -1 repeats until stop() is called, which endDockEditing does.
    wiggle_->setLoopCount(-1);
    connect(wiggle_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { dockContent_->setWiggle(v.toDouble()); });
}

QSettings* DashboardScreen::preferences() const {
    return deps_.preferences ? deps_.preferences() : SettingsService::instance().preferencesStore();
}

std::optional<QString> DashboardScreen::userId() const { return user_; }

QString DashboardScreen::dockPreference() const { return dockPreferenceKey(userId()); }

// The key serves both as the tail of a menu entry's key and as the module name asked of
// moduleEnabled. Unknown keys and modules that are off both give nullopt.
std::optional<MenuItem> DashboardScreen::dockMenuItem(const QString& key) const {
    for (const MenuItem& item : menuTable())
        if (menuItemKeyTail(item) == key) {
            if (!moduleEnabled(key)) return std::nullopt;
            return item;
        }
    return std::nullopt;
}

// Keys of switched-off modules are skipped here but stay in dock_. With a, b, c saved and b off,
// the bar shows a and c, and b returns once its module is on.
QList<MenuItem> DashboardScreen::dockEntries() const {
    QList<MenuItem> out;
    for (const QString& key : dock_)
        if (const auto item = dockMenuItem(key)) out << *item;
    return out;
}

int DashboardScreen::dockRoom() const {
    return dockBar_ && dockBar_->shown() ? DashboardMetrics::dockAbove + SheetMetrics::dockBarHeight : 0;
}

// Only dockEditor_ is tested for null, so the content, the bar and the editor must all exist
// before the first call.
void DashboardScreen::refreshDock() {
    if (!dockEditor_ || closed_) return;
    const QList<MenuItem> entries = dockEntries();
    const bool reduced = Motion::reduced();
    DockEditorOptions options;
    for (const MenuItem& item : entries) options.entries << item.labelKey;
    options.editing = dockEditing_;
    options.reducedMotion = reduced;
    options.draggedKey = dockDragged_;
    options.onOpen = [this](const QString& key) {
        // The editor is given label keys as entries, so the key it hands back is converted before
        // the menu lookup.
        if (const auto item = dockMenuItem(dockEntryKey(key))) go(item->route);
    };
    options.onEnterEditing = [this] { enterDockEditing(); };
    options.onInsert = [this](const QString& key, int position) { insertDockEntry(key, position); };
    options.onRemove = [this](const QString& key) { removeDockEntry(key); };
    options.onDragStarted = [this](const QString& key) {
        dockDragged_ = key;
        refreshDock();
    };
    options.onDragEnded = [this] { endDockDrag(); };
    dockEditor_->setOptions(options);
    DockContentState state;
    state.entries = entries;
    state.editing = dockEditing_;
    state.reducedMotion = reduced;
    state.draggedKey = dockDragged_;
    state.insertionSlot = dockEditor_->insertionSlot();
    dockContent_->setState(state);
    const bool wasShown = dockBar_->shown();
    // Editing or a drag over the page or bar keeps even an empty bar up, so there is somewhere to
    // drop the first entry.
    dockBar_->setShown(!entries.isEmpty() || dockEditing_ || dragOverPage_ || dragOverBar_, reduced);
    // dockRoom reads the bar's shown state, so the margin is worked out after setShown, and only
    // when that state flipped.
    if (wasShown != dockBar_->shown() && body_) {
        if (auto* layout = body_->layout()) {
            QMargins m = layout->contentsMargins();
            m.setBottom(32 + dockRoom());
            layout->setContentsMargins(m);
        }
    }
    placeDock();
}

void DashboardScreen::placeDock() {
    if (dockBar_) dockBar_->place(dockBarRect(size(), bottomInsetAtLeast(this, 0)));
}

void DashboardScreen::saveDock() { writeDockKeys(preferences(), dockPreference(), dock_); }

void DashboardScreen::insertDockEntry(const QString& key, int position) {
    // The drag is over once an entry lands, and a flag left set would hold the bar up.
    dragOverPage_ = dragOverBar_ = false;
    if (!dockMenuItem(key)) {
        endDockDrag();
        return;
    }
    // The shown entries in their new order, then saved ones of modules now off while room is left.
    QStringList shown;
    for (const MenuItem& item : dockEntries()) shown << menuItemKeyTail(item);
    shown.removeAll(key);
    // The position counts the entries without the moved one. Moving a to 2 in a, b, c first leaves
    // b, c and then gives b, c, a.
    shown.insert(std::clamp(position, 0, int(shown.size())), key);
    for (const QString& saved : dock_)
        if (!shown.contains(saved) && shown.size() < SheetMetrics::dockMaxEntries) shown << saved;
    // With a limit of four, putting x at 0 in a, b, c, d gives x, a, b, c, and d is dropped from
    // the saved keys.
    dock_ = shown.mid(0, SheetMetrics::dockMaxEntries);
    Haptics::play(Haptics::Kind::light);
    saveDock();
    endDockDrag();
}

void DashboardScreen::removeDockEntry(const QString& key) {
    dragOverPage_ = dragOverBar_ = false;
    dock_.removeAll(key);
    Haptics::play(Haptics::Kind::light);
    saveDock();
    endDockDrag();
}

void DashboardScreen::enterDockEditing() {
    if (dockEditing_) return;
    Haptics::play(Haptics::Kind::medium);
    dockEditing_ = true;
    // A press anywhere else on the page ends editing.
    qApp->installEventFilter(this);
    if (!Motion::reduced()) wiggle_->start();
    refreshDock();
}

void DashboardScreen::endDockEditing() {
    if (!dockEditing_) return;
    // Cleared before refreshDock, so a bar with no entries can go down when editing ends.
    dockEditing_ = false;
    qApp->removeEventFilter(this);
    wiggle_->stop();
    refreshDock();
}

void DashboardScreen::endDockDrag() {
    dockDragged_.reset();
    refreshDock();
}

void DashboardScreen::dragOverChanged() {
    if (dragOverPage_ || dragOverBar_) {
        refreshDock();
        return;
    }
    // Moving from the page onto the bar leaves one before it enters the other: decide after both.
    QTimer::singleShot(0, this, [self = QPointer<DashboardScreen>(this)] {
        if (self) self->refreshDock();
    });
}

void DashboardScreen::dragEnterEvent(QDragEnterEvent* e) {
    const auto key = draggedDockKey(e->mimeData());
    if (!key || !dockMenuItem(*key)) return e->ignore();
    // Accepting the enter is what makes Qt send this page the later leave event that clears the
    // flag.
    e->acceptProposedAction();
    dragOverPage_ = true;
    dragOverChanged();
}

void DashboardScreen::dragMoveEvent(QDragMoveEvent* e) {
    // Only the bar takes the entry.
    e->ignore();
}

void DashboardScreen::dragLeaveEvent(QDragLeaveEvent*) {
    dragOverPage_ = false;
    dragOverChanged();
}

void DashboardScreen::dropEvent(QDropEvent* e) {
    e->ignore();
    // A drop arrives in place of a leave event, so the flag is cleared here too.
    dragOverPage_ = false;
    dragOverChanged();
}

}  // namespace qw
