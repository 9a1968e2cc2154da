/*
 * Checks the form text field, from its plain style rules up to typing, validation and animation in
 * a real widget. The rule tests call free functions and need neither window nor clock; the others
 * build a field from an options struct inside the fixture's window. They then set text, send key
 * or focus events straight to the inner editor, and advance the clock before reading what shows.
 * Validation answers at once, but its look arrives with the next frame, so a clock step stands
 * between a check and the test of its error state. One-line and multi-line fields use different
 * editors, and several tests run the same steps on both.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <cmath>

#include "ui/form_text_field.h"
#include "ui_test_support.h"

namespace qw {
namespace {

using test::UiFixture;

// The expected error colour; the tests below compare labels and borders with it.
const QColor kRed("#EF4444");
const QColor kBlue("#2563EB");

TEST(FormFieldRules, BorderTable) {
    struct Case {
        const char* name;
        bool enabled, focused, highlighted, error, dark;
        double width;
        const char* color;  // #AARRGGBB
    };
    // Two separate rules meet in this table. Focus or highlight sets the width to 2, while an
    // error sets the colour, so a focused field with an error is 2 wide and red. Disabling keeps
    // the idle colour at half opacity, which is the leading 80 (128 of 255).
    const std::vector<Case> cases = {
        {"idle dark", true, false, false, false, true, 1, "#ff1f2937"},
        {"idle light", true, false, false, false, false, 1, "#ffe2e8f0"},
        {"highlighted", true, false, true, false, true, 2, "#ff2563eb"},
        {"focused", true, true, false, false, true, 2, "#ff2563eb"},
        {"error", true, false, false, true, true, 1, "#ffef4444"},
        {"error focused", true, true, false, true, false, 2, "#ffef4444"},
        {"disabled dark", false, false, false, false, true, 1, "#801f2937"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldBorder b = formFieldBorder(c.enabled, c.focused, c.highlighted, c.error, c.dark);
        EXPECT_DOUBLE_EQ(b.width, c.width);
        // QColor writes its hex digits in lower case, so the table's strings must be lower case
        // too.
        EXPECT_EQ(b.color.name(QColor::HexArgb), c.color);
    }
}

TEST(FormFieldRules, LabelColourAndPadding) {
    // The first flag beats the second: with both set the label is red, not blue. With both off,
    // the third chooses between the two greys.
    EXPECT_EQ(formFieldLabelColor(true, true, true), kRed);
    EXPECT_EQ(formFieldLabelColor(false, true, false), kBlue);
    EXPECT_EQ(formFieldLabelColor(false, false, true), QColor("#94A3B8"));
    EXPECT_EQ(formFieldLabelColor(false, false, false), QColor("#64748B"));
    // QMargins takes left, top, right, bottom. The first argument drops only the side padding, and
    // a line count above one raises the vertical padding from 14 to 16.
    EXPECT_EQ(formFieldContentPadding(false, 1), QMargins(16, 14, 16, 14));
    EXPECT_EQ(formFieldContentPadding(true, 1), QMargins(0, 14, 0, 14));
    EXPECT_EQ(formFieldContentPadding(false, 3), QMargins(16, 16, 16, 16));
}

TEST(FormFieldRules, Capitalisation) {
    EXPECT_EQ(applyCapitalisation("ab cd", FieldCapitalisation::characters), "AB CD");
    EXPECT_EQ(applyCapitalisation("john smith", FieldCapitalisation::words), "John Smith");
    // A capital is due at the start and after a full stop or exclamation mark followed by a space;
    // the rest of the text stays as typed.
    EXPECT_EQ(applyCapitalisation("one. two! three", FieldCapitalisation::sentences), "One. Two! Three");
    EXPECT_EQ(applyCapitalisation("as is", FieldCapitalisation::none), "as is");
}

class FormFieldTest : public UiFixture {};

TEST_F(FormFieldTest, ValidatorTurnsFieldRedAfterTheFrame) {
    FormTextFieldOptions o;
    o.label = "Name";
    // The validator returns the message to show, or nullopt when the text is fine. Trimming makes
    // a text of blanks count as empty.
    o.validator = [](const QString& t) -> std::optional<QString> {
        if (t.trimmed().isEmpty()) return QString("Required");
        return std::nullopt;
    };
    auto* f = new FormTextField(o, window.get());
    f->show();
    AppForm form;
    form.add(f);
    EXPECT_FALSE(form.validate());
    // The answer is immediate; the look follows after the frame.
    EXPECT_FALSE(f->validationFailed());
    clock->advance(16);
    EXPECT_TRUE(f->validationFailed());
    EXPECT_EQ(f->errorMessage(), std::optional<QString>("Required"));
    EXPECT_EQ(f->labelColor(), kRed);
    EXPECT_EQ(f->border().color, kRed);
    // The field has no focus, so the error changes the colour but leaves the idle width of 1.
    EXPECT_DOUBLE_EQ(f->border().width, 1.0);
    EXPECT_TRUE(f->bottomLineShown());
    clock->advance(250);
    EXPECT_DOUBLE_EQ(f->errorFade(), 1.0);

    // Setting valid text is not enough to clear the error; the second validate() decides that, and
    // the look again waits for a frame.
    f->setText("Ada");
    EXPECT_TRUE(form.validate());
    clock->advance(16);
    EXPECT_FALSE(f->hasError());
    EXPECT_FALSE(f->bottomLineShown());
}

TEST_F(FormFieldTest, AShownErrorStaysWhileTypingUntilTheNextValidation) {
    FormTextFieldOptions o;
    o.label = "Code";
    o.validator = [](const QString& t) -> std::optional<QString> {
        if (t.size() < 3) return QString("Too short");
        return std::nullopt;
    };
    for (bool multiLine : {false, true}) {
        SCOPED_TRACE(multiLine ? "multi-line" : "one line");
        o.maxLines = multiLine ? 3 : 1;
        auto* f = new FormTextField(o, window.get());
        f->show();
        f->validate();
        clock->advance(16);
        // An ASSERT, because the rest of the case is about keeping and clearing an error that must
        // already be there.
        ASSERT_TRUE(f->hasError());
        f->setText("abc");  // valid now, but typing does not validate
        clock->advance(16);
        EXPECT_EQ(f->errorMessage(), std::optional<QString>("Too short"));
        EXPECT_EQ(f->labelColor(), kRed);
        f->validate();  // the next check clears it
        clock->advance(16);
        EXPECT_FALSE(f->hasError());
        f->setText("a");  // invalid again: nothing shows until the next check
        clock->advance(16);
        EXPECT_FALSE(f->hasError());
        // Deleting the field takes it out of the window's children, so the window will not delete
        // it again and the next case starts without it.
        delete f;
    }
}

// With validateOnEdit the field checks itself on every change once the user has typed in it;
// text the program sets (a form being filled) does not start that, and without the option
// typing never validates.
TEST_F(FormFieldTest, ValidateOnEditChecksEachChangeOnceTheUserHasTyped) {
    const struct {
        const char* name;
        bool onEdit;
        bool multiLine;
    } cases[] = {
        {"on, one line", true, false},
        {"on, multi-line", true, true},
        {"off", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormTextFieldOptions o;
        o.label = "Code";
        o.validateOnEdit = c.onEdit;
        o.maxLines = c.multiLine ? 3 : 1;
        o.validator = [](const QString& t) -> std::optional<QString> {
            if (t.size() < 3) return QString("Too short");
            return std::nullopt;
        };
        auto* f = new FormTextField(o, window.get());
        f->show();
        // Two characters are too few for the validator, yet no error may show, since no user has
        // typed so far.
        f->setText("ab");
        clock->advance(16);
        EXPECT_FALSE(f->hasError()) << "filled by the program";

        // The validator looks only at the length, so it makes no difference where the editor puts
        // the cursor after setText(): typing one character always gives three.
        QTest::keyClicks(f->editor(), "c");
        clock->advance(16);
        EXPECT_FALSE(f->hasError());
        // Backspace removes the character just typed and brings the text back to "ab", the same
        // invalid text that stayed silent when the program set it. Only the typing in between
        // makes the difference.
        QTest::keyClick(f->editor(), Qt::Key_Backspace);
        clock->advance(16);
        ASSERT_EQ(f->text(), "ab");
        EXPECT_EQ(f->hasError(), c.onEdit) << "too short again while typing";
        QTest::keyClicks(f->editor(), "d");
        clock->advance(16);
        // Holds in all three cases for different reasons: with the option on, the third character
        // cleared the error; with it off, none was ever raised.
        EXPECT_FALSE(f->hasError());

        // An error from a check of the whole form goes as the text is corrected.
        f->setText("a");
        f->validate();
        clock->advance(16);
        ASSERT_TRUE(f->hasError());
        QTest::keyClicks(f->editor(), "bc");
        clock->advance(16);
        // "abc" is valid, so the checking field drops the error by itself. Without the option the
        // message stays, as it waits for the next validate().
        EXPECT_EQ(f->hasError(), !c.onEdit);
        delete f;
    }
}

TEST_F(FormFieldTest, LabelColourAndWeightChangeOverTwoHundredMilliseconds) {
    FormTextFieldOptions o;
    o.label = "Name";
    // A field on the stack is destroyed before the fixture's window and removes itself from its
    // parent, so it is not deleted twice.
    FormTextField f(o, window.get());
    f.show();
    const QColor rest("#94A3B8");
    // Reads the colour the label is really painted with, which passes through the shades between
    // grey and blue during the fade.
    auto shown = [&] { return f.labelWidget()->palette().color(QPalette::WindowText); };
    EXPECT_EQ(shown(), rest);
    EXPECT_EQ(f.labelWidget()->font().weight(), QFont::Medium);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // Sending the focus event directly makes the test independent of whether the platform
    // activates the window.
    QCoreApplication::sendEvent(f.input(), &in);
    clock->advance(64);
    // A quarter of the way: between grey and blue, still the resting weight.
    EXPECT_NE(shown(), rest);
    EXPECT_NE(shown(), kBlue);
    EXPECT_EQ(f.labelWidget()->font().weight(), QFont::Medium);
    // The weight cannot blend like the colour, so it switches at one point between 64 and 144 ms.
    // The last step reaches 224 ms, past the end of the 200 ms fade.
    clock->advance(80);
    EXPECT_EQ(f.labelWidget()->font().weight(), QFont::DemiBold);
    clock->advance(80);
    EXPECT_EQ(shown(), kBlue);
    // Leaving the field fades back the same way.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.input(), &out);
    clock->advance(64);
    EXPECT_NE(shown(), kBlue);
    clock->advance(160);
    EXPECT_EQ(shown(), rest);
    EXPECT_EQ(f.labelWidget()->font().weight(), QFont::Medium);
}

TEST_F(FormFieldTest, UnderAHelperTheErrorLineShowsEvenWithErrorLinesOff) {
    FormTextFieldOptions o;
    o.helperText = "As on the ID card";
    o.errorText = "Wrong format";
    // This option alone would hide the message, as the next test shows. With a helper text the
    // line is already there, so the error takes the helper's place in it.
    o.showErrorLine = false;
    FormTextField f(o, window.get());
    f.show();
    clock->advance(250);
    EXPECT_TRUE(f.bottomLineShown());
    EXPECT_DOUBLE_EQ(f.errorFade(), 1.0);
}

TEST_F(FormFieldTest, ForcedErrorWithoutErrorLineKeepsLabelRedOnly) {
    FormTextFieldOptions o;
    o.label = "Amount";
    o.errorText = "Too much";
    o.showErrorLine = false;
    FormTextField f(o, window.get());
    // The forced error needs no validate() and no frame: the label colour is right straight after
    // construction.
    EXPECT_EQ(f.labelColor(), kRed);
    EXPECT_FALSE(f.bottomLineShown());
}

TEST_F(FormFieldTest, HelperCrossFadesToErrorAndBack) {
    FormTextFieldOptions o;
    o.helperText = "As on the ID card";
    FormTextField f(o, window.get());
    f.show();
    EXPECT_TRUE(f.bottomLineShown());
    EXPECT_DOUBLE_EQ(f.errorFade(), 0.0);
    f.setErrorText("Wrong format");
    // About half of the fade has passed, so both texts are partly visible. The wide range from 0.3
    // to 0.7 leaves room for the curve and the frame steps.
    clock->advance(100);
    EXPECT_GT(f.errorFade(), 0.3);
    EXPECT_LT(f.errorFade(), 0.7);
    clock->advance(150);
    EXPECT_DOUBLE_EQ(f.errorFade(), 1.0);
    // Clearing the forced error fades the helper back in; the line itself stays up the whole time.
    f.setErrorText({});
    clock->advance(250);
    EXPECT_DOUBLE_EQ(f.errorFade(), 0.0);
    EXPECT_TRUE(f.bottomLineShown());
}

TEST_F(FormFieldTest, EmptyLabelHasNoLabelLine) {
    FormTextField f(FormTextFieldOptions{}, window.get());
    // Without a label text no label widget exists at all, so code that calls labelWidget() must
    // expect null.
    EXPECT_EQ(f.labelWidget(), nullptr);
    EXPECT_FALSE(f.bottomLineShown());
}

TEST_F(FormFieldTest, PrefixOnlyWhileFocused) {
    FormTextFieldOptions o;
    o.prefixText = "€";
    o.prefixOnlyWhenFocused = true;
    FormTextField f(o, window.get());
    f.show();
    EXPECT_FALSE(f.prefixTextShownForTest());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.input(), &in);
    // The clock is not advanced here: focus state, prefix, border colour and glow all switch with
    // the event. Only the border width takes time, as the next test checks.
    EXPECT_TRUE(f.focused());
    EXPECT_TRUE(f.prefixTextShownForTest());
    EXPECT_EQ(f.border().color, kBlue);
    EXPECT_TRUE(f.glowing());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.input(), &out);
    EXPECT_FALSE(f.prefixTextShownForTest());
    EXPECT_FALSE(f.glowing());
}

TEST_F(FormFieldTest, BorderThickensOverTheFocusAnimationAndThinsBack) {
    FormTextField f(FormTextFieldOptions{}, window.get());
    f.show();
    EXPECT_DOUBLE_EQ(f.border().width, 1.0);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.input(), &in);
    clock->advance(100);
    const double halfway = f.border().width;
    EXPECT_GT(halfway, 1.0);
    EXPECT_LT(halfway, 2.0);
    clock->advance(150);
    EXPECT_DOUBLE_EQ(f.border().width, 2.0);
    // Leaving halfway back runs the same curve in reverse from where it is.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(f.input(), &out);
    clock->advance(100);
    // 100 ms into the way back, the width must match the one 100 ms into the way out. If the curve
    // gave 1.8 there, starting it afresh on leaving would give about 1.2 instead.
    EXPECT_NEAR(f.border().width, halfway, 0.05);
    clock->advance(150);
    EXPECT_DOUBLE_EQ(f.border().width, 1.0);
    // A highlighted field keeps its full border without focus.
    FormTextFieldOptions o;
    o.highlighted = true;
    FormTextField lit(o, window.get());
    lit.show();
    // No clock step comes before this check, so a field that is built highlighted starts at full
    // width and does not animate up to it.
    EXPECT_DOUBLE_EQ(lit.border().width, 2.0);
    EXPECT_EQ(lit.border().color, kBlue);
}

TEST_F(FormFieldTest, DisabledFieldIsGreyAndNotEditable) {
    FormTextFieldOptions o;
    o.enabled = false;
    // Highlighting is set on purpose to show that being disabled wins: no glow, and the
    // half-opaque border of the rule table.
    o.highlighted = true;
    FormTextField f(o, window.get());
    EXPECT_FALSE(f.input()->isEnabled());
    EXPECT_FALSE(f.glowing());
    EXPECT_EQ(f.border().color.alpha(), 128);
}

TEST_F(FormFieldTest, MaxLengthAndNumberFilter) {
    FormTextFieldOptions o;
    o.maxLength = 4;
    o.keyboard = FieldKeyboard::number;
    FormTextField f(o, window.get());
    f.show();
    f.input()->setFocus();
    // The letter is refused by the number filter and the "5" by the length limit, since "1234"
    // already fills the four places. The refused letter uses up no place.
    for (const char* key : {"1", "a", "2", "3", "4", "5"}) {
        // The key code is 0 because the editor inserts the event's text, not its key.
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(f.input(), &e);
    }
    EXPECT_EQ(f.text(), "1234");
}

TEST_F(FormFieldTest, ChangeAndSubmitCallbacks) {
    QStringList changes;
    QString submitted;
    FormTextFieldOptions o;
    o.onChanged = [&](const QString& t) { changes << t; };
    o.onSubmitted = [&](const QString& t) { submitted = t; };
    o.capitalisation = FieldCapitalisation::characters;
    FormTextField f(o, window.get());
    f.show();
    for (const char* key : {"a", "b"}) {
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
        QCoreApplication::sendEvent(f.input(), &e);
    }
    EXPECT_EQ(f.text(), "AB");
    // The callback receives the text after capitalisation, the same string that text() returns,
    // and not the letters as they were typed.
    EXPECT_EQ(changes.last(), "AB");
    test::keyPress(f.input(), Qt::Key_Return);
    EXPECT_EQ(submitted, "AB");
}

// Sends one key press per character straight to the widget, without needing focus. A line break
// goes out as the Return key with no text, so it runs through the editor's own handling of Return;
// that lets the tests tell a new line from a submit.
void typeInto(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent e(QEvent::KeyPress, c == u'\n' ? Qt::Key_Return : 0, Qt::NoModifier,
                    c == u'\n' ? QString() : QString(c));
        QCoreApplication::sendEvent(w, &e);
    }
}

TEST_F(FormFieldTest, MultiLineBoxIsAsTallAsItsLinesAndScrollsBeyond) {
    FormTextFieldOptions one;
    FormTextField single(one, window.get());
    FormTextFieldOptions three;
    three.maxLines = 3;
    FormTextField multi(three, window.get());
    single.show();
    multi.show();
    clock->settle();
    ASSERT_TRUE(multi.multiLine());
    // A multi-line field has no one-line input, so input() is null and multiLineInput() has to be
    // used.
    EXPECT_EQ(multi.input(), nullptr);
    EXPECT_FALSE(single.multiLine());
    const double line = QFontMetricsF(multi.multiLineInput()->font()).lineSpacing();
    // Line spacing is fractional and the height is a whole number, so it is rounded up after
    // multiplying: three lines of 17.4 make 52.2 and give 53. Rounding down would cut into the
    // last line.
    EXPECT_EQ(multi.multiLineInput()->height(), int(std::ceil(3 * line)));
    // Two more lines plus the taller padding (16 instead of 14 above and below).
    auto* singleBox = single.findChild<QWidget*>("fieldBox");
    auto* multiBox = multi.findChild<QWidget*>("fieldBox");
    // The bound counts only the two extra lines; the taller padding adds another 4 px on top, 2
    // above and 2 below.
    EXPECT_GE(multiBox->height() - singleBox->height(), int(2 * line));

    const int before = multiBox->height();
    typeInto(multi.multiLineInput(), "1\n2\n3\n4\n5\n6");
    clock->settle();
    EXPECT_EQ(multi.text(), "1\n2\n3\n4\n5\n6");
    EXPECT_EQ(multiBox->height(), before);  // the box keeps its lines, the text scrolls
    EXPECT_GT(multi.multiLineInput()->verticalScrollBar()->maximum(), 0);
}

// With a lower bound the box grows with the text's lines up to its upper bound, then scrolls,
// and shrinks again when lines go.
TEST_F(FormFieldTest, GrowingMultiLineBoxFollowsItsTextBetweenTheBounds) {
    FormTextFieldOptions o;
    o.minLines = 6;
    o.maxLines = 12;
    FormTextField field(o, window.get());
    // The width of 400 keeps these short numbers from wrapping, so lines of text and lines on
    // screen are the same count.
    field.resize(400, field.sizeHint().height());
    field.show();
    clock->settle();
    QPlainTextEdit* input = field.multiLineInput();
    ASSERT_TRUE(input);
    const double line = QFontMetricsF(input->font()).lineSpacing();
    // The shown lines are the text's lines held between 6 and 12: 0 and 1 give 6, 9 stays 9, 20
    // gives 12. The order matters too: 1 after 9 proves that the box shrinks, and 20 comes last
    // because the scroll bar check after the loop needs a text beyond the upper bound.
    struct Case {
        int textLines;
        int shownLines;
    } cases[] = {{0, 6}, {9, 9}, {1, 6}, {6, 6}, {12, 12}, {20, 12}};
    for (const Case& c : cases) {
        QStringList lines;
        for (int i = 0; i < c.textLines; ++i) lines << QString::number(i);
        // join() puts no break after the last line, so the text has exactly textLines lines; an
        // empty list gives an empty text.
        field.setText(lines.join('\n'));
        clock->settle();
        EXPECT_EQ(input->height(), int(std::ceil(c.shownLines * line))) << c.textLines << " lines of text";
    }
    EXPECT_GT(input->verticalScrollBar()->maximum(), 0) << "beyond the upper bound the text scrolls";
}

TEST_F(FormFieldTest, MultiLineEnterMakesNewLineCtrlEnterSubmits) {
    QString submitted;
    QStringList changes;
    FormTextFieldOptions o;
    o.maxLines = 4;
    o.onSubmitted = [&](const QString& t) { submitted = t; };
    o.onChanged = [&](const QString& t) { changes << t; };
    FormTextField f(o, window.get());
    f.show();
    // The break in the middle is a plain Return. It must end up in the text and must not submit,
    // which is why submitted is still empty afterwards.
    typeInto(f.multiLineInput(), "ab\nc");
    EXPECT_EQ(f.text(), "ab\nc");
    EXPECT_TRUE(submitted.isEmpty());
    EXPECT_EQ(changes.last(), "ab\nc");
    test::keyPress(f.multiLineInput(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted, "ab\nc");
    EXPECT_EQ(f.text(), "ab\nc");  // no line added by the submit
}

TEST_F(FormFieldTest, MultiLineKeepsLengthLimitFilterAndCapitalisation) {
    FormTextFieldOptions limited;
    limited.maxLines = 3;
    limited.maxLength = 5;
    FormTextField f(limited, window.get());
    f.show();
    // The line break counts towards the limit: three letters, the break and "d" make five, so "e"
    // and "f" are refused.
    typeInto(f.multiLineInput(), "abc\ndef");
    EXPECT_EQ(f.text(), "abc\nd");
    // A paste in the middle loses what does not fit, not the text after it.
    f.setText("ab");
    QTextCursor c = f.multiLineInput()->textCursor();
    c.setPosition(1);
    // textCursor() hands out a copy, so moving it has no effect on the editor until it is set
    // back.
    f.multiLineInput()->setTextCursor(c);
    // Two of the five places are taken, which leaves room for three of the four characters: "XYZ"
    // goes in after the "a" and the "W" is dropped. The cursor ends behind the inserted part, at 1
    // + 3 = 4.
    f.multiLineInput()->insertPlainText("XYZW");
    EXPECT_EQ(f.text(), "aXYZb");
    EXPECT_EQ(f.multiLineInput()->textCursor().position(), 4);

    FormTextFieldOptions numbers;
    numbers.maxLines = 2;
    numbers.keyboard = FieldKeyboard::number;
    QStringList changes;
    numbers.onChanged = [&](const QString& t) { changes << t; };
    FormTextField n(numbers, window.get());
    n.show();
    typeInto(n.multiLineInput(), "1a2");
    EXPECT_EQ(n.text(), "12");
    EXPECT_EQ(changes, QStringList({"1", "12"}));  // the refused key reports nothing

    FormTextFieldOptions sentences;
    sentences.maxLines = 2;
    sentences.capitalisation = FieldCapitalisation::sentences;
    FormTextField s(sentences, window.get());
    s.show();
    // The text arrives one key at a time, so the capital "T" depends on the full stop and space
    // typed before it.
    typeInto(s.multiLineInput(), "hi. there");
    EXPECT_EQ(s.text(), "Hi. There");
}

TEST_F(FormFieldTest, WhichInputTheOptionsGive) {
    struct Case {
        const char* name;
        int maxLines;
        FieldKeyboard keyboard;
        bool obscure;
        bool multi;
    };
    // Either more than one line or the multiline keyboard makes the field multi-line, even with
    // maxLines at 1. Hidden text overrides that and keeps the one-line input, here with maxLines
    // at 3.
    const std::vector<Case> cases = {
        {"default", 1, FieldKeyboard::text, false, false},
        {"three lines", 3, FieldKeyboard::text, false, true},
        {"multiline keyboard", 1, FieldKeyboard::multiline, false, true},
        {"hidden text stays one line", 3, FieldKeyboard::text, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormTextFieldOptions o;
        o.maxLines = c.maxLines;
        o.keyboard = c.keyboard;
        o.obscure = c.obscure;
        // The free function and the finished field are checked side by side, so the rule and the
        // widget cannot drift apart unnoticed.
        EXPECT_EQ(formFieldIsMultiLine(o), c.multi);
        FormTextField f(o, window.get());
        EXPECT_EQ(f.multiLine(), c.multi);
        EXPECT_EQ(f.input() == nullptr, c.multi);
        // editor() gives a widget for both kinds, so it is the one to use where the kind does not
        // matter.
        EXPECT_NE(f.editor(), nullptr);
    }
}

TEST_F(FormFieldTest, MultiLineFieldValidatesItsOwnText) {
    QStringList seen;
    FormTextFieldOptions o;
    o.maxLines = 3;
    o.validator = [&](const QString& t) -> std::optional<QString> {
        seen << t;
        if (t.trimmed().isEmpty()) return QString("Required");
        return std::nullopt;
    };
    auto* f = new FormTextField(o, window.get());
    f->show();
    AppForm form;
    form.add(f);
    EXPECT_FALSE(form.validate());
    clock->advance(16);
    EXPECT_TRUE(f->validationFailed());
    f->setText("first line\nsecond line");
    EXPECT_TRUE(form.validate());
    // Typing checks the text too (to clear the shown error); every check saw the whole text.
    EXPECT_EQ(seen.first(), "");
    EXPECT_EQ(seen.last(), "first line\nsecond line");
    // The blank text was checked once, by the first validate(). Setting the two lines did not run
    // the validator on an emptied editor in between.
    EXPECT_EQ(seen.count(""), 1);
    clock->advance(16);
    EXPECT_FALSE(f->hasError());
}

TEST_F(FormFieldTest, MultiLineFollowsEnabledAndReadOnly) {
    FormTextFieldOptions o;
    o.maxLines = 2;
    o.readOnly = true;
    FormTextField f(o, window.get());
    // Read-only stops the user, not the program: setText() still works, while the typed "x" is
    // refused.
    f.setText("kept");
    typeInto(f.multiLineInput(), "x");
    EXPECT_EQ(f.text(), "kept");
    f.setFieldEnabled(false);
    EXPECT_FALSE(f.multiLineInput()->isEnabled());
    // The colour is read from the palette's Disabled group, which Qt uses to paint a widget that
    // is switched off. name() leaves out the alpha value.
    EXPECT_EQ(f.multiLineInput()->palette().color(QPalette::Disabled, QPalette::Text).name(), "#4b5563");
}

}  // namespace
}  // namespace qw
