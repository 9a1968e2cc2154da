/*
 * Builds the tappable owner row and the create and all-fields buttons of the quick sheet. The form
 * hands the row its text and check result through display(), which keeps the error flag that
 * paintBox() later reads for the border. The buttons listen to the sheet controller's changed
 * signal, so the start and end of a save reach them without the page being built again.
 */
#include "features/forms/quick_record_sheet.h"

#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qw {

ClientPickerField::ClientPickerField(const QString& objectName, const QString& errorText, std::function<void()> onTap,
                                     QWidget* parent, const QString& icon)
    : PaintedControl(parent) {
    setObjectName(objectName);
    setAttribute(Qt::WA_Hover);
    setOnTap(std::move(onTap));
    auto* oh = new QHBoxLayout(this);
    oh->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    oh->setSpacing(Spacing::md);
    oh->addWidget(new IconView(icon, IconSize::lg, Palette::primary, this));
    auto* texts = new QVBoxLayout();
    text_ = new AppText({}, AppTextStyles::bodyMediumStrong(), 1, this);
    text_->setObjectName(objectName + QStringLiteral("Name"));  // the shown name is found by the row's name
    texts->addWidget(text_);
    error_ = new AppText(errorText, AppTextStyles::caption().withColor(Palette::danger()), 1, this);
    texts->addWidget(error_);
    oh->addLayout(texts, 1);
    oh->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, this));
}

// The constructor gives the name no text and leaves the error line unhidden, so the first call
// here settles both.
void ClientPickerField::display(const QString& text, bool error) {
    text_->setText(text);
    error_->setVisible(error);
    errorShown_ = error;
    // The border colour is picked in paintBox(), so the row itself has to repaint and not just its
    // labels.
    update();
}

CornerRadii ClientPickerField::boxRadius() const { return CornerRadii::all(Radius::card); }

void ClientPickerField::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(errorShown_ ? Palette::danger() : Palette::border(), 1));
    p.setBrush(underMouse() ? Palette::raised() : Palette::inputFill());
    // A 1 px pen is centred on its path, so the half-pixel inset keeps the whole stroke inside: a
    // box 100 wide is stroked from 0.5 to 99.5.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
}

namespace detail {

QWidget* quickSheetButton(const QString& label, const QString& icon, const QString& objectName, bool primary,
                          std::function<void()> onTap, QuickAddSheetController* saving) {
    auto* button = new AppButton(label, std::move(onTap), primary ? ButtonVariant::primary : ButtonVariant::ghost,
                                 ButtonSize::medium);
    button->setIcon(icon);
    button->setObjectName(objectName);
    if (saving) {
        // The button may outlive the controller; the guarded pointer then turns follow into a
        // no-op.
        const QPointer<QuickAddSheetController> c(saving);
        const auto follow = [button, c, primary] {
            if (!c) return;
            button->setEnabled(!c->saving());
            if (primary) button->setLoading(c->saving());
        };
        // With the button as context the connection ends when the button is destroyed, so its raw
        // pointer in the lambda never dangles.
        QObject::connect(saving, &QuickAddSheetController::changed, button, follow);
        // The button may be built while a save is already running, so it takes the current state
        // at once.
        follow();
    }
    return button;
}

}  // namespace detail

}  // namespace qw
