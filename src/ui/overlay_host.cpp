/*
 * Keeps a list of overlay widgets above a window's page content and places them again when the
 * window or its insets change. An event filter on the window drives this, while insert() and
 * remove() maintain the list. The list holds guarded pointers, so an entry deleted elsewhere turns
 * null and is dropped at the next relayout().
 */
#include "ui/overlay_host.h"

#include <QEvent>

namespace qw {

namespace {
QPointer<OverlayHost>& rootSlot() {
    static QPointer<OverlayHost> s;
    return s;
}
}  // namespace

OverlayHost::OverlayHost(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QStringLiteral("qw_overlay_host"));
    window->installEventFilter(this);
}

OverlayHost* OverlayHost::install(QWidget* window) {
    if (!window) return nullptr;
    if (auto* existing = window->findChild<OverlayHost*>(QStringLiteral("qw_overlay_host"), Qt::FindDirectChildrenOnly))
        return existing;
    auto* host = new OverlayHost(window);
    // The first host installed becomes the root. The slot clears itself when that host is
    // destroyed, so a later install can fill it.
    if (!rootSlot()) rootSlot() = host;
    return host;
}

OverlayHost* OverlayHost::of(QWidget* context) {
    if (context) {
        // A widget inside an overlay entry (a sheet's content) belongs to the entry's window.
        if (QWidget* w = context->window())
            if (auto* h = w->findChild<OverlayHost*>(QStringLiteral("qw_overlay_host"), Qt::FindDirectChildrenOnly))
                return h;
    }
    return root();
}

OverlayHost* OverlayHost::root() { return rootSlot().data(); }
void OverlayHost::setRoot(OverlayHost* host) { rootSlot() = host; }

void OverlayHost::insert(OverlayEntry* entry) {
    entry->setParent(window_);
    entries_.append(entry);
    entry->placeInOverlay(window_->rect());
    // Needed because setParent() hides a widget, even one that was visible before.
    entry->show();
    entry->raise();
}

void OverlayHost::remove(OverlayEntry* entry) {
    if (!entry) return;
    entries_.removeAll(QPointer<OverlayEntry>(entry));
    entry->hide();
    // Deletion waits for the event loop, so an entry may ask for its own removal from one of its
    // handlers.
    entry->deleteLater();
}

QList<OverlayEntry*> OverlayHost::entries() const {
    QList<OverlayEntry*> out;
    for (const auto& e : entries_)
        if (e && !e->isHidden()) out << e.data();
    return out;
}

void OverlayHost::setSafeInsets(const QMargins& insets) {
    if (insets == safeInsets_) return;
    safeInsets_ = insets;
    relayout();
    emit metricsChanged();
}

void OverlayHost::setKeyboardInset(int inset) {
    if (inset == keyboardInset_) return;
    keyboardInset_ = inset;
    relayout();
    emit metricsChanged();
}

void OverlayHost::relayout() {
    // Null entries go first because the loop below dereferences without checking.
    entries_.removeAll(QPointer<OverlayEntry>());
    for (const auto& e : entries_) e->placeInOverlay(window_->rect());
}

bool OverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        relayout();
        if (event->type() == QEvent::Resize) emit metricsChanged();
    }
    // Raising in list order also keeps the entries' order among themselves, with the newest on
    // top.
    if (watched == window_ && event->type() == QEvent::ChildAdded) {
        // Page content added later must stay below the overlay entries.
        for (const auto& e : entries_)
            if (e) e->raise();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qw
