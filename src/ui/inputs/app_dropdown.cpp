#include "ui/inputs/app_dropdown.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/display_kit.h"
#include "ui/focus_ring.h"
#include "ui/haptics.h"
#include "ui/inputs/dropdown_geometry.h"
#include "ui/inputs/painted_box.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/painted_control.h"
#include "ui/painters.h"
#include "ui/style/component_styles.h"
#include "ui/style/input_metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

namespace qw {

namespace {

QEasingCurve closingCurve() { return Motion::cubic(0.55, 0.055, 0.675, 0.19); }

}  // namespace

DropdownHeaderPainter dropdownLabelHeader(QString label) {
    return [label](QPainter& p, const QRectF& rect, double t) {
        const double arrow = IconSize::lg;
        const QRectF text(rect.left(), rect.top(), rect.width() - arrow - Spacing::sm, rect.height());
        const TextStyle style = AppTextStyles::bodyMedium();
        const WrappedText w = wrapText(label, style.font(), text.width(), 1, style.lineHeightPx());
        p.setFont(style.font());
        p.setPen(Palette::textPrimary());
        const double y = text.top() + (text.height() - w.height()) / 2;
        if (!w.lines.isEmpty())
            p.drawText(QRectF(text.left(), y, text.width(), w.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       w.lines.first());
        const QRectF icon(rect.right() - arrow, rect.center().y() - arrow / 2, arrow, arrow);
        p.save();
        p.translate(icon.center());
        p.rotate(180 * t);
        p.translate(-icon.center());
        AppIcons::paint(p, icon, QStringLiteral("expand_more"), Palette::textSecondary());
        p.restore();
    };
}

// ---- rows ----

DropdownMenuRow::DropdownMenuRow(AppDropdownItem item, bool selected, double height, std::function<void()> onTap,
                                 QWidget* parent)
    : QWidget(parent),
      item_(std::move(item)),
      selected_(selected),
      onTap_(std::move(onTap)),
      ring_(new FocusRingAnimator(this)) {
    setFixedHeight(int(std::lround(height)));
    setFocusPolicy(item_.enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(item_.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(item_.label);
    connect(ring_, &FocusRingAnimator::changed, this, qOverload<>(&QWidget::update));
}

void DropdownMenuRow::setReveal(double progress, double slideSign) {
    if (progress == reveal_ && slideSign == slideSign_) return;
    reveal_ = progress;
    slideSign_ = slideSign;
    update();
}

void DropdownMenuRow::paintEvent(QPaintEvent*) {
    if (reveal_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(item_.enabled ? reveal_ : reveal_ * 0.5);
    p.translate(0, slideSign_ * InputMetrics::rowSlide * height() * (1 - reveal_));
    const QRectF box(rect());
    const CornerRadii radius = CornerRadii::all(InputMetrics::rowRadius);
    if (selected_) p.fillPath(roundedRectPath(box, radius), tinted(Palette::primary, InputMetrics::selectedRowAlpha)());

    double x = box.left() + InputMetrics::rowPadH;
    double right = box.right() - InputMetrics::rowPadH;
    const double mid = box.center().y();
    if (!item_.icon.isEmpty()) {
        const QColor c = selected_ ? Palette::primary() : item_.iconColor.value_or(Palette::textSecondary)();
        AppIcons::paint(p, QRectF(x, mid - InputMetrics::rowIcon / 2.0, InputMetrics::rowIcon, InputMetrics::rowIcon),
                        item_.icon, c);
        x += InputMetrics::rowIcon + InputMetrics::rowIconGap;
    }
    if (selected_) {
        AppIcons::paint(p,
                        QRectF(right - InputMetrics::rowCheck, mid - InputMetrics::rowCheck / 2.0,
                               InputMetrics::rowCheck, InputMetrics::rowCheck),
                        QStringLiteral("check"), Palette::primary());
        right -= InputMetrics::rowCheck + Spacing::sm;
    }
    TextBlock label{item_.label, AppTextStyles::bodyMediumStrong().withWeight(selected_ ? 600 : 400), 2};
    const double w = std::max(0.0, right - x);
    const double h = label.height(w);
    const QColor c = selected_ ? Palette::primary() : item_.labelColor.value_or(Palette::textPrimary)();
    label.paint(p, QRectF(x, mid - h / 2, w, h), c);
    ring_->paint(p, box, radius);
}

void DropdownMenuRow::mousePressEvent(QMouseEvent* e) { e->accept(); }

void DropdownMenuRow::mouseReleaseEvent(QMouseEvent* e) {
    if (item_.enabled && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void DropdownMenuRow::keyPressEvent(QKeyEvent* e) {
    if (item_.enabled && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        if (onTap_) onTap_();
        return;
    }
    QWidget::keyPressEvent(e);
}

void DropdownMenuRow::focusInEvent(QFocusEvent* e) {
    ring_->setFocused(true);
    QWidget::focusInEvent(e);
}

void DropdownMenuRow::focusOutEvent(QFocusEvent* e) {
    ring_->setFocused(false);
    QWidget::focusOutEvent(e);
}

// ---- popover ----

DropdownPopover* DropdownPopover::open(OverlayHost* host, DropdownPopoverRoute route, Done done) {
    if (!host) {
        if (done) done(std::nullopt);
        return nullptr;
    }
    auto* popover = new DropdownPopover(std::move(route), std::move(done), host->window());
    host->insert(popover);
    popover->show();
    popover->raise();
    popover->frame();
    if (popover->route_.keyboardOpened && !popover->rows_.isEmpty()) {
        DropdownMenuRow* target = popover->rows_.first();
        for (DropdownMenuRow* row : popover->rows_)
            if (row->isSelected()) target = row;
        target->setFocus(Qt::TabFocusReason);
        popover->list_->ensureWidgetVisible(target, 0, 0);
    } else {
        popover->setFocus(Qt::PopupFocusReason);
    }
    return popover;
}

DropdownPopover::DropdownPopover(DropdownPopoverRoute route, Done done, QWidget* parent)
    : OverlayEntry(parent),
      route_(std::move(route)),
      done_(std::move(done)),
      anim_(new QVariantAnimation(this)),
      list_(new QScrollArea(this)),
      listClip_(new RoundedClipEffect(0, {}, list_)) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(route_.barrierLabel);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidgetResizable(true);
    list_->setAttribute(Qt::WA_TranslucentBackground);
    StyleSheets::applySheetScrollList(list_);
    list_->viewport()->setAutoFillBackground(false);
    list_->setGraphicsEffect(listClip_);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(body);
    const int pad = InputMetrics::listPadding;
    col->setContentsMargins(pad, pad, pad, pad);
    col->setSpacing(0);
    const double h = infoSheetHandleHeight(route_.settings.textScale);
    for (const AppDropdownItem& item : route_.settings.items) {
        const bool selected = route_.settings.selected.has_value() && *route_.settings.selected == item.value;
        const QVariant value = item.value;
        auto* row = new DropdownMenuRow(
            item, selected, h, [this, value] { close(DropdownSelection{value}); }, body);
        rows_ << row;
        row->installEventFilter(this);
        col->addWidget(row);
    }
    col->addStretch(1);
    list_->setWidget(body);

    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(InputMetrics::popoverOpenMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { frame(); });
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (closing_) close(std::nullopt);
    });
    if (!Motion::reduced()) anim_->start();
}

void DropdownPopover::placeInOverlay(const QRect& windowRect) {
    setGeometry(QRect(QPoint(0, 0), windowRect.size()));
    relayoutMenu();
}

void DropdownPopover::relayoutMenu() {
    QMarginsF safe;
    if (OverlayHost* host = OverlayHost::of(parentWidget())) safe = QMarginsF(host->safeInsets());
    const DropdownPlacement placed =
        placeDropdownMenu(route_.anchor, QSizeF(size()), safe, int(rows_.size()),
                          infoSheetHandleHeight(route_.settings.textScale), layoutDirection() == Qt::RightToLeft);
    menu_ = placed.menu;
    placement_upward_ = placed.upward;
    list_->setGeometry(menu_.toAlignedRect());
    list_->setVerticalScrollBarPolicy(placed.scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    frame();
}

double DropdownPopover::routeValue() const {
    if (Motion::reduced()) return closing_ ? 0.0 : 1.0;
    return anim_->currentValue().toDouble();
}

double DropdownPopover::openValue() const {
    if (Motion::reduced()) return closing_ ? 0.0 : 1.0;
    const double v = routeValue();
    return closing_ ? closingCurve().valueForProgress(v) : Motion::easeOutCubic().valueForProgress(v);
}

QPainterPath DropdownPopover::outline() const {
    return buildPopoverOutline(route_.anchor, menu_, placement_upward_, route_.settings.cornerRadius, openValue());
}

void DropdownPopover::frame() {
    const double v = routeValue();
    const double slide = placement_upward_ ? 1.0 : -1.0;
    for (int i = 0; i < rows_.size(); ++i) rows_[i]->setReveal(dropdownRowProgress(i, v), slide);
    const QPainterPath clip = outline().translated(-menu_.topLeft());
    // The rows are clipped with soft edges; the mask, a pixel wider all round so that it never
    // cuts those edges hard, keeps pointer hits to the outline.
    listClip_->setShape(clip);
    const QRegion hard(clip.toFillPolygon().toPolygon());
    list_->setMask(hard.united(hard.translated(1, 0))
                       .united(hard.translated(-1, 0))
                       .united(hard.translated(0, 1))
                       .united(hard.translated(0, -1)));
    update();
}

void DropdownPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = openValue();
    const QPainterPath path = outline();
    const bool dark = ThemeService::instance().isDark();
    QColor stroke = Palette::border.forMode(dark);
    const bool ghost = route_.closedColour.forMode(dark).alpha() == 0;
    if (ghost) stroke.setAlphaF(stroke.alphaF() * t);
    // The lifted outline: its shadow grows with the opening, then the fill and a hairline.
    BubbleShapePainter{path, lerpColor(route_.closedColour.forMode(dark), Palette::surface.forMode(dark), t), stroke, t}
        .paint(p, QSizeF(size()));
    if (route_.settings.header) {
        p.save();
        p.setClipRect(route_.anchor);
        route_.settings.header(p, route_.anchor.marginsRemoved(route_.settings.headerPadding), t);
        p.restore();
    }
}

void DropdownPopover::mousePressEvent(QMouseEvent* e) {
    // The field's copy and the barrier both close without a choice.
    e->accept();
    close(std::nullopt);
}

bool DropdownPopover::eventFilter(QObject* watched, QEvent* event) {
    // Arrow keys move between rows instead of scrolling the list.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Escape) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return OverlayEntry::eventFilter(watched, event);
}

void DropdownPopover::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape: close(std::nullopt); return;
    case Qt::Key_Down:
    case Qt::Key_Tab: moveFocus(1); return;
    case Qt::Key_Up:
    case Qt::Key_Backtab: moveFocus(-1); return;
    default: QWidget::keyPressEvent(e);
    }
}

bool DropdownPopover::focusNextPrevChild(bool next) {
    moveFocus(next ? 1 : -1);
    return true;
}

void DropdownPopover::moveFocus(int step) {
    if (rows_.isEmpty()) return;
    int at = -1;
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i]->hasFocus()) at = i;
    for (int n = 0; n < rows_.size(); ++n) {
        at = at < 0 ? (step > 0 ? 0 : int(rows_.size()) - 1) : (at + step + int(rows_.size())) % int(rows_.size());
        if (rows_[at]->item().enabled) {
            rows_[at]->setFocus(Qt::TabFocusReason);
            list_->ensureWidgetVisible(rows_[at], 0, 0);
            return;
        }
    }
}

bool DropdownPopover::closeAsPopup() {
    close(std::nullopt);
    return true;
}

void DropdownPopover::close(std::optional<DropdownSelection> result) {
    if (finished_) return;
    if (!closing_) {
        closing_ = true;
        if (result) result_ = std::move(result);
        if (!Motion::reduced() && anim_->currentValue().toDouble() > 0) {
            const double from = anim_->currentValue().toDouble();
            anim_->stop();
            anim_->setDirection(QAbstractAnimation::Backward);
            anim_->setDuration(InputMetrics::popoverCloseMs);
            anim_->setCurrentTime(int(std::lround(from * InputMetrics::popoverCloseMs)));
            anim_->start();
            return;
        }
    } else if (anim_->state() == QAbstractAnimation::Running) {
        return;
    }
    finished_ = true;
    hide();
    Done done = std::move(done_);
    const std::optional<DropdownSelection> out = result_;
    if (OverlayHost* host = OverlayHost::of(parentWidget()))
        host->remove(this);
    else
        deleteLater();
    if (done) done(out);
}

// ---- the field ----

AppDropdown::AppDropdown(AppDropdownOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    headerPaint_ = new PaintedBox([this](QPainter& p, const QRectF& r) {
        if (!options_.header) return;
        if (!options_.inlineMode && open_) return;  // the popover draws the field while open
        options_.header(p, r.marginsRemoved(options_.headerPadding), expansion());
    });
    headerPaint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    header_ = new TappableSurface(headerPaint_, {}, {}, options_.cornerRadius, this);
    header_->setAccessibleName(QStringLiteral("dropdown"));
    // The label keyboard focus reports for the menu's field.
    header_->setObjectName(QStringLiteral("QWAcilirMenu"));
    if (options_.enabled) header_->setOnTap([this] { activateHeader(); });
    if (!options_.inlineMode && !options_.plain) header_->setBackground(closedFill()(), Palette::border());
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        if (!options_.inlineMode && !options_.plain) header_->setBackground(closedFill()(), Palette::border());
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (options_.inlineMode) {
        shadow_ = new QGraphicsDropShadowEffect(this);
        setGraphicsEffect(shadow_);
    }
    applyExpansion();
}

AppDropdown::~AppDropdown() {
    setFiltering(false);
    if (popover_) popover_->close(std::nullopt);
}

ColorRole AppDropdown::closedFill() const { return options_.background.value_or(Palette::background); }

int AppDropdown::headerHeight() const { return options_.headerHeight.value_or(ControlHeight::large); }

double AppDropdown::expansion() const {
    if (!expansion_) return 0;
    const double raw = expansion_->currentValue().toDouble();
    return expansion_->direction() == QAbstractAnimation::Forward ? Motion::easeOutCubic().valueForProgress(raw)
                                                                  : closingCurve().valueForProgress(raw);
}

void AppDropdown::setSelected(std::optional<QVariant> selected) {
    options_.selected = std::move(selected);
    if (open_) rebuildPanel();
    update();
}

void AppDropdown::activateHeader() {
    if (!options_.enabled) return;
    if (options_.inlineMode)
        open_ ? collapse() : expand();
    else
        openPopup();
}

QSize AppDropdown::sizeHint() const {
    const int panel = panel_ ? panel_->sizeHint().height() : 0;
    return {InputMetrics::menuMinWidth, headerHeight() + int(std::lround(panel * expansion()))};
}

void AppDropdown::resizeEvent(QResizeEvent*) {
    header_->setGeometry(0, 0, width(), headerHeight());
    if (panel_) panel_->setGeometry(0, headerHeight(), width(), panel_->sizeHint().height());
}

void AppDropdown::applyExpansion() {
    const double t = expansion();
    const int panel = panel_ ? panel_->sizeHint().height() : 0;
    setFixedHeight(headerHeight() + int(std::lround(panel * t)));
    if (panel_) panel_->setVisible(t > 0);
    if (shadow_) {
        // Grows with the list; a closed field draws none (and skips the effect's extra pass).
        shadow_->setEnabled(t > 0);
        shadow_->setColor(tinted(Palette::liftShadow, InputMetrics::inlineShadowAlpha * t)());
        shadow_->setOffset(0, InputMetrics::inlineShadowOffset * t);
        shadow_->setBlurRadius(InputMetrics::inlineShadowBlur * t);
    }
    headerPaint_->update();
    update();
}

void AppDropdown::rebuildPanel() {
    delete panel_;
    panelRows_.clear();
    panel_ = new QWidget(this);
    auto* col = new QVBoxLayout(panel_);
    const int pad = InputMetrics::listPadding;
    col->setContentsMargins(pad, 0, pad, pad);
    col->setSpacing(0);
    const double h = infoSheetHandleHeight(options_.textScale);
    DropdownMenuRow* highlighted = nullptr;
    for (const AppDropdownItem& item : options_.items) {
        const bool selected = options_.selected.has_value() && *options_.selected == item.value;
        const QVariant value = item.value;
        auto* row = new DropdownMenuRow(
            item, selected, h, [this, value] { choose(value); }, panel_);
        panelRows_ << row;
        col->addWidget(row);
        if (selected) highlighted = row;
    }
    if (!highlighted && !panelRows_.isEmpty()) highlighted = panelRows_.first();
    panel_->setGeometry(0, headerHeight(), width(), panel_->sizeHint().height());
    panel_->show();
    if (headerHadFocus_ && highlighted) highlighted->setFocus(Qt::TabFocusReason);
}

void AppDropdown::choose(const QVariant& value) {
    collapse();
    if (options_.onSelected) options_.onSelected(value);
}

void AppDropdown::expand() {
    if (open_ || options_.items.isEmpty()) return;
    headerHadFocus_ = header_->hasFocus();
    Haptics::play(Haptics::Kind::click);
    open_ = true;
    if (!expansion_) {
        expansion_ = new QVariantAnimation(this);
        expansion_->setStartValue(0.0);
        expansion_->setEndValue(1.0);
        connect(expansion_, &QVariantAnimation::valueChanged, this, [this] { applyExpansion(); });
        connect(expansion_, &QVariantAnimation::finished, this, [this] {
            if (open_) ensurePanelVisible();
        });
    }
    rebuildPanel();
    setFiltering(true);
    expansion_->stop();
    expansion_->setDirection(QAbstractAnimation::Forward);
    expansion_->setDuration(InputMetrics::expandMs);
    if (Motion::reduced()) {
        expansion_->setCurrentTime(InputMetrics::expandMs);
        applyExpansion();
        QTimer::singleShot(0, this, [this] { ensurePanelVisible(); });
    } else {
        const double from = expansion_->currentValue().toDouble();
        expansion_->setCurrentTime(int(std::lround(from * InputMetrics::expandMs)));
        expansion_->start();
    }
}

void AppDropdown::collapse() {
    if (!open_) return;
    open_ = false;
    setFiltering(false);
    if (expansion_) {
        const double from = expansion_->currentValue().toDouble();
        expansion_->stop();
        expansion_->setDirection(QAbstractAnimation::Backward);
        expansion_->setDuration(InputMetrics::collapseMs);
        if (Motion::reduced()) {
            expansion_->setCurrentTime(0);
            applyExpansion();
        } else {
            expansion_->setCurrentTime(int(std::lround(from * InputMetrics::collapseMs)));
            expansion_->start();
        }
    }
    if (headerHadFocus_) header_->setFocus(Qt::OtherFocusReason);
}

void AppDropdown::openPopup() {
    if (open_ || options_.items.isEmpty()) return;
    // The layer of the dropdown's own window (the main window's in the app).
    OverlayHost* host = OverlayHost::of(this);
    if (!host) return;
    DropdownPopoverRoute route;
    route.anchor = QRectF(header_->mapTo(host->window(), QPoint(0, 0)), QSizeF(header_->size()));
    route.settings = options_;
    // A ghost field starts as the menu surface at 0 %, so the fill only gains opacity as it opens
    // (blending from transparent black would pass through grey on a light page).
    route.closedColour = options_.plain ? tinted(Palette::surface, 0.0) : closedFill();
    route.barrierLabel = uiText(QStringLiteral("common.close"));
    route.keyboardOpened = header_->hasFocus();
    headerHadFocus_ = route.keyboardOpened;
    Haptics::play(Haptics::Kind::click);
    open_ = true;
    headerPaint_->update();
    QPointer<AppDropdown> self(this);
    popover_ = DropdownPopover::open(host, std::move(route), [self](std::optional<DropdownSelection> chosen) {
        if (!self) return;
        self->open_ = false;
        self->headerPaint_->update();
        if (self->headerHadFocus_) self->header_->setFocus(Qt::OtherFocusReason);
        if (chosen && self->options_.onSelected) self->options_.onSelected(chosen->value);
    });
}

void AppDropdown::ensurePanelVisible() {
    if (!open_ || !isVisible()) return;
    QScrollArea* area = nullptr;
    for (QWidget* w = parentWidget(); w && !area; w = w->parentWidget()) {
        if (auto* a = qobject_cast<QScrollArea*>(w)) area = a;
    }
    if (!area || !area->widget()) return;
    QScrollBar* bar = area->verticalScrollBar();
    const int bottom = mapTo(area->widget(), QPoint(0, height())).y();
    const int viewport = area->viewport()->height();
    if (bottom <= bar->value() + viewport) return;
    const int target = std::min(bar->maximum(), bottom - viewport);
    if (!scroll_) {
        scroll_ = new QVariantAnimation(this);
        scroll_->setEasingCurve(Motion::easeOutCubic());
        connect(scroll_, &QVariantAnimation::valueChanged, this,
                [bar](const QVariant& v) { bar->setValue(v.toInt()); });
    }
    scroll_->stop();
    scroll_->setDuration(InputMetrics::scrollIntoViewMs);
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(target);
    scroll_->start();
}

void AppDropdown::setFiltering(bool on) {
    if (on == filtering_) return;
    filtering_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool AppDropdown::eventFilter(QObject* watched, QEvent* event) {
    if (!filtering_ || !open_ || !options_.inlineMode) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        collapse();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* me = static_cast<QMouseEvent*>(event);
        const QPoint local = mapFromGlobal(me->globalPosition().toPoint());
        // The press still reaches its target.
        if (!rect().contains(local)) QTimer::singleShot(0, this, [this] { collapse(); });
    }
    return false;
}

void AppDropdown::paintEvent(QPaintEvent*) {
    if (!options_.inlineMode) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = expansion();
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool dark = ThemeService::instance().isDark();
    const QPainterPath path = roundedRectPath(box, CornerRadii::all(options_.cornerRadius));
    p.fillPath(path, lerpColor(closedFill().forMode(dark), Palette::surface.forMode(dark), t));
    p.setPen(QPen(Palette::border(), 1));
    p.drawPath(path);
}

}  // namespace qw
