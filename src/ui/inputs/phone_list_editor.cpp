/*
 * Edits a main phone field plus a growing list of extra numbers, with animated rows and an add
 * button that explains a refusal. Each extra row is an entry owned by the editor; its widgets nest
 * as reveal row, shake wrapper, number field. Field, button and animation callbacks carry the
 * entry's id and look it up again, since the entry can be gone by then. Removal has two stages:
 * the entry is marked removed and stops counting at once, then its row animates out and is
 * disposed of. Edits report the collected extra numbers through onChanged.
 */
#include "ui/inputs/phone_list_editor.h"

#include "ui/haptics.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtMath>
#include <algorithm>

#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/phone_text.h"
#include "ui/motion.h"
#include "ui/style/component_styles.h"
#include "ui/style/input_metrics.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/ui_text.h"

namespace qw {

namespace {

// The second control point lies above 1, so the value runs past its target before settling back.
QEasingCurve overshoot() { return Motion::cubic(0.175, 0.885, 0.32, 1.275); }

// A row that grows from nothing to its child's height (plus the gap above it), fading in and
// sliding down from a little above its place.
class RevealRow : public QWidget {
public:
    // The child takes over the opacity effect. The row has no layout of its own, so place() does
    // all the positioning.
    RevealRow(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
        child_->setParent(this);
        opacity_ = new QGraphicsOpacityEffect(child_);
        child_->setGraphicsEffect(opacity_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    void setValue(double v) {
        value_ = v;
        // At full value the effect is switched off, so a resting row paints directly instead of
        // through an offscreen image.
        opacity_->setEnabled(v < 1);
        opacity_->setOpacity(v);
        place();
    }
    QSize sizeHint() const override {
        const int natural = InputMetrics::phoneRowGap + child_->sizeHint().height();
        return {child_->sizeHint().width(), int(std::lround(natural * value_))};
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // The row's content grew or shrank (an error line came or went).
    bool event(QEvent* e) override {
        // Without a layout here, a child's size change arrives as this event. It travels from the
        // field through ShakeWrapper, whose updateGeometry() passes it up to this row.
        if (e->type() == QEvent::LayoutRequest) place();
        return QWidget::event(e);
    }

private:
    // The child keeps its full height while the row clips it. For a child 100 high at value 0.5
    // the slide is -9, and the row is half of gap plus 100. Setting an unchanged fixed height does
    // nothing, which ends the loop through resizeEvent.
    void place() {
        const int h = child_->sizeHint().height();
        const double slide = -0.18 * h * (1 - value_);
        child_->setGeometry(0, InputMetrics::phoneRowGap + int(std::lround(slide)), width(), h);
        setFixedHeight(sizeHint().height());
    }
    QWidget* child_;
    QGraphicsOpacityEffect* opacity_;
    double value_ = 1;
};

}  // namespace

// ---------------------------------------------------------------- shake

ShakeWrapper::ShakeWrapper(QWidget* child, QWidget* parent)
    : QWidget(parent), child_(child), anim_(new QVariantAnimation(this)) {
    child_->setParent(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(InputMetrics::shakeMs);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this] { place(); });
    // By the time finished is emitted the animation is no longer running, so offset() gives 0 and
    // the child rests exactly in place.
    connect(anim_, &QVariantAnimation::finished, this, [this] { place(); });
}

// Three full swings that die away linearly. The first peak, at t = 1/12, reaches 11/12 of the
// amplitude; both ends are exactly 0.
double ShakeWrapper::offsetAt(double t) {
    if (t <= 0 || t >= 1) return 0;
    return std::sin(M_PI * 6 * t) * InputMetrics::shakeAmplitude * (1 - t);
}

double ShakeWrapper::offset() const {
    return anim_->state() == QAbstractAnimation::Running ? offsetAt(anim_->currentValue().toDouble()) : 0.0;
}

void ShakeWrapper::shake() {
    // start() does nothing on a running animation, so stopping first lets a second refusal shake
    // from the beginning.
    anim_->stop();
    anim_->start();
}

QSize ShakeWrapper::sizeHint() const { return child_->sizeHint(); }

bool ShakeWrapper::event(QEvent* e) {
    if (e->type() == QEvent::LayoutRequest) {
        // Tells the parent that the size hint, which is the child's, may have changed.
        updateGeometry();
        place();
    }
    return QWidget::event(e);
}
QSize ShakeWrapper::minimumSizeHint() const { return child_->minimumSizeHint(); }
void ShakeWrapper::resizeEvent(QResizeEvent*) { place(); }
void ShakeWrapper::place() { child_->setGeometry(int(std::lround(offset())), 0, width(), height()); }

// ---------------------------------------------------------------- button

PhoneRowButton::PhoneRowButton(QString tooltip, QString icon, const ColorRole& color, std::function<void()> onPressed,
                               QWidget* parent)
    : PaintedControl(parent),
      icon_(std::move(icon)),
      color_(color),
      turn_(new QVariantAnimation(this)),
      fade_(new QVariantAnimation(this)) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setOnTap(std::move(onPressed));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    turn_->setDuration(InputMetrics::addTurnMs);
    turn_->setEasingCurve(overshoot());
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    fade_->setDuration(InputMetrics::phoneButtonColorMs);
    // Equal start and end values make currentValue() read 1 before the first fade; paintBox uses
    // it even when nothing runs.
    fade_->setStartValue(1.0);
    fade_->setEndValue(1.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeService::instance(), &ThemeService::changed, this, qOverload<>(&QWidget::update));
}

QSize PhoneRowButton::sizeHint() const { return {InputMetrics::phoneButtonWidth, ControlHeight::large}; }

// Changes the look only. The button still takes taps, which is how addRow gets to tell the user
// why no row can be added.
void PhoneRowButton::setLookEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Read before the stop and the new key values, so a fade reversed halfway goes on from the
    // shade on screen.
    const double from = fade_->currentValue().toDouble();
    fade_->stop();
    fade_->setStartValue(from);
    fade_->setEndValue(enabled ? 1.0 : 0.0);
    if (Motion::reduced()) {
        fade_->setStartValue(enabled ? 1.0 : 0.0);
        fade_->setCurrentTime(fade_->duration());
    } else {
        fade_->start();
    }
    update();
}

void PhoneRowButton::setTurns(double turns) {
    // While turning, start from the angle on screen; at rest turns_ holds it. This must come
    // before turns_ is overwritten below.
    const double from = turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toDouble() : turns_;
    turns_ = turns;
    turn_->stop();
    turn_->setStartValue(from);
    turn_->setEndValue(turns);
    if (Motion::reduced()) {
        turn_->setStartValue(turns);
        turn_->setCurrentTime(turn_->duration());
    } else {
        turn_->start();
    }
    update();
}

void PhoneRowButton::setScale(double scale) {
    scale_ = scale;
    update();
}

CornerRadii PhoneRowButton::boxRadius() const { return CornerRadii::all(InputMetrics::phoneRadius); }

void PhoneRowButton::paintBox(QPainter& p, const QRectF& box) {
    const double on = std::clamp(fade_->currentValue().toDouble(), 0.0, 1.0);
    p.save();
    p.translate(box.center());
    p.scale(scale_, scale_);
    p.translate(-box.center());
    // The colour role is called at every paint, so a theme change needs no more than the update()
    // connected in the constructor.
    const QColor c = color_();
    QColor fill = c, border = c;
    // The muted look keeps a faint tint: fill alpha goes from 0.05 to 0.12 and border alpha from
    // 0.12 to 0.30, so halfway they are 0.085 and 0.21.
    fill.setAlphaF(0.05 + (0.12 - 0.05) * on);
    border.setAlphaF(0.12 + (0.30 - 0.12) * on);
    // Half a pixel of inset keeps the one-pixel border inside the box.
    const QPainterPath path = roundedRectPath(box.adjusted(0.5, 0.5, -0.5, -0.5), boxRadius());
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    const QColor off = Palette::textMuted();
    const QColor icon = lerpColor(off, c, on);
    const double turns = turn_->state() == QAbstractAnimation::Running ? turn_->currentValue().toDouble() : turns_;
    const QRectF iconRect(box.center().x() - IconSize::xl / 2.0, box.center().y() - IconSize::xl / 2.0, IconSize::xl,
                          IconSize::xl);
    // Rotation starts after the box is drawn, so the icon alone turns, while the scale above
    // applies to both.
    p.translate(iconRect.center());
    p.rotate(360 * turns);
    p.translate(-iconRect.center());
    AppIcons::paint(p, iconRect, icon_, icon);
    p.restore();
}

// ---------------------------------------------------------------- editor

PhoneListEditor::PhoneListEditor(PhoneListEditorOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // Has to exist before mainFieldBuilder runs, because the builder receives it to place in the
    // main field. Without a builder the button itself stands as the main row.
    addButton_ = new PhoneRowButton(uiText(QStringLiteral("clients.add_phone")), QStringLiteral("add"),
                                    Palette::primary, [this] { addRow(); });
    QWidget* main = options_.mainFieldBuilder ? options_.mainFieldBuilder(addButton_) : addButton_;
    mainShaker_ = new ShakeWrapper(main, this);
    column_->addWidget(mainShaker_);

    if (QLineEdit* input = options_.mainPhoneInput ? options_.mainPhoneInput() : nullptr) {
        mainEmpty_ = hasNoDigits(input->text());
        connect(input, &QLineEdit::textChanged, this, [this](const QString& t) {
            const bool empty = hasNoDigits(t);
            // The add button depends on whether the main number is blank, not on its digits, so
            // only a flip matters.
            if (empty == mainEmpty_) return;
            mainEmpty_ = empty;
            refreshAddButton();
        });
    }
    for (const ExtraPhone& p : options_.initialPhones) makeEntry(p.phone, p.countryCode, false);
    refreshAddButton();
}

PhoneListEditor::~PhoneListEditor() {
    // The animations belong to the rows, which the base class deletes after entries_ is gone.
    // Stopping them here happens while their entries still exist.
    for (auto& e : entries_)
        if (e->anim) e->anim->stop();
}

// Gives null once a row has been disposed of. Ids come from a counter that only goes up, so a late
// callback cannot reach a newer row.
PhoneListEditor::PhoneEntry* PhoneListEditor::entry(int id) const {
    for (const auto& e : entries_)
        if (e->id == id) return e.get();
    return nullptr;
}

PhoneListEditor::PhoneEntry* PhoneListEditor::makeEntry(const QString& phone, const QString& countryCode,
                                                        bool animate) {
    auto owned = std::make_unique<PhoneEntry>();
    // The entry lives on the heap, so this pointer stays good when ownership moves into entries_
    // and when the list grows.
    PhoneEntry* e = owned.get();
    e->id = ++counter_;
    e->phone = phone;
    e->countryCode = countryCode;
    const int id = e->id;

    e->removeButton = new PhoneRowButton(uiText(QStringLiteral("clients.remove_phone")), QStringLiteral("remove"),
                                         Palette::danger, [this, id] { removeRow(id); });
    PhoneNumberFieldOptions fo;
    if (!phone.isEmpty()) fo.initialPhone = phone;
    if (!countryCode.isEmpty()) fo.initialCountryCode = countryCode;
    fo.showErrorText = true;
    fo.isRequired = false;
    fo.leading = e->removeButton;
    fo.onChanged = [this, id](const QString& text) {
        // The lookup also fails while the field is still being built, as the entry joins entries_
        // only later; such a call is ignored.
        PhoneEntry* en = entry(id);
        if (!en) return;
        const bool wasEmpty = hasNoDigits(en->phone);
        en->phone = text;
        notifyChanged();
        if (wasEmpty != hasNoDigits(text)) refreshAddButton();
    };
    fo.onCountryChanged = [this, id](const QString& iso) {
        if (PhoneEntry* en = entry(id)) {
            en->countryCode = iso;
            notifyChanged();
        }
    };
    fo.validator = [this, id](const QString&) -> std::optional<QString> {
        const PhoneEntry* en = entry(id);
        // A blank row is never a duplicate, and a row on its way out no longer complains.
        if (en && !en->removed && !hasNoDigits(en->phone) && isDuplicatePhone(*en))
            return uiText(QStringLiteral("clients.phone_duplicate"));
        return std::nullopt;
    };
    e->field = new PhoneNumberField(fo);
    e->shaker = new ShakeWrapper(e->field);
    e->row = new RevealRow(e->shaker, this);
    column_->addWidget(e->row);

    e->anim = new QVariantAnimation(e->row);
    e->anim->setStartValue(0.0);
    e->anim->setEndValue(1.0);
    e->anim->setDuration(InputMetrics::phoneRowInMs);
    connect(e->anim, &QVariantAnimation::valueChanged, this, [this, id] {
        if (PhoneEntry* en = entry(id)) applyRowAnimation(en);
    });
    // Must come before the animation starts, because the valueChanged handler finds the entry
    // through entries_.
    entries_.push_back(std::move(owned));
    if (animate && !Motion::reduced()) {
        e->anim->start();
    } else {
        // Jumps to the end value; left at 0, the row would have no height.
        e->anim->setCurrentTime(e->anim->duration());
    }
    // Applies the first frame directly, since valueChanged fires only when the value differs from
    // the one already held.
    applyRowAnimation(e);
    return e;
}

void PhoneListEditor::applyRowAnimation(PhoneEntry* e) {
    const double raw = e->anim->currentValue().toDouble();
    const bool forward = e->anim->direction() == QAbstractAnimation::Forward;
    static const QEasingCurve easeInCubic = Motion::cubic(0.55, 0.055, 0.675, 0.19);
    const double v = (forward ? Motion::easeOutCubic() : easeInCubic).valueForProgress(raw);
    // Valid because makeEntry puts nothing but a RevealRow in this field.
    static_cast<RevealRow*>(e->row)->setValue(v);
    const double late = std::clamp((raw - 0.25) / 0.75, 0.0, 1.0);
    const double s = forward ? overshoot().valueForProgress(late) : Motion::easeIn().valueForProgress(late);
    e->removeButton->setScale(0.55 + 0.45 * s);
}

QList<ExtraPhone> PhoneListEditor::collectPhones() const {
    QList<ExtraPhone> out;
    for (const auto& e : entries_)
        if (!e->removed && !hasNoDigits(e->phone)) out << ExtraPhone{e->phone.trimmed(), e->countryCode};
    return out;
}

void PhoneListEditor::notifyChanged() {
    if (options_.onChanged) options_.onChanged(collectPhones());
}

// The main number counts as one and blank extra rows count too, so with maxPhones at 3 two live
// extras reach the limit. Rows animating out have already freed their slot.
bool PhoneListEditor::isAtLimit() const {
    const auto live = std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->removed; });
    return 1 + int(live) >= options_.maxPhones;
}

// Holds the same three conditions that addRow checks one by one; change both together or the
// button's look will disagree with what a tap does.
bool PhoneListEditor::canAdd() const {
    if (isAtLimit() || mainEmpty_) return false;
    return std::none_of(entries_.begin(), entries_.end(),
                        [](const auto& e) { return !e->removed && hasNoDigits(e->phone); });
}

void PhoneListEditor::refreshAddButton() { addButton_->setLookEnabled(canAdd()); }

// The checks run from limit to blank main number to first blank extra row, and the first that
// applies decides the feedback. onChanged is not called from here, since a blank row is not part
// of collectPhones().
void PhoneListEditor::addRow() {
    if (isAtLimit()) {
        showToast(this, translateArgs(QStringLiteral("clients.phone_limit"), {QString::number(options_.maxPhones)}),
                  ToastType::info);
        return;
    }
    if (mainEmpty_) {
        shakeAndFocus(mainShaker_, options_.mainPhoneInput ? options_.mainPhoneInput() : nullptr);
        return;
    }
    for (const auto& e : entries_) {
        if (!e->removed && hasNoDigits(e->phone)) {
            shakeAndFocus(e->shaker, e->field->input());
            return;
        }
    }
    Haptics::play(Haptics::Kind::light);
    const QString code = options_.mainCountryCode ? options_.mainCountryCode() : QString();
    PhoneEntry* e = makeEntry(QString(), code, true);
    // The total keeps growing, so the icon always turns onward: the third added row takes it from
    // 180 to 270 degrees.
    addTurns_ += 0.25;
    addButton_->setTurns(addTurns_);
    refreshAddButton();
    const int id = e->id;
    QPointer<PhoneListEditor> self(this);
    // Focus waits for the event loop, from which the layout shows a newly added row. The entry is
    // looked up again because it may have been removed meanwhile.
    QTimer::singleShot(0, this, [self, id] {
        if (!self) return;
        PhoneEntry* en = self->entry(id);
        if (en && !en->removed) en->field->input()->setFocus(Qt::OtherFocusReason);
    });
}

void PhoneListEditor::shakeAndFocus(ShakeWrapper* shaker, QWidget* focus) {
    // Felt even when the shake is not shown.
    Haptics::play(Haptics::Kind::medium);
    if (!Motion::reduced() && shaker) shaker->shake();
    if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void PhoneListEditor::removeRow(int entryId) {
    PhoneEntry* e = entry(entryId);
    // A second tap while the row is leaving ends here, so its removal is not started twice.
    if (!e || e->removed) return;
    Haptics::play(Haptics::Kind::light);
    if (e->field->input()->hasFocus()) e->field->input()->clearFocus();
    // Set before the two calls below, so the reported list and the add button already leave this
    // row out.
    e->removed = true;
    notifyChanged();
    refreshAddButton();
    if (Motion::reduced()) {
        disposeControllers(entryId);
        return;
    }
    e->anim->stop();
    e->anim->setDirection(QAbstractAnimation::Backward);
    e->anim->setDuration(InputMetrics::phoneRowOutMs);
    // The exit reuses the entrance animation backwards: raw progress starts at 1 on the new
    // duration and runs to 0, whatever point the entrance had reached.
    e->anim->setCurrentTime(InputMetrics::phoneRowOutMs);
    QPointer<PhoneListEditor> self(this);
    connect(e->anim, &QVariantAnimation::finished, this, [self, entryId] {
        if (self) self->disposeControllers(entryId);
    });
    e->anim->start();
}

void PhoneListEditor::disposeControllers(int entryId) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [entryId](const auto& e) { return e->id == entryId; });
    if (it == entries_.end()) return;
    // Copied out first, because erasing the entry destroys the struct that holds the pointer.
    QWidget* row = (*it)->row;
    (*it)->anim->stop();
    entries_.erase(it);
    column_->removeWidget(row);
    row->hide();
    // Deletion is deferred because this can run inside the row's own remove button or inside the
    // finished signal of an animation the row owns. Hiding it makes it vanish at once.
    row->deleteLater();
}

// Compares canonical forms, each made with its own country code, against the main number and every
// other live row. An empty canonical form matches nothing, so two unreadable numbers do not count
// as equal.
bool PhoneListEditor::isDuplicatePhone(const PhoneEntry& e) const {
    const QString own = canonicalPhone(e.phone, e.countryCode);
    const auto same = [&own](const QString& phone, const QString& code) {
        if (hasNoDigits(phone)) return false;
        const QString id = canonicalPhone(phone, code);
        return !id.isEmpty() && id == own;
    };
    if (options_.mainPhone &&
        same(options_.mainPhone(), options_.mainCountryCode ? options_.mainCountryCode() : QString()))
        return true;
    for (const auto& other : entries_)
        if (other.get() != &e && !other->removed && same(other->phone, other->countryCode)) return true;
    return false;
}

}  // namespace qw
