/*
 * Builds a labelled form input from a set of options: a painted box around a one-line or
 * multi-line editor, with an optional prefix and suffix, and a line below for help or an error.
 * The editor stays transparent, while the box and bottom line read the field's state as they
 * paint. Text changes pass through the filters to one handler that validates and then tells the
 * listeners; focus, theme, error and enabled changes all end in refresh(), which restyles the
 * parts and steers the animations. Validation answers its caller at once but shows its outcome on
 * a later turn of the event loop.
 */
#include "ui/form_text_field.h"

#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/motion.h"
#include "ui/paint_util.h"
#include "ui/style/component_styles.h"
#include "ui/style/metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_service.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace qw {

namespace {
const FieldStyle& fieldStyle() { return defaultFieldStyle(); }
}  // namespace

// The order of the tests is the precedence: disabled hides an error, and an error keeps its colour
// under focus, which then only thickens it. Dark or light mode picks the colour and has no effect
// on the width.
FieldBorder formFieldBorder(bool enabled, bool focused, bool highlighted, bool error, bool dark) {
    const QColor idle = fieldStyle().border.forMode(dark);
    if (!enabled) return {1, withAlpha(idle, 0.5)};
    if (error) return {focused ? 2.0 : 1.0, fieldStyle().error.forMode(dark)};
    if (focused || highlighted) return {2, fieldStyle().focus.forMode(dark)};
    return {1, idle};
}

// As with the border, an error outranks focus; there is no separate look for a disabled field.
QColor formFieldLabelColor(bool error, bool focusedOrHighlighted, bool dark) {
    if (error) return fieldStyle().error.forMode(dark);
    if (focusedOrHighlighted) return fieldStyle().focus.forMode(dark);
    return fieldStyle().label.forMode(dark);
}

// With a prefix the left gap comes from the icon's slot or from a spacer in front of the prefix
// text, so horizontal padding here would count it twice. The constructor keeps a minimum at the
// right itself.
QMargins formFieldContentPadding(bool hasPrefix, int maxLines) {
    const int h = hasPrefix ? 0 : Spacing::lg;
    const int v = maxLines < 2 ? Spacing::mdPlus : Spacing::lg;
    return QMargins(h, v, h, v);
}

// Hiding the characters wins over any number of lines, since the masking is done by the one-line
// input's echo mode.
bool formFieldIsMultiLine(const FormTextFieldOptions& o) {
    return !o.obscure && (o.maxLines > 1 || o.keyboard == FieldKeyboard::multiline);
}

// Only raises letters; capitals the user typed elsewhere stay. Mode `characters` can change the
// length, as "ß" becomes "SS", while the other modes replace character by character and keep it.
QString applyCapitalisation(const QString& text, FieldCapitalisation mode) {
    switch (mode) {
    case FieldCapitalisation::none: return text;
    case FieldCapitalisation::characters: return text.toUpper();
    case FieldCapitalisation::words: {
        QString out = text;
        // A word starts only at the beginning or after white space: "anna-marie o'neil" becomes
        // "Anna-marie O'neil".
        for (int i = 0; i < out.size(); ++i)
            if (out[i].isLetter() && (i == 0 || out[i - 1].isSpace())) out[i] = out[i].toUpper();
        return out;
    }
    case FieldCapitalisation::sentences: {
        QString out = text;
        // `start` means a sentence may begin here. Spaces leave it as it is and other characters,
        // such as digits, clear it, so "3 cats. dogs" becomes "3 cats. Dogs". A stop inside an
        // abbreviation counts too: "e.g. this" becomes "E.G. This".
        bool start = true;
        for (int i = 0; i < out.size(); ++i) {
            if (start && out[i].isLetter()) {
                out[i] = out[i].toUpper();
                start = false;
            } else if (out[i] == '.' || out[i] == '!' || out[i] == '?') {
                start = true;
            } else if (!out[i].isSpace()) {
                start = false;
            }
        }
        return out;
    }
    }
    return text;
}

// The box: fill, border and glow; holds the prefix, the input and the suffix.
class FieldBoxPainter : public QWidget {
public:
    explicit FieldBoxPainter(FormTextField* field, QWidget* parent) : QWidget(parent), field_(field) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ThemeService::instance().isDark();
        const bool enabled = field_->options_.enabled;
        const double radius = field_->options_.outlineRadius.value_or(fieldStyle().radius);
        // The visible box is smaller than the widget, which leaves the margin that the glow is
        // painted into. The constructor adds the same insets to the row's margins, so the two must
        // change together.
        const QRectF box = QRectF(rect()).adjusted(Layout::fieldSideInset, Layout::fieldGlowTop,
                                                   -Layout::fieldSideInset, -Layout::fieldGlowBottom);
        // The glow goes down before the fill, which then covers the part of it inside the box.
        if (field_->glowing())
            paintBoxShadow(p, box, radius,
                           {withAlpha((field_->failed_ ? fieldStyle().error : fieldStyle().focus).forMode(dark),
                                      fieldStyle().glowAlpha),
                            QPointF(0, fieldStyle().glowOffsetY), fieldStyle().glowBlur, 0});
        const QColor fill = (enabled ? fieldStyle().fill : fieldStyle().disabledFill).forMode(dark);
        const FieldBorder b = field_->border();
        p.setBrush(fill);
        p.setPen(QPen(b.color, b.width));
        // A pen is centred on its path, so the path moves in by half the width. The outer edge
        // then stays put while the border grows from 1 to 2, and only the inner edge moves.
        p.drawRoundedRect(box.adjusted(b.width / 2, b.width / 2, -b.width / 2, -b.width / 2), radius, radius);
    }

private:
    FormTextField* field_;
};

namespace {
// The prefix icon, coloured by focus.
class PrefixIcon : public QWidget {
public:
    // Dense: only as big as the icon and its gap to the text, so the box's padding sets its height.
    PrefixIcon(QString icon, std::function<QColor()> color, bool dense, QWidget* parent)
        : QWidget(parent), icon_(std::move(icon)), color_(std::move(color)), dense_(dense) {
        const int side = fieldStyle().prefixIcon;
        if (dense_)
            setFixedSize(side + Spacing::sm, side);
        else
            setFixedSize(Layout::iconTapTarget, Layout::iconTapTarget);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred in the slot, shifted right by 2; at the slot's start when dense.
        const int icon = fieldStyle().prefixIcon;
        // The slot's width and the icon are whole numbers here, so the division drops any half
        // pixel and the icon starts on a whole one.
        const double x = dense_ ? 0 : (width() - icon) / 2 + 2;
        AppIcons::paint(p, QRectF(x, (height() - icon) / 2.0, icon, icon), icon_, color_());
    }

private:
    QString icon_;
    // Asked at every paint, so a plain update() is enough to show a new focus state or theme.
    std::function<QColor()> color_;
    bool dense_;
};

// Helper line and error line, cross-faded.
class BottomLine : public QWidget {
public:
    BottomLine(FormTextField* field, QWidget* parent) : QWidget(parent), field_(field) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // One height serves both the helper and the error, so changing between them does not move the
    // form. The 4 extra pixels are the gap that paintEvent() leaves at the top.
    QSize sizeHint() const override {
        QFontMetricsF fm(AppTextStyles::caption().font());
        return QSize(100, int(std::ceil(std::max(14.0, AppTextStyles::caption().lineHeightPx()))) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool dark = ThemeService::instance().isDark();
        // The two texts share the place with opposite opacities: at 0.3 the helper is drawn at 0.7
        // and the error at 0.3.
        const double t = field_->errorFade();
        const TextStyle cap = AppTextStyles::caption();
        p.setFont(cap.font());
        const QRectF line(4, 4, width() - 8, height() - 4);
        if (t < 1 && !field_->options().helperText.isEmpty()) {
            p.setOpacity(1 - t);
            p.setPen(fieldStyle().placeholder.forMode(dark));
            p.drawText(
                line, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(cap.font()).elidedText(field_->options().helperText, Qt::ElideRight, line.width()));
        }
        const auto msg = field_->errorMessage();
        // Both tests are needed. When an error is cleared the message is gone at once while the
        // fade still runs back, so for that time `t` is above 0 with nothing to draw.
        if (t > 0 && msg) {
            p.setOpacity(t);
            const QColor red = fieldStyle().error.forMode(dark);
            const int icon = fieldStyle().errorIcon;
            AppIcons::paint(p, QRectF(line.left(), line.center().y() - icon / 2.0, icon, icon),
                            QStringLiteral("error_outline"), red);
            p.setPen(red);
            const QRectF textRect = line.adjusted(icon + fieldStyle().errorIconGap, 0, 0, 0);
            p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(cap.font()).elidedText(*msg, Qt::ElideRight, textRect.width()));
        }
    }

private:
    FormTextField* field_;
};

// Applies the capitalisation rule while typing, then the inner filter (when any).
class CapitalisingValidator : public QValidator {
public:
    // `inner` may be null, and this object does not take ownership of it.
    CapitalisingValidator(FieldCapitalisation mode, QValidator* inner, QObject* parent)
        : QValidator(parent), mode_(mode), inner_(inner) {}
    // Rewrites the input in place, which a line edit takes over as its new text. The inner filter
    // runs second and therefore judges the capitalised text; without one everything is accepted.
    State validate(QString& input, int& pos) const override {
        input = applyCapitalisation(input, mode_);
        return inner_ ? inner_->validate(input, pos) : Acceptable;
    }

private:
    FieldCapitalisation mode_;
    QValidator* inner_;
};

// Hidden characters as a small bullet: the big circle falls back to a wider font.
class PasswordDotStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return 0x2022;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// One style serves all the fields, because QWidget::setStyle() does not take ownership. The
// application owns it, so the first call needs an existing QApplication.
QStyle* passwordDotStyle() {
    static PasswordDotStyle* style = [] {
        auto* s = new PasswordDotStyle();
        s->setParent(qApp);
        return s;
    }();
    return style;
}

// The validator matches the whole text, and each pattern also accepts an empty field. `decimal`
// lets "12,5" and a lone "." through, being a filter for characters and not a check of the number,
// but refuses "1.2.3". Null means that any text may be typed.
QValidator* keyboardFilter(FieldKeyboard k, QObject* parent) {
    QString re;
    switch (k) {
    case FieldKeyboard::number: re = QStringLiteral("[0-9]*"); break;
    case FieldKeyboard::signedNumber: re = QStringLiteral("-?[0-9]*"); break;
    case FieldKeyboard::decimal: re = QStringLiteral("[0-9]*[.,]?[0-9]*"); break;
    case FieldKeyboard::signedDecimal: re = QStringLiteral("-?[0-9]*[.,]?[0-9]*"); break;
    case FieldKeyboard::phone: re = QStringLiteral("[0-9+()\\- ]*"); break;
    default: return nullptr;
    }
    return new QRegularExpressionValidator(QRegularExpression(re), parent);
}
}  // namespace

// Builds from top to bottom: label, box with its row, bottom line, then the animations. refresh()
// comes last because it uses the editor, the box, the bottom line and the fade without checking
// that they exist.
FormTextField::FormTextField(FormTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!options_.label.isEmpty()) {
        label_ = new QLabel(options_.label, this);
        label_->setObjectName(QStringLiteral("fieldLabel"));
        label_->setContentsMargins(Layout::fieldSideInset, 0, Layout::fieldSideInset, 0);
        labelAnim_ = new QVariantAnimation(this);
        labelAnim_->setStartValue(0.0);
        labelAnim_->setEndValue(1.0);
        labelAnim_->setDuration(Durations::fieldFade);
        // Starts at the end of the blend, so the label rests on its target look and the first real
        // change has something to blend from. This happens before the connection below, so no
        // styling runs yet.
        labelAnim_->setCurrentTime(Durations::fieldFade);
        labelFromColor_ = labelToColor_ = labelColor();
        labelFromWeight_ = labelToWeight_ = options_.highlighted ? 600 : 500;
        connect(labelAnim_, &QVariantAnimation::valueChanged, label_, [this] { applyLabelStyle(); });
        col->addWidget(label_);
        col->addSpacing(Spacing::sm - Layout::fieldGlowTop);  // the box keeps room above for its glow
    }
    box_ = new FieldBoxPainter(this, this);
    box_->setObjectName(QStringLiteral("fieldBox"));
    auto* row = new QHBoxLayout(box_);
    const bool hasPrefix = !options_.prefixIcon.isEmpty() || !options_.prefixText.isEmpty();
    const QMargins pad = options_.contentPadding.value_or(formFieldContentPadding(hasPrefix, options_.maxLines));
    // The painted box is inset at the sides and above and below for the glow.
    // Text never runs into the right border, even with the prefix's zero padding.
    row->setContentsMargins(Layout::fieldSideInset + pad.left(), Layout::fieldGlowTop + pad.top(),
                            Layout::fieldSideInset + std::max(pad.right(), options_.suffix ? 0 : Spacing::md),
                            Layout::fieldGlowBottom + pad.bottom());
    row->setSpacing(0);
    const bool multiLineBox = formFieldIsMultiLine(options_);
    const int firstLine = int(std::ceil(QFontMetricsF(AppTextStyles::bodyMedium().font()).lineSpacing()));
    if (!options_.prefixIcon.isEmpty()) {
        prefixIcon_ = new PrefixIcon(
            options_.prefixIcon, [this] { return (focused_ ? fieldStyle().focus : fieldStyle().label).current(); },
            options_.dense, box_);
        // The slot is a full tap target; it overlaps the vertical padding (a dense box keeps it).
        if (!options_.dense)
            row->setContentsMargins(Layout::fieldSideInset + pad.left(), Layout::fieldGlowTop,
                                    Layout::fieldSideInset + std::max(pad.right(), options_.suffix ? 0 : Spacing::md),
                                    Layout::fieldGlowBottom);
        if (multiLineBox) {
            // Beside the first line of a taller box.
            prefixIcon_->setFixedHeight(firstLine);
            row->addWidget(prefixIcon_, 0, Qt::AlignTop);
        } else {
            row->addWidget(prefixIcon_);
        }
    } else if (!options_.prefixText.isEmpty()) {
        // Stands in for the left padding, which is 0 by default once there is a prefix. With an
        // icon, its slot provides that room.
        row->addSpacing(Spacing::lg);
    }
    if (!options_.prefixText.isEmpty()) {
        prefixText_ = new QLabel(options_.prefixText, box_);
        prefixText_->setObjectName(QStringLiteral("prefixText"));
        row->addWidget(prefixText_, 0, multiLineBox ? Qt::AlignTop : Qt::Alignment());
        row->addSpacing(Spacing::xs);
    }
    if (multiLineBox) {
        buildMultiLine();
        row->addWidget(multi_, 1);
    } else {
        edit_ = new QLineEdit(box_);
        edit_->setObjectName(QStringLiteral("fieldInput"));
        edit_->setFrame(false);
        // The box paints the field; the input itself stays see-through in every state.
        StyleSheets::applyBareTextInput(edit_);
        edit_->setStyle(passwordDotStyle());
        edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
        edit_->setPlaceholderText(options_.hint.isEmpty() ? options_.placeholder : options_.hint);
        edit_->setEchoMode(options_.obscure ? QLineEdit::Password : QLineEdit::Normal);
        edit_->setReadOnly(options_.readOnly);
        edit_->setEnabled(options_.enabled);
        if (options_.maxLength) edit_->setMaxLength(*options_.maxLength);
        // The caller's filter replaces the keyboard's own, the two are never combined.
        // Capitalisation then wraps whichever is set, and works alone when neither is.
        QValidator* filter = options_.inputFilter ? options_.inputFilter : keyboardFilter(options_.keyboard, edit_);
        if (options_.capitalisation != FieldCapitalisation::none)
            filter = new CapitalisingValidator(options_.capitalisation, filter, edit_);
        if (filter) edit_->setValidator(filter);
        // These two kinds only give the input method a hint; keyboardFilter() returns nothing for
        // them, so the characters are not restricted.
        if (options_.keyboard == FieldKeyboard::email || options_.keyboard == FieldKeyboard::url)
            edit_->setInputMethodHints(options_.keyboard == FieldKeyboard::email ? Qt::ImhEmailCharactersOnly
                                                                                 : Qt::ImhUrlCharactersOnly);
        edit_->installEventFilter(this);
        row->addWidget(edit_, 1);
    }
    if (options_.suffix) {
        // The suffix becomes a child of the slot and is deleted along with the field. The row
        // gives up its right and vertical padding, because the slot's tap target already provides
        // that room.
        auto* slot = new QWidget(box_);
        slot->setMinimumSize(Layout::iconTapTarget, Layout::iconTapTarget);
        auto* sl = new QHBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        options_.suffix->setParent(slot);
        sl->addWidget(options_.suffix, 0, Qt::AlignCenter);
        row->setContentsMargins(row->contentsMargins().left(), Layout::fieldGlowTop, Layout::fieldSideInset,
                                Layout::fieldGlowBottom);
        if (multiLineBox) {
            // Only as tall as the first line, so that the suffix sits beside it and does not push
            // the box higher.
            slot->setMinimumSize(Layout::iconTapTarget, firstLine);
            row->addWidget(slot, 0, Qt::AlignTop);
        } else {
            row->addWidget(slot);
        }
    }
    // A taller box keeps its padding above the first line and below the last.
    if (multiLineBox) {
        const QMargins m = row->contentsMargins();
        row->setContentsMargins(m.left(), Layout::fieldGlowTop + pad.top(), m.right(),
                                Layout::fieldGlowBottom + pad.bottom());
    }
    col->addWidget(box_);

    bottom_ = new BottomLine(this, this);
    bottom_->setObjectName(QStringLiteral("fieldBottomLine"));
    col->addWidget(bottom_);

    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(Durations::fieldFade);
    // Rests at 0, the helper's end. refresh() plays it forward to the error and backward again, so
    // the value is always the error's share.
    fade_->setCurrentTime(0);
    connect(fade_, &QVariantAnimation::valueChanged, bottom_, [this] { bottom_->update(); });

    // The border thickens from 1 to 2 as focus arrives and thins as it leaves.
    focusEmphasis_ = new QVariantAnimation(this);
    // The animated value is the border width itself, which border() uses directly.
    focusEmphasis_->setStartValue(1.0);
    focusEmphasis_->setEndValue(2.0);
    focusEmphasis_->setDuration(Durations::fieldFade);
    focusEmphasis_->setEasingCurve(Motion::easeInOut());
    focusEmphasis_->setCurrentTime(0);
    connect(focusEmphasis_, &QVariantAnimation::valueChanged, box_, [this] { box_->update(); });

    // The multi-line editor makes its own connections in buildMultiLine(), since its text has to
    // be filtered before it is reported.
    if (edit_) {
        connect(edit_, &QLineEdit::textChanged, this, &FormTextField::afterTextChange);
        connect(edit_, &QLineEdit::returnPressed, this, [this] {
            if (options_.onSubmitted) options_.onSubmitted(edit_->text());
        });
    }
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { refresh(); });
    // Waits for the event loop, so the code that creates the field can first place and show it.
    // The editor is the timer's context: if it is deleted before then, the call is dropped.
    if (options_.autofocus) QTimer::singleShot(0, editor(), [e = editor()] { e->setFocus(Qt::OtherFocusReason); });
    refresh();
}

void FormTextField::buildMultiLine() {
    multi_ = new QPlainTextEdit(box_);
    multi_->setObjectName(QStringLiteral("fieldInput"));
    multi_->setFrameShape(QFrame::NoFrame);
    StyleSheets::applyBareTextInput(multi_);
    multi_->viewport()->setAutoFillBackground(false);
    // Without a document margin the text's height is just its lines, which fitMultiLineHeight()
    // counts on.
    multi_->document()->setDocumentMargin(0);
    multi_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves through the form as in the one-line fields; Enter makes a new line.
    multi_->setTabChangesFocus(true);
    multi_->setPlaceholderText(options_.hint.isEmpty() ? options_.placeholder : options_.hint);
    multi_->setReadOnly(options_.readOnly);
    multi_->setEnabled(options_.enabled);
    multi_->setFont(AppTextStyles::bodyMedium().font());
    multi_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs the font set above, since the height is worked out from its line spacing. Later fits
    // are wired up only for a growing field; with no minimum given the height depends on the line
    // limit alone.
    fitMultiLineHeight();
    if (options_.minLines) connect(multi_, &QPlainTextEdit::textChanged, this, &FormTextField::fitMultiLineHeight);
    // This editor has no validator of its own, so the filter is kept and applied by hand in
    // multiLineEdited().
    multiFilter_ = options_.inputFilter ? options_.inputFilter : keyboardFilter(options_.keyboard, multi_);
    multi_->installEventFilter(this);
    // In a scrolling editor the mouse and the width belong to the viewport, while keys and focus
    // go to the editor itself, so both are watched.
    multi_->viewport()->installEventFilter(this);
    connect(multi_, &QPlainTextEdit::textChanged, this, &FormTextField::multiLineEdited);
}

// As tall as its lines (or, growing, as its text between the two bounds); longer text scrolls inside.
void FormTextField::fitMultiLineHeight() {
    // At least one line, even if the options say 0.
    const int most = std::max(1, options_.maxLines);
    int lines = most;
    if (options_.minLines) {
        // Not laid out yet: count only the text's own line breaks.
        const qreal width = multi_->viewport()->width() > 0 ? qreal(multi_->viewport()->width()) : 1e6;
        int used = 0;
        // Each paragraph is laid out again in a layout of its own at the viewport's width, with
        // the same wrapping at words or, failing that, anywhere. The count therefore does not
        // depend on the editor having done its own layout yet.
        for (QTextBlock block = multi_->document()->begin(); block.isValid(); block = block.next()) {
            QTextLayout layout(block.text(), multi_->font());
            QTextOption wrap;
            wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(wrap);
            layout.beginLayout();
            int blockLines = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                ++blockLines;
            }
            layout.endLayout();
            // An empty paragraph still takes up one line on screen.
            used += std::max(1, blockLines);
        }
        // The lower bound is itself limited to `most`, because std::clamp needs its bounds in
        // order. With 2 to 5 lines, 1 used line gives 2, 4 gives 4 and 9 gives 5; a minimum of 8
        // against a maximum of 5 gives 5.
        lines = std::clamp(used, std::clamp(*options_.minLines, 1, most), most);
    }
    // Rounded up, so that a fractional line spacing does not cut off the last line.
    multi_->setFixedHeight(int(std::ceil(lines * QFontMetricsF(multi_->font()).lineSpacing())));
}

// The one-line input's filters, applied after the fact: capitalisation, the character filter
// (an edit it refuses is undone) and the length limit (the excess typed or pasted is dropped).
void FormTextField::multiLineEdited() {
    // Setting the corrected text below emits textChanged and lands here again; the flag stops that
    // inner call from filtering and reporting a second time.
    if (multiFixing_) return;
    const QString typed = multi_->toPlainText();
    int cursor = multi_->textCursor().position();
    QString fixed = applyCapitalisation(typed, options_.capitalisation);
    if (multiFilter_) {
        QString probe = fixed;
        int pos = cursor;
        // The filter gets a copy, as it may rewrite what it is given. Only Invalid undoes the
        // edit: Intermediate means text that can still become valid, and refusing it would block
        // typing.
        if (multiFilter_->validate(probe, pos) == QValidator::Invalid) fixed = multiAccepted_;
    }
    if (options_.maxLength && fixed.size() > *options_.maxLength) {
        const int excess = int(fixed.size()) - *options_.maxLength;
        // Drops the characters just before the cursor, where the new ones went in, and not the end
        // of the text. With a limit of 5, typing X into "hello" gives "heXllo" with the cursor at
        // 3: the excess is 1, the cut falls at 2 and "hello" is back.
        const int cut = std::clamp(cursor - excess, 0, *options_.maxLength);
        fixed.remove(cut, excess);
    }
    if (fixed != typed) {
        // Moves the cursor by the change in length: in the example above from 3 to 2. Text that
        // grew, such as "ß" turned into "SS", gives a negative difference and moves it forward.
        cursor = std::clamp(cursor - int(typed.size() - fixed.size()), 0, int(fixed.size()));
        multiFixing_ = true;
        multi_->setPlainText(fixed);
        // Replacing the whole text puts the cursor at the start, so it is set again, still under
        // the flag.
        QTextCursor c = multi_->textCursor();
        c.setPosition(cursor);
        multi_->setTextCursor(c);
        multiFixing_ = false;
    }
    // An edit that was undone leaves the accepted text as it was, so nobody is told of a change.
    if (fixed == multiAccepted_) return;
    multiAccepted_ = fixed;
    afterTextChange(fixed);
}

// Both editors report here. `edited_` is set by the user's changes and not by setText(), and it
// stays set: a form filled by code shows no errors at first, but after one edit a later setText()
// validates as well. Validation comes before the callback and the signal.
void FormTextField::afterTextChange(const QString& text) {
    if (!settingText_) edited_ = true;
    if (edited_ && options_.validateOnEdit) validate();
    if (options_.onChanged) options_.onChanged(text);
    emit textChanged(text);
}

QWidget* FormTextField::editor() const {
    if (multi_) return multi_;
    return edit_;
}

QString FormTextField::text() const { return multi_ ? multi_->toPlainText() : edit_->text(); }
void FormTextField::setText(const QString& t) {
    // The editor emits its change signal inside the call below, so the flag has to be up for just
    // that long.
    settingText_ = true;
    if (multi_)
        multi_->setPlainText(t);
    else
        edit_->setText(t);
    settingText_ = false;
}

// A message set by the caller hides the validator's own, which comes into view again when the
// caller's is cleared.
std::optional<QString> FormTextField::errorMessage() const {
    if (!options_.errorText.isEmpty()) return options_.errorText;
    if (lastMessage_) return lastMessage_;
    return std::nullopt;
}

// Returns the result at once, but the field's look changes only when the timer fires, so
// hasError() and the bottom line may still show the old state right after the call. Several calls
// in one turn are applied in order and the last one stays. Without a validator nothing changes and
// the field counts as passed.
std::optional<QString> FormTextField::validate() {
    if (!options_.validator) return std::nullopt;
    const std::optional<QString> result = options_.validator(text());
    QPointer<FormTextField> self(this);
    QTimer::singleShot(0, this, [self, result] {
        if (!self) return;
        self->failed_ = result.has_value();
        self->lastMessage_ = result;
        self->refresh();
    });
    return result;
}

void FormTextField::setErrorText(const QString& t) {
    options_.errorText = t;
    refresh();
}
void FormTextField::setFieldEnabled(bool on) {
    // The option and the editor are changed together, since the colours and border are taken from
    // the option and not from the widget.
    options_.enabled = on;
    editor()->setEnabled(on);
    refresh();
}

// The colour shown right now, part of the way between the last look and the new one. refresh()
// uses it as the starting point when a blend is interrupted.
QColor FormTextField::labelShownColor() const {
    return lerpColor(labelFromColor_, labelToColor_, labelAnim_->currentValue().toDouble());
}

int FormTextField::labelShownWeight() const {
    // Weights step, as the toolkit blends them: the new one from halfway on.
    return labelAnim_->currentValue().toDouble() < 0.5 ? labelFromWeight_ : labelToWeight_;
}

void FormTextField::applyLabelStyle() {
    applyTextStyle(label_, AppTextStyles::labelMedium().withWeight(labelShownWeight()).withColor(labelShownColor()));
}

QColor FormTextField::labelColor() const {
    const bool error = failed_ || !options_.errorText.isEmpty();
    return formFieldLabelColor(error, focused_ || options_.highlighted, ThemeService::instance().isDark());
}

// The general rule picks the colour and a width that jumps from 1 to 2; for an enabled field that
// is not highlighted the jump is replaced by the animated width. An error without focus therefore
// rests at 1, and a disabled field keeps its fixed 1.
FieldBorder FormTextField::border() const {
    FieldBorder b = formFieldBorder(options_.enabled, focused_, options_.highlighted, hasError(),
                                    ThemeService::instance().isDark());
    // A highlighted field keeps its full border; otherwise the width follows the focus emphasis.
    if (options_.enabled && !options_.highlighted) b.width = focusEmphasis();
    return b;
}

bool FormTextField::glowing() const { return options_.enabled && (focused_ || options_.highlighted); }

// Help text keeps the line in place at all times. Without it the line comes and goes with the
// error, and the form below moves.
bool FormTextField::bottomLineShown() const {
    return !options_.helperText.isEmpty() || (hasError() && options_.showErrorLine);
}

bool FormTextField::prefixTextShownForTest() const { return prefixText_ && prefixText_->isVisibleTo(this); }

// Brings all the parts in line with the current state. It is called for many reasons and often
// with nothing new, so the animations below start only on a real change and a running one is left
// alone.
void FormTextField::refresh() {
    const bool dark = ThemeService::instance().isDark();
    if (label_) {
        const int weight = focused_ || options_.highlighted ? 600 : 500;
        const QColor color = labelColor();
        // Compared with the target and not with what is on screen; otherwise a refresh in the
        // middle of a blend would start it over.
        if (weight != labelToWeight_ || color != labelToColor_) {
            // The label moves from what it shows now to the new look.
            labelFromColor_ = labelShownColor();
            labelFromWeight_ = labelShownWeight();
            // The targets may be replaced only now: the shown colour and weight above are worked
            // out from the old targets and the old animation time.
            labelToColor_ = color;
            labelToWeight_ = weight;
            labelAnim_->stop();
            labelAnim_->start();
        }
        // Also needed with no blend started, as on the first refresh, when the animation already
        // rests at its end.
        applyLabelStyle();
    }
    const TextStyle body = AppTextStyles::bodyMedium();
    QWidget* input = editor();
    input->setFont(body.font());
    // Starts from the input's current palette, so the roles not set here keep their colours.
    QPalette pal = input->palette();
    const QColor text = (options_.enabled ? fieldStyle().text : fieldStyle().disabledText).forMode(dark);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::Disabled, QPalette::Text, text);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, fieldStyle().placeholder.forMode(dark));
    pal.setColor(QPalette::Highlight, withAlpha(fieldStyle().focus.forMode(dark), 0.35));
    input->setPalette(pal);
    if (prefixText_) {
        applyTextStyle(prefixText_, body.withColor(fieldStyle().label.forMode(dark)));
        prefixText_->setVisible(!options_.prefixOnlyWhenFocused || focused_);
    }
    // Bottom line and its cross-fade.
    bottom_->setVisible(bottomLineShown());
    // Under a helper the error line takes its place even when the caller hides error lines.
    const bool showError = hasError() && (options_.showErrorLine || !options_.helperText.isEmpty());
    const auto dir = showError ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    const bool atTarget = showError ? fade_->currentTime() >= fade_->duration() : fade_->currentTime() <= 0;
    // Left alone when it has arrived or is already heading the right way. Otherwise it turns round
    // from where it stands.
    if (!atTarget && (fade_->state() != QAbstractAnimation::Running || fade_->direction() != dir)) {
        const int at = fade_->currentTime();
        fade_->stop();
        fade_->setDirection(dir);
        fade_->start();
        // start() on a stopped animation rewinds to the end that fits its direction, so the saved
        // time is put back afterwards. An error cleared halfway through fades out from halfway,
        // not from full.
        fade_->setCurrentTime(at);
    }
    box_->update();
    bottom_->update();
    if (prefixIcon_) prefixIcon_->update();
}

bool FormTextField::eventFilter(QObject* watched, QEvent* event) {
    if (multi_ && watched == multi_->viewport() && event->type() == QEvent::MouseButtonPress && options_.onTap)
        options_.onTap();
    // A new width wraps the text anew.
    if (multi_ && options_.minLines && watched == multi_->viewport() && event->type() == QEvent::Resize)
        fitMultiLineHeight();
    if (multi_ && watched == multi_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter alone makes a new line here, so submitting takes Ctrl as well. Returning true
        // keeps the key from the editor, which would otherwise act on it too.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (options_.onSubmitted) options_.onSubmitted(multi_->toPlainText());
            return true;
        }
    }
    if (watched == editor()) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            focused_ = event->type() == QEvent::FocusIn;
            // While running, the new direction turns the width round at its present value. From
            // rest, start() begins at 1 when going forward and at 2 when going backward, which is
            // where the last run ended.
            focusEmphasis_->setDirection(focused_ ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
            if (focusEmphasis_->state() != QAbstractAnimation::Running) focusEmphasis_->start();
            // Comes after `focused_` is set, as the label, the prefix text and the icon colour all
            // follow that flag.
            refresh();
        } else if (event->type() == QEvent::MouseButtonPress && options_.onTap) {
            // The one-line input gets its presses directly; those on the multi-line text are
            // caught at the viewport above. The event still goes on, so the tap also places the
            // cursor.
            options_.onTap();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Goes through all the fields instead of stopping at the first failure, so that every wrong one
// shows its message. Null entries are skipped, and an empty form is valid. A message set with
// setErrorText() does not count, since only the validators are asked.
bool AppForm::validate() {
    bool ok = true;
    for (const auto& f : fields_)
        if (f && f->validate()) ok = false;
    return ok;
}

}  // namespace qw
