/*
 * Couples a text field with a row of suggestion chips below it. Typed text goes to the host's
 * callback first and then to its suggest function, whose shortened result replaces the chips. A
 * tapped chip goes through pick(), which writes the text back with the picking_ flag set so that
 * the field's change signal does not start a new search. Every route ends in showSuggestions(),
 * which keeps the list, the chips and the visibility of their box in step.
 */
#include "ui/inputs/suggestion_text_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ui/date_choices.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/input_metrics.h"

namespace qw {

SuggestionTextField::SuggestionTextField(SuggestionTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    FormTextFieldOptions fo;
    fo.label = options_.label;
    fo.hint = options_.hint;
    fo.prefixIcon = options_.icon;
    fo.validator = options_.validator;
    fo.capitalisation = options_.capitalisation;
    fo.onChanged = [this](const QString& t) { onTextChanged(t); };
    field_ = new FormTextField(fo, this);
    col->addWidget(field_);
    chipBox_ = new QWidget(this);
    chipLayout_ = new WrapLayout(InputMetrics::chipGap, chipBox_);
    chipBox_->setContentsMargins(0, InputMetrics::suggestionGap, 0, 0);
    col->addWidget(chipBox_);
    chipBox_->hide();
    // Presses on other widgets never reach this one, so the filter has to sit on the application.
    if (options_.clearOnOutsidePress) qApp->installEventFilter(this);
}

bool SuggestionTextField::eventFilter(QObject* watched, QEvent* event) {
    // The widget check comes before the cast because an application filter also sees events for
    // windows and other objects that are not widgets.
    if (event->type() == QEvent::MouseButtonPress && !suggestions_.isEmpty() && watched->isWidgetType()) {
        auto* target = static_cast<QWidget*>(watched);
        // A press this column ignored travels on to its ancestors: still inside when it is over it.
        const QPointF at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition());
        const bool inside =
            target == this || isAncestorOf(target) || (target->isAncestorOf(this) && QRectF(rect()).contains(at));
        if (!inside) showSuggestions({});
    }
    // The press is observed, not consumed: it still reaches the widget under the pointer.
    return QWidget::eventFilter(watched, event);
}

QString SuggestionTextField::text() const { return field_->text(); }

void SuggestionTextField::onTextChanged(const QString& text) {
    if (picking_) return;
    if (options_.onChanged) options_.onChanged(text);
    // Suggestions are looked up for the trimmed text, while the host was given the text as typed.
    // Typing "berlin " with "Berlin" as the single match therefore shows no chip.
    const QString t = text.trimmed();
    QStringList list;
    if (!t.isEmpty() && options_.suggest) list = options_.suggest(t).mid(0, maxSuggestions);
    // The one suggestion left is what was typed already.
    if (list.size() == 1 && list.first().compare(t, Qt::CaseInsensitive) == 0) list.clear();
    showSuggestions(list);
}

void SuggestionTextField::showSuggestions(QStringList list) {
    suggestions_ = std::move(list);
    for (OptionChip* chip : chips_) {
        chipLayout_->removeWidget(chip);
        // Deferred because pick() runs inside the tapped chip's callback, and the suggestion it
        // refers to is held by that chip until onPicked has been called.
        chip->deleteLater();
    }
    chips_.clear();
    for (const QString& s : suggestions_) {
        auto* chip = new OptionChip(
            s, false, [this, s] { pick(s); }, chipBox_);
        chipLayout_->addWidget(chip);
        chips_ << chip;
    }
    chipBox_->setVisible(!suggestions_.isEmpty());
    updateGeometry();
}

void SuggestionTextField::pick(const QString& suggestion) {
    // The flag suppresses onTextChanged() during setText(), so onChanged is called by hand below
    // and the host hears of the pick once. onPicked comes last, when the chips are cleared and the
    // focus is gone.
    picking_ = true;
    field_->setText(suggestion);
    picking_ = false;
    if (options_.onChanged) options_.onChanged(suggestion);
    showSuggestions({});
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    if (options_.onPicked) options_.onPicked(suggestion);
}

void SuggestionTextField::suggestFor(const QString& text) {
    QStringList list;
    // Unlike typing, this asks for suggestions even when the text is empty.
    if (options_.suggest) list = options_.suggest(text.trimmed()).mid(0, maxSuggestions);
    showSuggestions(list);
}

}  // namespace qw
