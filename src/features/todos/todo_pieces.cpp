/*
 * Builds the labelled value row of a task and the bar of record kinds it can link to. The row
 * chooses between a multi-line text and a one-line cut text once, when it is built, and applyLook
 * styles whichever it has, again after a theme change. The bar keeps no selection of its own: a
 * tap goes to the form's callback, then refresh asks the form which chips to mark.
 */
#include "features/todos/todo_pieces.h"

#include "core/async.h"
#include "core/enum_names.h"
#include "features/todos/linked_record.h"
#include "features/todos/todo_form_logic.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace TM = TodoMetrics;

namespace {

// One line of text in a style, cut with an ellipsis where it does not fit.
class ElidedLine : public QWidget {
public:
    ElidedLine(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        // Ignored lets the layout make the line narrower than its text, which is when the ellipsis
        // is needed.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setStyle(const TextStyle& style) {
        style_ = style;
        // Drawn with the widget's own font, so the widget reports the font it draws.
        setFont(style.font());
        // The size hint depends on the font, so the layout has to ask again; the repaint also
        // covers a change of colour alone.
        updateGeometry();
        update();
    }
    // Worked out from the current width, so the cut follows a resize without any stored state.
    QString shown() const { return QFontMetricsF(style_.font()).elidedText(text_, Qt::ElideRight, width()); }
    QSize sizeHint() const override {
        const QFontMetricsF fm(style_.font());
        // Rounded up so that no fraction is cut off: with a font height of 17.2 and a line height
        // of 20 the line is 20 high, with 21.3 and 20 it is 22.
        return QSize(int(std::ceil(fm.horizontalAdvance(text_))),
                     int(std::ceil(std::max(fm.height(), style_.lineHeightPx()))));
    }
    // No minimum width, so a long value cannot force the row wider than its place.
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(style_.colorOr(Palette::textPrimary()));
        // visualAlignment turns left into right in a right-to-left layout.
        p.drawText(rect(), int(Qt::AlignVCenter) | int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)),
                   shown());
    }

private:
    QString text_;
    TextStyle style_ = AppTextStyles::bodyMediumStrong();
};

}  // namespace

// ---------------------------------------------------------------- TodoDetailRow

TodoDetailRow::TodoDetailRow(const QString& label, const QString& value, const QString& icon, bool multiLine,
                             bool warning, QWidget* parent)
    : QWidget(parent), multiLine_(multiLine), warning_(warning) {
    setObjectName(QStringLiteral("todoDetailRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(TM::detailRowGap);
    // A warning row ignores the icon it was given. The colours are passed as functions, not as
    // values, since applyLook restyles just the two texts.
    icon_ = new IconView(warning ? QStringLiteral("warning") : icon, TM::detailRowIcon,
                         warning ? Palette::danger : Palette::textSecondary, this);
    icon_->setBox(TM::detailRowTile, warning ? tinted(Palette::danger, TM::detailRowWarningTint) : Palette::background,
                  TM::detailRowTileRadius);
    row->addWidget(icon_, 0, multiLine ? Qt::AlignTop : Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(TM::lineGap);
    label_ = new AppText(label, AppTextStyles::hint(), 0, this);
    if (multiLine)
        value_ = new AppText(value, AppTextStyles::bodyMediumStrong(), 0, this);
    else
        value_ = new ElidedLine(value, this);
    texts->addWidget(label_);
    texts->addWidget(value_);
    row->addLayout(texts, 1);
    followTheme(this, [this] { applyLook(); });
    // The warning colour and weight are set in applyLook alone, so it has to run once before the
    // row is shown.
    applyLook();
}

void TodoDetailRow::applyLook() {
    label_->setStyle(AppTextStyles::hint().withColor(Palette::textSecondary()));
    const TextStyle base = AppTextStyles::bodyMediumStrong();
    const TextStyle style =
        warning_ ? base.withColor(Palette::danger()).withWeight(600) : base.withColor(Palette::textPrimary());
    // ElidedLine has no Q_OBJECT and cannot be found by qobject_cast. The static cast holds
    // because the constructor puts one of these two types in value_.
    if (auto* text = qobject_cast<AppText*>(value_))
        text->setStyle(style);
    else
        static_cast<ElidedLine*>(value_)->setStyle(style);
}

// ---------------------------------------------------------------- TodoLinkTypeBar

QList<TodoLinkType> todoLinkableKinds(const QSet<TodoLinkType>& enabled) {
    QList<TodoLinkType> kinds;
    // Walks the fixed list and not the set, as a QSet has no order to rely on.
    for (TodoLinkType kind : linkableTodoKinds())
        if (enabled.contains(kind)) kinds << kind;
    return kinds;
}

TodoLinkTypeBar::TodoLinkTypeBar(QList<TodoLinkType> kinds, std::function<void(TodoLinkType)> onPick,
                                 std::function<bool(TodoLinkType)> isActive, QWidget* parent)
    : QWidget(parent), kinds_(std::move(kinds)), onPick_(std::move(onPick)), isActive_(std::move(isActive)) {
    setObjectName(QStringLiteral("todoLinkTypeBar"));
    auto* wrap = new WrapLayout(Spacing::sm, this);
    // Adds one chip for each kind in the same order, because refresh pairs chips_ and kinds_ by
    // index.
    for (TodoLinkType kind : kinds_) {
        auto* chip = new OptionChip(linkTypeMenuLabel(kind), false, [this, kind] {
            if (onPick_) onPick_(kind);
            // Asked after the callback, so the marks show what the form made of the tap, even if
            // it refused it.
            refresh();
        });
        chip->setObjectName(QStringLiteral("todoLinkKind_") + memberName(kind));
        wrap->addWidget(chip);
        chips_ << chip;
    }
    refresh();
}

void TodoLinkTypeBar::refresh() {
    // Without an isActive function no chip is marked.
    for (qsizetype i = 0; i < kinds_.size(); ++i) chips_[i]->setSelected(isActive_ && isActive_(kinds_[i]));
}

}  // namespace qw
