/*
 * Couples a text field to a clear button that comes and goes with the field's text. The input's
 * textChanged signal drives follow(), which flips showing_ and animates towards the new state. The
 * animated values pass through setPresence(), which also sets the button's size, and paintEvent()
 * turns them into scale, turn and opacity. A tap or key ends in clear(), which empties the input
 * and so comes back through the same signal to hide the button. SearchInput creates the button
 * first, hands it to the field as suffix, then binds it to the field's input.
 */
#include "ui/lists/search_input.h"

#include <QEvent>

#include "ui/app_icons.h"
#include "ui/form_text_field.h"
#include "ui/haptics.h"
#include "ui/motion.h"
#include "ui/style/list_metrics.h"
#include "ui/style/palette.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

using namespace ListMetrics;

SearchClearButton::SearchClearButton(std::function<void()> onClear, QWidget* parent)
    : QWidget(parent), onClear_(std::move(onClear)), anim_(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QLineEdit::tr("Clear text"));
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPresence(v.toDouble()); });
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
    setFixedSize(0, 0);
}

// Follows one input at a time: the previous one is disconnected first, and the current text is
// applied at once, so a field that is already filled shows the button without waiting for an edit.
void SearchClearButton::bind(QLineEdit* input) {
    if (input_) disconnect(input_, nullptr, this, nullptr);
    input_ = input;
    connect(input, &QLineEdit::textChanged, this, &SearchClearButton::follow);
    follow(input->text());
}

double SearchClearButton::iconScale() const { return clearStartScale + (1 - clearStartScale) * presence_; }

double SearchClearButton::iconTurns() const { return clearStartTurn * (1 - presence_); }

// Acts on the change between empty and filled: typing "ab" starts one run at "a", and "b" returns
// early, so the run goes on undisturbed.
void SearchClearButton::follow(const QString& text) {
    const bool want = !text.isEmpty();
    if (want == showing_) return;
    showing_ = want;
    anim_->stop();
    if (Motion::reduced()) {
        setPresence(want ? 1 : 0);
        return;
    }
    // A run cut short continues from where it stood: text removed at presence 0.4 shrinks from
    // 0.4, not from 1.
    const double from = presence_;
    {
        // Changing the ends of a stopped animation re-emits its value; only the run counts.
        const QSignalBlocker quiet(anim_);
        anim_->setStartValue(from);
        anim_->setEndValue(want ? 1.0 : 0.0);
        anim_->setDuration(want ? clearInMs : clearOutMs);
        anim_->setEasingCurve(want ? Motion::cubic(0.175, 0.885, 0.32, 1.275)
                                   : Motion::cubic(0.55, 0.055, 0.675, 0.19));
    }
    setPresence(from);  // an appearing button takes its room before the first frame
    anim_->start();
}

// Expects showing_ to be set already: at value 0 it decides between full room for a button about
// to appear and none for one that is gone.
void SearchClearButton::setPresence(double v) {
    presence_ = v;
    // The icon keeps its room while it shrinks away; once gone it takes none.
    const int side = (showing_ || presence_ > 0) ? clearArea : 0;
    if (width() != side) {
        setFixedSize(side, side);
        updateGeometry();
    }
    update();
}

QSize SearchClearButton::sizeHint() const {
    const int side = (showing_ || presence_ > 0) ? clearArea : 0;
    return {side, side};
}

void SearchClearButton::clear() {
    if (!input_) return;
    Haptics::play(Haptics::Kind::click);
    // Emits textChanged for a filled input, so follow() has started hiding the button before
    // onClear_ runs.
    input_->clear();
    input_->setCursorPosition(0);
    if (onClear_) onClear_();
}

void SearchClearButton::paintEvent(QPaintEvent*) {
    if (presence_ <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(QRectF(rect()).center());
    // With a start turn of 0.25 the icon begins at -90 degrees, is at -45 at presence 0.5 and
    // upright at 1.
    p.rotate(-360.0 * iconTurns());
    p.scale(iconScale(), iconScale());
    // The overshoot takes presence_ above 1; scale and turn follow it, while opacity has to stop
    // at 1.
    p.setOpacity(std::clamp(presence_, 0.0, 1.0));
    const QRectF box(-clearIcon / 2.0, -clearIcon / 2.0, clearIcon, clearIcon);
    AppIcons::paint(p, box, QStringLiteral("close"), Palette::textSecondary());
}

void SearchClearButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !showing_) return;
    const QPointF c = QRectF(rect()).center();
    const QPointF d = e->position() - c;
    if (std::abs(d.x()) <= clearArea / 2.0 && std::abs(d.y()) <= clearArea / 2.0) clear();
}

void SearchClearButton::keyPressEvent(QKeyEvent* e) {
    if (showing_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        clear();
        return;
    }
    QWidget::keyPressEvent(e);
}

namespace {
// Reports the focus of the watched input.
class SearchFocusWatch : public QObject {
public:
    // As a child of the input, the watcher lives as long as the input and needs no other owner.
    // onFocus is called unchecked, so it must hold a function.
    SearchFocusWatch(QObject* input, std::function<void(bool)> onFocus) : QObject(input), onFocus_(std::move(onFocus)) {
        input->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) onFocus_(true);
        if (event->type() == QEvent::FocusOut) onFocus_(false);
        return false;
    }

private:
    std::function<void(bool)> onFocus_;
};
}  // namespace

void SearchInput::onFocusChange(std::function<void(bool focused)> onFocus) {
    new SearchFocusWatch(input(), std::move(onFocus));
}

SearchInput::SearchInput(Options options, QWidget* parent) : QWidget(parent) {
    FormTextFieldOptions o;
    o.hint = options.hint.isEmpty() ? uiText(QStringLiteral("common.search")) : options.hint;
    o.prefixIcon = QStringLiteral("search");
    o.onChanged = options.onChanged;
    o.onSubmitted = options.onSubmitted;
    o.onTap = options.onTapExtra;
    o.highlighted = options.highlighted;
    o.showErrorLine = false;
    // The field takes the button as its suffix; the button follows the field's input.
    clear_ = new SearchClearButton(options.onClear);
    o.suffix = clear_;
    field_ = new FormTextField(o, this);
    clear_->bind(field_->input());
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(field_);
}

QString SearchInput::text() const { return field_->text(); }

void SearchInput::setText(const QString& text) { field_->setText(text); }

QString SearchInput::hint() const { return field_->options().hint; }

QLineEdit* SearchInput::input() const { return field_->input(); }

}  // namespace qw
