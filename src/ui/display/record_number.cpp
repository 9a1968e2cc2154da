/*
 * Turns a record kind and number into text such as #07 and shows it in a small painted badge with
 * an explanatory hint. The hint wrapper watches its child's events and opens one bubble for both
 * taps and hovering. The badge builds on that wrapper: its constructor sets the text, and each
 * subclass then calls setLook with its own colours, padding and font. Until setLook runs, the box
 * has no padding and uses the default font.
 */
#include "ui/display/record_number.h"

#include "ui/app_text_styles.h"
#include "ui/display/display_kit.h"
#include "ui/hint_bubble.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/display_palette.h"
#include "ui/style/metrics.h"
#include "ui/ui_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace qw {

namespace DM = DisplayMetrics;

namespace {
struct KindKeys {
    const char* hint;
    const char* prefix;  // null: always "#"
};
KindKeys keysOf(RecordKind kind) {
    switch (kind) {
    case RecordKind::client: return {QW_TR_KEY("common.record_hint_client"), nullptr};
    case RecordKind::vehicle: return {QW_TR_KEY("common.record_hint_vehicle"), "common.record_prefix_vehicle"};
    case RecordKind::property: return {QW_TR_KEY("common.record_hint_property"), "common.record_prefix_property"};
    case RecordKind::job: return {QW_TR_KEY("common.record_hint_job"), "common.record_prefix_job"};
    }
    // Reached only by a value outside the four enumerators, which is then treated like a client.
    return {QW_TR_KEY("common.record_hint_client"), nullptr};
}
const QString kHash = QStringLiteral("#");
}  // namespace

QString recordNumberPrefix(RecordKind kind) {
    return recordNumberPrefix(kind, [](const QString& key) { return uiText(key); });
}

// The lookup runs only for kinds that have a prefix key, so for a client it is never called and
// may even be empty.
QString recordNumberPrefix(RecordKind kind, const std::function<QString(const QString&)>& lookup) {
    const KindKeys keys = keysOf(kind);
    if (!keys.prefix) return kHash;
    const QString key = QString::fromLatin1(keys.prefix);
    const QString text = lookup(key).trimmed();
    // A missing translation comes back as its key.
    if (text.isEmpty() || text == key) return kHash;
    return text;
}

QString formatRecordNumber(RecordKind kind, qint64 number) {
    // Padding only ever adds zeros: 7 becomes 07, while 123 keeps its three digits. The prefix is
    // joined on without a space.
    return recordNumberPrefix(kind) + QString::number(number).rightJustified(2, u'0');
}

QString recordHint(RecordKind kind) { return uiText(QString::fromLatin1(keysOf(kind).hint)); }

RecordHintTooltip::RecordHintTooltip(RecordKind kind, QWidget* child, QWidget* parent)
    : QWidget(parent), kind_(kind), child_(child) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (child_) {
        // The layout is already installed on this wrapper, so adding the child also makes the
        // wrapper its parent and owner.
        row->addWidget(child_);
        child_->installEventFilter(this);
        child_->setAccessibleDescription(recordHint(kind));
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The bubble is created without a parent, so it is deleted here. If something else has destroyed
// it first, the QPointer is null and the delete does nothing.
RecordHintTooltip::~RecordHintTooltip() { delete hint_.data(); }

HintBubble* RecordHintTooltip::shownHint() const { return hint_ && hint_->isVisible() ? hint_.data() : nullptr; }

void RecordHintTooltip::showHint(bool byHover) {
    if (!hint_) hint_ = new HintBubble();
    // A tap keeps its full time even when the pointer then leaves.
    shownByHover_ = byHover && (shownByHover_ || !shownHint());
    hint_->showFor(child_, recordHint(kind_), DM::tooltipMs);
}

bool RecordHintTooltip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != child_) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        // A release outside the child, after dragging off it, is not a tap. The event still goes
        // on to the child, so its own click handling keeps working.
        if (e->button() == Qt::LeftButton && child_->rect().contains(e->position().toPoint())) showHint(false);
        break;
    }
    case QEvent::ToolTip:
        // Our own hint instead of the platform's tooltip, so hover and tap show the same.
        showHint(true);
        return true;
    case QEvent::Leave:
        // Only a hint opened by hovering ends when the pointer leaves; a tapped one runs out its
        // time.
        if (shownByHover_ && hint_) hint_->dismiss();
        break;
    case QEvent::Hide:
        if (hint_) hint_->dismiss();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// The painted box with the number. Its fields are set from outside, and whoever changes the text,
// font or padding must also call updateGeometry, since the size hint is computed from them.
class RecordNumberBadge::Box : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        followTheme(this);
    }
    QString text;
    RecordBadgeLook look{Palette::raised, std::nullopt, 0, 0, 0, 0, Palette::textPrimary};
    QFont font;

    QSize sizeHint() const override {
        QFontMetricsF fm(font);
        // Rounded up so that a fraction of a pixel never cuts the text: an advance of 30.2 with a
        // padH of 8 gives 46.2, hence 47.
        return QSize(int(std::ceil(fm.horizontalAdvance(text) + 2 * look.padH)),
                     int(std::ceil(fm.height() + 2 * look.padV)));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half the border's width, so that the stroke, centred on the path, stays inside the
        // widget.
        const double inset = look.border ? look.borderWidth / 2 : 0;
        const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        p.setBrush(look.fill.current());
        p.setPen(look.border ? QPen(look.border->current(), look.borderWidth) : QPen(Qt::NoPen));
        // Capped at half the height, so a large radius gives half-round ends: a box 20 high never
        // gets more than 10.
        const double radius = std::min(look.radius, r.height() / 2);
        p.drawRoundedRect(r, radius, radius);
        p.setFont(font);
        p.setPen(look.text.current());
        p.drawText(rect(), Qt::AlignCenter, text);
    }
};

RecordNumberBadge::RecordNumberBadge(RecordKind kind, std::optional<qint64> number, QWidget* parent)
    : RecordHintTooltip(kind, new Box(nullptr), parent), number_(number) {
    // The box is created in the base class call, before box_ can be set, so it is looked up
    // afterwards. It is the only direct child widget at this point; adding another one in the base
    // constructor would make this cast unsafe.
    box_ = static_cast<Box*>(findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    if (number_) box_->text = formatRecordNumber(kind, *number_);
    // Without a number there is no badge and no gap.
    if (!number_) setVisible(false);
}

QString RecordNumberBadge::text() const { return box_->text; }

void RecordNumberBadge::setLook(const RecordBadgeLook& look, const QFont& font) {
    box_->look = look;
    box_->font = font;
    // Padding and font both feed the size hint, and the size policy is fixed, so the layout has to
    // ask again before the repaint.
    box_->updateGeometry();
    box_->update();
}

JobNumberPill::JobNumberPill(std::optional<qint64> number, QWidget* parent)
    : RecordNumberBadge(RecordKind::job, number, parent) {
    const RecordBadgeLook look{tinted(Palette::textSecondary, 0.12),
                               std::nullopt,
                               0,
                               double(DM::pillRadius),
                               DM::badgePadH,
                               DM::badgePadV,
                               Palette::textSecondary};
    setLook(look, AppTextStyles::hint().withWeight(700).font());
}

PropertyNumberBadge::PropertyNumberBadge(std::optional<qint64> number, const ColorRole& accent, QWidget* parent)
    : RecordNumberBadge(RecordKind::property, number, parent) {
    const RecordBadgeLook look{tinted(accent, 0.10), std::nullopt,          0,     double(Radius::sm),
                               Spacing::md,          DM::propertyBadgePadV, accent};
    setLook(look, AppTextStyles::buttonLabelSmall().font());
}

VehicleNumberPlate::VehicleNumberPlate(std::optional<qint64> number, QWidget* parent)
    : RecordNumberBadge(RecordKind::vehicle, number, parent) {
    const RecordBadgeLook look{DisplayPalette::plateFill, Palette::border, DM::plateBorder,
                               double(DM::plateRadius),   DM::badgePadH,   DM::badgePadV,
                               Palette::textPrimary};
    setLook(look, plateFont());
}

QFont VehicleNumberPlate::plateFont() const {
    TextStyle style;
    style.size = DM::plateTextSize;
    style.weight = 700;
    style.letterSpacing = DM::plateLetterSpacing;
    return monospaceFont(style);
}

}  // namespace qw
