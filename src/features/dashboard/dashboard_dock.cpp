/*
 * Lays out a row of draggable entries, lets them be rearranged or pulled out, and fades the bar
 * that holds them in and out. State flows one way: setState receives entries, marks, dragged key
 * and insertion slot, matches them to tiles by key, and relayout places everything. User gestures
 * go back through the callbacks in actions_, and the content does not alter its own entry list. A
 * tile detects the pull and hands itself to startDrag, which blocks until the drop. The switcher
 * works apart from this, deriving position, opacity and visibility from one progress value.
 */
#include "features/dashboard/dashboard_dock.h"

#include "core/translations.h"
#include "features/dashboard/quick_stats.h"
#include "features/dashboard/quick_stats_grid.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/focus_ring.h"
#include "ui/haptics.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/sheets/dock_drop_target.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/tappable_surface.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QVariantAnimation>
#include <algorithm>

namespace qw {

namespace DM = DashboardMetrics;
namespace SM = SheetMetrics;

namespace {

// One runner shared by all docks, empty until setDragRunnerForTest fills it. startDrag calls it in
// place of QDrag::exec when it is set. The function-local static is created at first use.
std::function<Qt::DropAction(QDrag&)>& dragRunner() {
    static std::function<Qt::DropAction(QDrag&)> runner;
    return runner;
}

// The animation has no start or end value yet; moveTo sets both before each start. The owner is
// its parent and deletes it.
QVariantAnimation* rectAnimation(QObject* owner, int ms) {
    auto* a = new QVariantAnimation(owner);
    a->setDuration(ms);
    a->setEasingCurve(Motion::easeOutCubic());
    return a;
}

// Glides a widget from where it stands to a new place, or puts it there at once.
void moveTo(QWidget* w, QVariantAnimation* anim, const QRect& target, bool animate) {
    // A glide already heading for this target is left alone. Repeated layouts with the same result
    // would otherwise restart the easing from the current place and draw the movement out.
    if (anim->state() == QAbstractAnimation::Running && anim->endValue().toRect() == target) return;
    // Stopping comes before the direct setGeometry below, since the next tick of a running glide
    // would move the widget off again.
    anim->stop();
    // A widget that is hidden, already in place or without any size has nothing to glide from, so
    // it is put there directly.
    if (!animate || !w->isVisible() || w->geometry() == target || w->geometry().isEmpty()) {
        w->setGeometry(target);
        return;
    }
    anim->setStartValue(w->geometry());
    anim->setEndValue(target);
    anim->start();
}

}  // namespace

QString dockPreferenceKey(const std::optional<QString>& userId) {
    return userPreferenceKey(QStringLiteral("home_dock_v1"), userId);
}

QStringList readDockKeys(QSettings* preferences, const QString& key) {
    // Shorter lists come back whole and longer ones lose their tail. The limit is applied on
    // reading; writeDockKeys stores the list as given.
    return readKeyList(preferences, key).mid(0, SM::dockMaxEntries);
}

void writeDockKeys(QSettings* preferences, const QString& key, const QStringList& keys) {
    writePreference(preferences, key, keys);
}

QRect dockBarRect(const QSize& page, int bottomInset) {
    // Both side margins come off the page width, held at zero for a page narrower than they are.
    // Vertically the bar is placed from the bottom: with a page height of 800, an inset of 20,
    // dockAbove 12 and a bar height of 64, the top is at 704 and 32 px stay free below.
    const int width = std::max(0, page.width() - DM::dockLeft - DM::dockRight);
    return QRect(DM::dockLeft, page.height() - bottomInset - DM::dockAbove - SM::dockBarHeight, width,
                 SM::dockBarHeight);
}

// ---- DockEntryTile ----

// The entry's icon over its name, turned by the wiggle.
class DockEntryTile::Face : public QWidget {
public:
    explicit Face(DockEntryTile* owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_Hover);
        // The face lets mouse events through, so its own hover state says nothing useful.
        // paintEvent asks the owning tile instead, and the tile's event filter requests the
        // repaint on enter and leave.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // Turns about the centre: the last transform applies first to what is drawn. rotation_ is
        // in radians and QPainter::rotate takes degrees.
        p.translate(centre);
        p.rotate(qRadiansToDegrees(owner_->rotation_));
        p.translate(-centre);
        // The opacity holds for everything drawn after it, so icon, mark and label fade together.
        if (owner_->carried_) p.setOpacity(DM::dockEntryCarried);
        const QColor ink = Palette::onAccent();
        if (owner_->underMouse() && !owner_->carried_) {
            const QRectF hover = QRectF(rect()).adjusted(DM::dockMarkerInsetH, DM::dockMarkerInsetV,
                                                         -DM::dockMarkerInsetH, -DM::dockMarkerInsetV);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(ink, DM::dockEntryHover));
            p.drawRoundedRect(hover, DM::dockMarkerRadius, DM::dockMarkerRadius);
        }
        TextStyle style = AppTextStyles::caption().withWeight(600);
        style.size = DM::dockEntryLabelSize;
        const QFont font = style.font();
        const QFontMetricsF metrics(font);
        // A slot too narrow for a readable name shows the icon alone (the name is its tooltip).
        const bool labelled = width() >= DM::dockEntryLabelMinWidth;
        // Icon, gap and text are centred as one block. In a height of 64 with an icon of 24, a gap
        // of 4 and a text height of 12, the block is 40 and starts at 12; without the label the
        // icon starts at 20.
        const double block = DM::dockEntryIcon + (labelled ? DM::dockEntryLabelGap + metrics.height() : 0);
        const double top = (height() - block) / 2;
        const QRectF icon((width() - DM::dockEntryIcon) / 2.0, top, DM::dockEntryIcon, DM::dockEntryIcon);
        AppIcons::paint(p, icon, owner_->item_.icon, ink);
        if (owner_->marked_) {
            const QRectF dot(icon.right() + DM::attentionBeyond - DM::attentionDot, icon.top() - DM::attentionAbove,
                             DM::attentionDot, DM::attentionDot);
            p.setPen(QPen(Palette::primary(), DM::attentionRing));
            p.setBrush(Palette::danger());
            p.drawEllipse(dot);
        }
        if (!labelled) return;
        p.setFont(font);
        p.setPen(ink);
        const double labelWidth = width() - 2 * DM::dockEntryPadH;
        const QString label =
            metrics.elidedText(translate(owner_->item_.labelKey), Qt::ElideRight, std::max(0.0, labelWidth));
        p.drawText(QRectF(DM::dockEntryPadH, icon.bottom() + DM::dockEntryLabelGap, labelWidth, metrics.height()),
                   Qt::AlignHCenter | Qt::AlignTop, label);
    }

private:
    DockEntryTile* owner_;
};

DockEntryTile::DockEntryTile(const MenuItem& item, DashboardDockContent* content)
    : QWidget(content),
      content_(content),
      item_(item),
      face_(new Face(this)),
      surface_(nullptr),
      remove_(new QuickStatRemoveButton(this)),
      move_(rectAnimation(this, DM::dockEntryMoveMs)) {
    setAttribute(Qt::WA_Hover);
    // The callbacks read item_ when they run, so after setItem a tap opens the new item. Each
    // action may be unset and is tested first.
    surface_ = new TappableSurface(
        face_, [this] { content_->actions_.open ? content_->actions_.open(item_) : void(); },
        [this] {
            if (!editing_ && content_->actions_.enterEditing) content_->actions_.enterEditing();
        },
        DM::dockMarkerRadius, this);
    surface_->setAccessibleName(translate(item_.labelKey));
    surface_->setToolTip(translate(item_.labelKey));
    // The tile sees the surface's mouse events before the surface does, which is how eventFilter
    // can turn a press into a drag.
    surface_->installEventFilter(this);
    remove_->setAccessibleName(translate(QStringLiteral("common.remove")));
    remove_->setOnTap([this] {
        if (content_->actions_.remove) content_->actions_.remove(key());
    });
    remove_->hide();
    connect(move_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setGeometry(v.toRect()); });
}

// This key is the tile's identity: setState matches tiles by it, and the marked and dragged keys
// are compared with it.
QString DockEntryTile::key() const { return menuItemKeyTail(item_); }

void DockEntryTile::setItem(const MenuItem& item) {
    item_ = item;
    surface_->setAccessibleName(translate(item_.labelKey));
    surface_->setToolTip(translate(item_.labelKey));
    face_->update();
}

void DockEntryTile::setEditing(bool editing) {
    editing_ = editing;
    remove_->setVisible(editing);
    // surface_ is created after the badge and so stacks above it. Without raising, the surface
    // would cover the badge and take its clicks.
    remove_->raise();
    // Straightens the tile when editing ends, since a stopped wiggle could leave it tilted.
    if (!editing) setRotation(0);
}

void DockEntryTile::setRotation(double radians) {
    if (rotation_ == radians) return;
    rotation_ = radians;
    face_->update();
}

void DockEntryTile::setMarked(bool marked) {
    if (marked_ == marked) return;
    marked_ = marked;
    face_->update();
}

void DockEntryTile::setCarried(bool carried) {
    if (carried_ == carried) return;
    carried_ = carried;
    face_->update();
}

void DockEntryTile::place(const QRect& geometry, bool animate) { moveTo(this, move_, geometry, animate); }

void DockEntryTile::resizeEvent(QResizeEvent*) {
    surface_->setGeometry(rect());
    // The badge sits on the icon's top end corner, where the eye looks for it.
    const int side = remove_->width();
    // Distance from the tile's middle to the badge's middle. With an icon of 24, a badge of 20 and
    // an overlap of 4 it is 12 + 10 - 4 = 18; in a tile 80 wide the badge spans 48 to 68 over an
    // icon spanning 28 to 52.
    const int reach = DM::dockEntryIcon / 2 + side / 2 - DM::dockRemoveOverlap;
    const int centre = width() / 2 + (layoutDirection() == Qt::RightToLeft ? -reach : reach);
    // Keeps the badge inside a narrow tile. The upper bound is held at zero because std::clamp
    // needs it not to be below the lower one.
    remove_->move(std::clamp(centre - side / 2, 0, std::max(0, width() - side)), DM::dockRemoveInset);
}

bool DockEntryTile::eventFilter(QObject* watched, QEvent* event) {
    if (watched != surface_) return QWidget::eventFilter(watched, event);
    // While editing, pulling an entry past the drag distance lifts it out of its slot.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // The press is remembered and still passed on, so a tap without a pull works as usual.
        if (e->button() == Qt::LeftButton) pressAt_ = e->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!editing_ || !pressAt_ || !(e->buttons() & Qt::LeftButton)) break;
        if ((e->position().toPoint() - *pressAt_).manhattanLength() < QApplication::startDragDistance()) break;
        // Cleared before the drag begins, so later move events cannot start a second one from the
        // same press.
        pressAt_.reset();
        // The press becomes the drag, not a tap.
        QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1, -1), e->globalPosition(), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
        // The made-up release lies outside the surface, at (-1, -1). It passes through this filter
        // too, which finds pressAt_ already empty.
        QCoreApplication::sendEvent(surface_, &cancel);
        content_->startDrag(this);
        // startDrag returns after the drop, when this tile may be on its way out. Nothing of the
        // tile is used past that call, and the move goes no further.
        return true;
    }
    case QEvent::MouseButtonRelease: pressAt_.reset(); break;
    case QEvent::Enter:
    case QEvent::Leave: face_->update(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- DashboardDockContent ----

DashboardDockContent::DashboardDockContent(DockContentActions actions, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(actions)),
      marker_(new QWidget(this)),
      markerMove_(rectAnimation(this, DM::dockMarkerMs)) {
    marker_->setObjectName(QStringLiteral("hedef"));
    marker_->setAttribute(Qt::WA_TransparentForMouseEvents);
    marker_->hide();
    // The marker paints itself through this filter: white at 22 % in a rounded box.
    class MarkerPainter : public QObject {
    public:
        using QObject::QObject;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            auto* w = static_cast<QWidget*>(o);
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(Palette::onAccent(), DM::dockMarkerFill));
            p.drawRoundedRect(QRectF(w->rect()), DM::dockMarkerRadius, DM::dockMarkerRadius);
            // Returning true ends the paint event here, so the plain widget's own painting does
            // not run. The filter is a child of marker_ and goes with it.
            return true;
        }
    };
    marker_->installEventFilter(new MarkerPainter(marker_));
    connect(markerMove_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { marker_->setGeometry(v.toRect()); });
}

void DashboardDockContent::setDragRunnerForTest(std::function<Qt::DropAction(QDrag&)> runner) {
    dragRunner() = std::move(runner);
}

QList<DockEntryTile*> DashboardDockContent::tiles() const {
    QList<DockEntryTile*> out;
    for (const auto& t : tiles_)
        if (t) out << t;
    return out;
}

DockEntryTile* DashboardDockContent::tile(const QString& key) const {
    for (const auto& t : tiles_)
        if (t && t->key() == key) return t;
    return nullptr;
}

void DashboardDockContent::setState(DockContentState state) {
    // Taken before the list is replaced. When there were no tiles, the first layout puts them
    // straight in place instead of letting them glide in.
    const bool hadTiles = !tiles().isEmpty();
    state_ = std::move(state);
    QList<QPointer<DockEntryTile>> kept;
    for (const MenuItem& item : state_.entries) {
        // tile() still searches the previous list, because tiles_ is replaced further down. A tile
        // whose key stays is reused, which lets it glide from its old slot.
        DockEntryTile* t = tile(menuItemKeyTail(item));
        if (t) {
            t->setItem(item);
        } else {
            t = new DockEntryTile(item, this);
            t->show();
        }
        kept << t;
    }
    for (const auto& t : tiles_)
        if (t && !kept.contains(t)) {
            // A tile may be the one whose drag is still running: it goes once that returns.
            t->hide();
            t->deleteLater();
        }
    tiles_ = kept;
    for (DockEntryTile* t : tiles()) {
        t->setEditing(state_.editing);
        t->setMarked(state_.markedKeys.contains(t->key()));
        t->setCarried(state_.draggedKey == t->key());
    }
    // Applies the stored wiggle value again, so new tiles join the running movement and tiles
    // under reduced motion are set straight.
    setWiggle(wiggle_);
    relayout(hadTiles);
    update();
}

void DashboardDockContent::setWiggle(double value) {
    wiggle_ = value;
    const QList<DockEntryTile*> all = tiles();
    for (int i = 0; i < all.size(); ++i)
        all[i]->setRotation(state_.editing && !state_.reducedMotion ? quickStatJiggle(value, i) : 0.0);
}

bool DashboardDockContent::showsPlaceholders() const {
    // The dragged entry does not count. A dock whose single entry is carried away from it shows
    // the placeholders, until an insertion slot appears.
    const auto others = std::count_if(state_.entries.begin(), state_.entries.end(),
                                      [&](const MenuItem& e) { return menuItemKeyTail(e) != state_.draggedKey; });
    return others == 0 && !state_.insertionSlot;
}

QRect DashboardDockContent::slotRect(int i, int n) const {
    // No slots gives an empty rectangle and avoids a division by zero below.
    if (n <= 0) return {};
    const double cell = double(width()) / n;
    const int pos = layoutDirection() == Qt::RightToLeft ? n - 1 - i : i;
    // Both edges are rounded from the exact cell width, so neighbours share an edge. A width of
    // 100 in 3 slots gives edges at 0, 33, 67 and 100, with no gap or overlap.
    const int left = int(std::round(pos * cell));
    const int right = int(std::round((pos + 1) * cell));
    return QRect(left, 0, right - left, height());
}

QList<QRectF> DashboardDockContent::placeholderRects() const {
    QList<QRectF> out;
    const double cell = double(width()) / DM::dockPlaceholders;
    for (int i = 0; i < DM::dockPlaceholders; ++i) {
        // Each square is centred in its own equal cell. Three cells in a width of 300 put the
        // centres at 50, 150 and 250, which looks the same in either layout direction.
        const QPointF centre((i + 0.5) * cell, height() / 2.0);
        out << QRectF(centre - QPointF(DM::dockPlaceholderSide, DM::dockPlaceholderSide) / 2,
                      QSizeF(DM::dockPlaceholderSide, DM::dockPlaceholderSide));
    }
    return out;
}

void DashboardDockContent::relayout(bool animate) {
    QList<DockEntryTile*> others;
    DockEntryTile* dragged = nullptr;
    for (DockEntryTile* t : tiles()) {
        if (state_.draggedKey == t->key())
            dragged = t;
        else
            others << t;
    }
    const std::optional<int> s = state_.insertionSlot;
    // An insertion slot adds one cell, and entries from that index on move up by one. With A, B, C
    // and B dragged, slot 0 places B, A, C; without a slot A and C share the width between them.
    const int n = int(others.size()) + (s ? 1 : 0);
    for (int i = 0; i < others.size(); ++i) others[i]->place(slotRect(s && i >= *s ? i + 1 : i, n), animate);
    if (dragged) {
        // Carried by the pointer: it shows where it would land, and is away otherwise.
        dragged->setVisible(s.has_value());
        if (s) dragged->place(slotRect(*s, n), false);
    }
    if (s) {
        const QRect target = slotRect(*s, n).adjusted(DM::dockMarkerInsetH, DM::dockMarkerInsetV, -DM::dockMarkerInsetH,
                                                      -DM::dockMarkerInsetV);
        // Read before show(): a marker that was hidden appears directly at its target, and one
        // already in view glides there.
        const bool wasShown = marker_->isVisible();
        marker_->show();
        // Keeps the marker behind the tiles, so it does not cover the icons.
        marker_->lower();
        moveTo(marker_, markerMove_, target, animate && wasShown);
    } else {
        markerMove_->stop();
        marker_->hide();
    }
}

void DashboardDockContent::startDrag(DockEntryTile* tile) {
    // The drag runs its own event loop, in which this content or the tile can be deleted. Both are
    // watched through guarded pointers, and the key is copied beforehand.
    const QPointer<DashboardDockContent> self(this);
    const QPointer<DockEntryTile> carried(tile);
    const QString key = tile->key();
    Haptics::play(Haptics::Kind::light);
    if (actions_.dragStarted) actions_.dragStarted(key);
    auto* drag = new QDrag(tile);
    auto* mime = new QMimeData;
    mime->setText(key);
    drag->setMimeData(mime);
    drag->setPixmap(DockDragFeedback::pixmap(tile->item().icon, tile->devicePixelRatioF()));
    drag->setHotSpot(QPoint(SM::dockFeedbackHold, SM::dockFeedbackHold));
    const Qt::DropAction result =
        dragRunner() ? dragRunner()(*drag) : drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    // The drag object is a child of the tile, so if the tile has gone the drag went with it and
    // must not be touched.
    if (carried) drag->deleteLater();
    // Without this object actions_ is gone too, so no callback can be made.
    if (!self) return;
    // Let go where nothing takes it: the entry leaves the dock.
    if (result == Qt::IgnoreAction) {
        if (actions_.remove) actions_.remove(key);
    } else if (actions_.dragEnded) {
        actions_.dragEnded();
    }
}

void DashboardDockContent::paintEvent(QPaintEvent*) {
    if (!showsPlaceholders()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Palette::onAccent();
    p.setPen(QPen(withAlpha(ink, DM::dockPlaceholderBorder), DM::dockPlaceholderBorderWidth));
    p.setBrush(withAlpha(ink, DM::dockPlaceholderFill));
    const double half = DM::dockPlaceholderBorderWidth / 2;
    for (const QRectF& r : placeholderRects())
        p.drawRoundedRect(r.adjusted(half, half, -half, -half), DM::dockPlaceholderRadius, DM::dockPlaceholderRadius);
}

// While the size changes, tiles follow at once; gliding would leave them trailing behind the bar's
// edge.
void DashboardDockContent::resizeEvent(QResizeEvent*) { relayout(false); }

void DashboardDockContent::changeEvent(QEvent* e) {
    // slotRect mirrors the order by direction, so every tile has to be placed again.
    if (e->type() == QEvent::LayoutDirectionChange) relayout(false);
    QWidget::changeEvent(e);
}

// ---- DockBarSwitcher ----

DockBarSwitcher::DockBarSwitcher(DashboardDockEditor* bar, QWidget* page)
    : QObject(page), bar_(bar), empty_(new QWidget(page)), fade_(new QGraphicsOpacityEffect(bar)) {
    bar_->setObjectName(QStringLiteral("ana_bar"));
    empty_->setObjectName(QStringLiteral("ana_bar_yok"));
    empty_->setAttribute(Qt::WA_TransparentForMouseEvents);
    empty_->resize(0, 0);
    // The effect stays off while the bar is fully opaque, so the bar then paints directly and not
    // through an offscreen image.
    fade_->setEnabled(false);
    bar_->setGraphicsEffect(fade_);
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    // The animation runs linearly over progress_; the easing is added in apply(), where the
    // direction is known.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        apply();
    });
    connect(anim_, &QVariantAnimation::finished, this, [this] { apply(); });
    apply();
}

void DockBarSwitcher::setShown(bool shown, bool reducedMotion) {
    if (shown == shown_) return;
    shown_ = shown;
    anim_->stop();
    const double target = shown ? 1.0 : 0.0;
    // Without motion, or on a page not in view, the end state is set at once.
    if (reducedMotion || !bar_->parentWidget()->isVisible()) {
        progress_ = target;
        apply();
        return;
    }
    // From where the last switch left it, at the rate of a whole switch.
    anim_->setStartValue(progress_);
    anim_->setEndValue(target);
    // The time shrinks with the distance left: from 0.25 to 1 with a full fade of 200 ms it takes
    // 150 ms. At least 1 ms is kept.
    anim_->setDuration(std::max(1, int(std::round(std::abs(target - progress_) * DM::dockFadeMs))));
    anim_->start();
}

void DockBarSwitcher::place(const QRect& bar) {
    // The rectangle is the bar without its shadow; apply() adds the shadow margins, so callers
    // leave them out.
    place_ = bar;
    apply();
}

void DockBarSwitcher::apply() {
    // Coming in it eases out; going away it eases in.
    const QEasingCurve curve = shown_ ? Motion::easeOutCubic() : QEasingCurve(QEasingCurve::InCubic);
    const double eased = curve.valueForProgress(progress_);
    const bool visible = progress_ > 0;
    const QRect frame =
        place_.marginsAdded(QMargins(SM::dockShadowSide, SM::dockShadowAbove, SM::dockShadowSide, SM::dockShadowBelow));
    // The bar rises by half its height while coming in and sinks by the same going out. Going away
    // at progress 0.5 the cubic curve gives 0.125, so a bar 64 high stands 28 px low at an opacity
    // of 0.125.
    bar_->setGeometry(frame.translated(0, int(std::round((1 - eased) * place_.height() / 2.0))));
    fade_->setOpacity(eased);
    fade_->setEnabled(eased < 1);
    bar_->setVisible(visible);
    // empty_ is visible exactly when the bar is not, so one of the two stands for the current
    // state.
    empty_->setVisible(!visible);
    if (visible) bar_->raise();
}

}  // namespace qw
