/*
 * Shows a scrolling page of cards, one per group of UI components, for looking at them in either
 * theme. rebuild() makes the whole page afresh: each group's method returns an unparented widget,
 * section() wraps it in a titled card and records that card in sections_, and the scroll area
 * takes over the finished column. It runs once from the constructor and again on each theme
 * change, so colours read while building are renewed. openOverlay() stands apart: it opens toasts
 * and sheets over the window by key, mostly for the buttons in the overlays card.
 */
#include "gallery_window.h"

#include "core/money.h"
#include "palette_sheet.h"
#include "ui/amount_mask.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/date_picker.h"
#include "ui/focus_ring.h"
#include "ui/form_text_field.h"
#include "ui/layout_helpers.h"
#include "ui/marquee_text.h"
#include "ui/notice_banner.h"
#include "ui/painters.h"
#include "ui/running_border.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"
#include "ui/two_column_flow_layout.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <functional>

namespace qw {

namespace {

// Makes a label with the style already applied. The format is forced to plain text because a label
// otherwise guesses: a sample such as "<b>Key</b>" would lose its tags and turn bold. Without a
// parent the label belongs to nobody until the caller puts it into a layout.
QLabel* text(const QString& s, const TextStyle& style, QWidget* parent = nullptr) {
    auto* l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    applyTextStyle(l, style);
    return l;
}

// A canvas for one painter; with an animation it loops a 0..1 value.
class PainterCanvas : public QWidget {
public:
    using Paint = std::function<void(QPainter&, QSizeF, double)>;
    // A loopMs above 0 starts an endless animation whose steps only schedule a repaint;
    // paintEvent() reads the value itself. At 0 there is no animation object, and the canvas
    // repaints only when Qt asks for it. The animation is a child of the canvas and is deleted
    // with it.
    PainterCanvas(QSize size, Paint paint, int loopMs = 0, QWidget* parent = nullptr)
        : QWidget(parent), paint_(std::move(paint)) {
        setFixedSize(size);
        if (loopMs > 0) {
            anim_ = new QVariantAnimation(this);
            anim_->setStartValue(0.0);
            anim_->setEndValue(1.0);
            anim_->setDuration(loopMs);
            anim_->setLoopCount(-1);
            connect(anim_, &QVariantAnimation::valueChanged, this, [this] { update(); });
            anim_->start();
            // Jumps ahead so that a picture taken right after building shows a state partway
            // through and not the start: with loopMs at 3000 the time becomes 2000, a value of
            // about 0.67. It has to follow start(), which rewinds a stopped animation.
            anim_->setCurrentTime(loopMs * 2 / 3);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A canvas without animation passes a fixed 0.65, so a paint function that shows progress
        // still gets a value partway.
        paint_(p, QSizeF(size()), anim_ ? anim_->currentValue().toDouble() : 0.65);
    }

private:
    // Called on each repaint for as long as the canvas lives, so whatever the function captures
    // must be a copy or outlive the canvas.
    Paint paint_;
    QVariantAnimation* anim_ = nullptr;
};

// A card: surface colour, border, radius 16.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::border(), 1));
        p.setBrush(AppColors::surface());
        // Drawn in by half a pixel so that the 1-wide pen lies on whole pixels: a card 200 wide
        // has its edges at 0.5 and 199.5, which covers the first and the last pixel column. On the
        // bare rect() half of the line would fall outside the widget and be cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }
};

// Stacks a widget over its caption and returns the box that now owns both, since adding a widget
// to an installed layout reparents it. The box itself has no parent until the caller adds it to a
// layout.
QWidget* labelled(const QString& caption, QWidget* w) {
    auto* box = new QWidget();
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(w, 0, Qt::AlignHCenter);
    auto* label = text(caption, AppTextStyles::caption());
    label->setAlignment(Qt::AlignHCenter);  // two-line captions centred line by line
    l->addWidget(label, 0, Qt::AlignHCenter);
    return box;
}

}  // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quillworth components"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    // The content follows the viewport's width and only its height scrolls. The horizontal bar is
    // off, so a card that cannot shrink to the window has no bar to reach its hidden part by.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(scroll_);
    OverlayHost::install(this);
    // Colours copied into style sheets, palettes and captions do not follow the theme by
    // themselves, so the content is made again and not just repainted. The window is the
    // connection's context, so the connection ends with it.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { rebuild(); });
    rebuild();
}

void GalleryWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The colour is looked up on each paint, so the update() that ends rebuild() is enough to
    // bring the window's own background over to a new theme.
    p.fillRect(rect(), AppColors::background());
}

// Wraps one group in a titled card. The name becomes the card's object name and also goes into
// sections_, paired with the card's pointer; that pointer holds only until the next rebuild(),
// which deletes the card with the old content.
QWidget* GalleryWindow::section(const QString& name, const QString& title, QWidget* body) {
    auto* card = new Card();
    card->setObjectName(name);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(20, 16, 20, 20);
    l->setSpacing(14);
    l->addWidget(text(title, AppTextStyles::titleLarge()));
    l->addWidget(body);
    sections_.append({name, card});
    return card;
}

void GalleryWindow::rebuild() {
    // Emptied first, because its pointers belong to the cards that setWidget() deletes further
    // down. section() fills it again in page order.
    sections_.clear();
    // Read while the old content is still in place, so that a theme change can leave the reader at
    // the same spot.
    const int scrollPos = scroll_->verticalScrollBar() ? scroll_->verticalScrollBar()->value() : 0;
    content_ = new QWidget();
    content_->setAutoFillBackground(false);
    QPalette pal = content_->palette();
    pal.setColor(QPalette::Window, AppColors::background());
    content_->setPalette(pal);
    // The colours go in as fixed text, so the sheet has to be set again for each theme. Both
    // places marked %1 get the background; the scroll handle gets the border colour brightened by
    // a factor of 1.4.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: %1; } QScrollArea > QWidget > QWidget { background: %1; }"
                       "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: %2; border-radius: 3px; min-height: 40px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(AppColors::background().name(), AppColors::border().lighter(140).name()));
    auto* col = new QVBoxLayout(content_);
    col->setContentsMargins(28, 24, 28, 40);
    col->setSpacing(20);

    auto* head = new QWidget();
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QWidget();
    auto* tl = new QVBoxLayout(titles);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(2);
    tl->addWidget(text(QStringLiteral("Components"), AppTextStyles::headlineMedium()));
    tl->addWidget(text(ThemeService::instance().isDark() ? QStringLiteral("Dark theme") : QStringLiteral("Light theme"),
                       AppTextStyles::bodyMediumSecondary()));
    hl->addWidget(titles, 1);
    auto* toggle = new AppButton(
        QStringLiteral("Switch theme"), [] { ThemeService::instance().toggle(); }, ButtonVariant::outline,
        ButtonSize::medium);
    toggle->setIcon(QStringLiteral("settings"));
    hl->addWidget(toggle, 0, Qt::AlignVCenter);
    col->addWidget(head);

    // These calls set the order of the page and of sections_ alike. A new group needs its own
    // method and one more line here.
    col->addWidget(section("typography", "Text styles", typography()));
    col->addWidget(section("palette", "Palette", palette()));
    col->addWidget(section("tokens", "Style tokens", tokens()));
    col->addWidget(section("buttons", "App button", buttons()));
    col->addWidget(section("fields", "Form text field", fields()));
    col->addWidget(section("overlays", "Toasts and sheets", overlays()));
    col->addWidget(section("marquee", "Marquee text", marquee()));
    col->addWidget(section("scripts", "Arabic and Japanese", scripts()));
    col->addWidget(section("surfaces", "Tappable surfaces, focus ring and glow", surfaces()));
    col->addWidget(section("painters", "Painters", painters()));
    col->addWidget(section("flow", "Two-column flow", flow()));
    col->addWidget(section("notice", "Notice banner", notice()));
    col->addWidget(section("icons", "Icons", icons()));
    // Takes up the spare height when the window is taller than the content, so the cards are not
    // stretched and stay at the top.
    col->addStretch(1);
    // Takes ownership of the finished content and deletes the previous one. The layout has to be
    // on content_ before this call, as QScrollArea does not show a widget whose layout is added
    // later.
    scroll_->setWidget(content_);
    // Has to come after setWidget(): a scroll bar clamps its value to the current range, and until
    // then that range is the old content's.
    scroll_->verticalScrollBar()->setValue(scrollPos);
    update();
}

QWidget* GalleryWindow::typography() {
    auto* w = new QWidget();
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(24);
    g->setVerticalSpacing(6);
    // Holds the functions and not their results, so each style is asked for when its row is built.
    // The first three entries must stay the display styles, because the loop picks the sample text
    // by row number.
    const QList<QPair<QString, std::function<TextStyle()>>> styles = {
        {"displayLarge", AppTextStyles::displayLarge},
        {"displayMedium", AppTextStyles::displayMedium},
        {"displaySmall", AppTextStyles::displaySmall},
        {"headlineMedium", AppTextStyles::headlineMedium},
        {"headlineSmall", AppTextStyles::headlineSmall},
        {"titleLarge", AppTextStyles::titleLarge},
        {"titleMedium", AppTextStyles::titleMedium},
        {"bodyLarge", AppTextStyles::bodyLarge},
        {"bodyMedium", AppTextStyles::bodyMedium},
        {"bodyMediumStrong", AppTextStyles::bodyMediumStrong},
        {"bodyMediumSecondary", AppTextStyles::bodyMediumSecondary},
        {"bodySmall", AppTextStyles::bodySmall},
        {"labelLarge", AppTextStyles::labelLarge},
        {"labelMedium", AppTextStyles::labelMedium},
        {"labelMediumSpaced", AppTextStyles::labelMediumSpaced},
        {"caption", AppTextStyles::caption},
        {"overline", AppTextStyles::overline},
        {"hint", AppTextStyles::hint},
        {"buttonLabel", AppTextStyles::buttonLabel},
        {"buttonLabelSmall", AppTextStyles::buttonLabelSmall},
    };
    int row = 0;
    for (const auto& [name, style] : styles) {
        const TextStyle s = style();
        g->addWidget(text(name, AppTextStyles::caption()), row, 0, Qt::AlignVCenter);
        // Rows 0 to 2 get two short words; from row 3 on, a longer sample with an amount and a
        // dash shows digits and punctuation as well.
        const QString sample =
            row < 3 ? QStringLiteral("Keys cut") : QStringLiteral("Transponder key %1 — ready").arg(formatMoney(2450));
        // A style may come without a colour of its own; its sample is then drawn in the primary
        // colour.
        auto* l = text(sample, s.color ? s : s.withColor(AppColors::primary()));
        g->addWidget(l, row, 1, Qt::AlignVCenter);
        ++row;
    }
    // After the 20 styles row is 20, so Arabic goes to row 20 and Japanese to 21. The caption uses
    // row as it stands and the sample moves it on, so the caption has to be added first.
    g->addWidget(text(QStringLiteral("Arabic"), AppTextStyles::caption()), row, 0);
    auto* ar = text(QString::fromUtf8("مفتاح السيارة جاهز — الفاتورة ١٢٣"), AppTextStyles::bodyLarge());
    // Set on this label alone, so the text starts at the right edge of its cell while the captions
    // keep their side.
    ar->setLayoutDirection(Qt::RightToLeft);
    g->addWidget(ar, row++, 1);
    g->addWidget(text(QStringLiteral("Japanese"), AppTextStyles::caption()), row, 0);
    g->addWidget(text(QString::fromUtf8("車の鍵の準備ができました。請求書を送信"), AppTextStyles::bodyLarge()), row++,
                 1);
    g->setColumnStretch(1, 1);
    return w;
}

QWidget* GalleryWindow::palette() {
    auto* w = new QWidget();
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    const QList<QPair<QString, QColor>> roles = {{"background", AppColors::background()},
                                                 {"surface", AppColors::surface()},
                                                 {"textPrimary", AppColors::textPrimary()},
                                                 {"textSecondary", AppColors::textSecondary()},
                                                 {"textMuted", AppColors::textMuted()},
                                                 {"primary", AppColors::primary()},
                                                 {"border", AppColors::border()}};
    for (const auto& [name, color] : roles) {
        // The init-capture copies the colour into the lambda. The paint function outlives the
        // loop, while the loop's own names refer into the local list, which is gone when the
        // method returns.
        auto* swatch = new PainterCanvas(QSize(84, 52), [color = color](QPainter& p, QSizeF s, double) {
            p.setPen(QPen(AppColors::border(), 1));
            p.setBrush(color);
            p.drawRoundedRect(QRectF(QPointF(0.5, 0.5), s - QSizeF(1, 1)), 10, 10);
        });
        l->addWidget(labelled(name + "\n" + color.name().toUpper(), swatch));
    }
    l->addStretch(1);
    return w;
}

// Every palette role in both modes (dark left, light right), then the size scales.
QWidget* GalleryWindow::tokens() {
    auto* w = new QWidget();
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::lg);
    auto* grid = new QGridLayout();
    grid->setSpacing(Spacing::md);
    const int perRow = 8;
    int i = 0;
    for (const ColorRole* role : Palette::all()) {
        // Keeps the role's pointer and reads both of its colours on each paint, so the role has to
        // live as long as the swatch. Only the outline depends on the current theme.
        auto* swatch = new PainterCanvas(QSize(96, 40), [role](QPainter& p, QSizeF s, double) {
            const QRectF box(QPointF(0.5, 0.5), s - QSizeF(1, 1));
            QPainterPath shape;
            shape.addRoundedRect(box, Radius::sm, Radius::sm);
            // The clip rounds the two square-cornered halves, each 48 of the 96 pixels wide.
            // restore() drops it before the outline is drawn, since a clip along the same path
            // would cut off the outer half of the pen.
            p.save();
            p.setClipPath(shape);
            p.fillRect(QRectF(0, 0, s.width() / 2, s.height()), role->dark);
            p.fillRect(QRectF(s.width() / 2, 0, s.width() / 2, s.height()), role->light);
            p.restore();
            p.setPen(QPen(AppColors::border(), 1));
            p.setBrush(Qt::NoBrush);
            p.drawPath(shape);
        });
        // Fills rows of eight: the tenth role has i = 9 and lands in row 1, column 1.
        grid->addWidget(labelled(QString::fromLatin1(role->name), swatch), i / perRow, i % perRow);
        ++i;
    }
    col->addLayout(grid);

    // Draws one line of a size scale. For spacing the value is the bar's width, so 12 gives a bar
    // of 12 by 16, and the floor of 2 keeps the smallest steps visible. For radii each sample is a
    // square of 48 with the value as its corner radius, in a paler fill. Capturing by reference
    // holds because the lambda is only called within this method.
    auto scaleRow = [&](const QString& title, const QList<QPair<QString, int>>& steps, bool radius) {
        auto* row = new QHBoxLayout();
        row->setSpacing(Spacing::lg);
        auto* name = text(title, AppTextStyles::labelMedium());
        name->setFixedWidth(120);
        row->addWidget(name);
        for (const auto& [label, value] : steps) {
            auto* c = new PainterCanvas(QSize(radius ? 48 : std::max(value, 2), radius ? 48 : 16),
                                        [value = value, radius](QPainter& p, QSizeF s, double) {
                                            p.setPen(Qt::NoPen);
                                            p.setBrush(withAlpha(AppColors::primary(), radius ? 0.25 : 1.0));
                                            p.drawRoundedRect(QRectF(QPointF(0, 0), s), radius ? value : 0,
                                                              radius ? value : 0);
                                        });
            row->addWidget(labelled(QStringLiteral("%1\n%2").arg(label).arg(value), c), 0, Qt::AlignBottom);
        }
        row->addStretch(1);
        col->addLayout(row);
    };
    scaleRow("Spacing",
             {{"xxs", Spacing::xxs},
              {"xs", Spacing::xs},
              {"sm", Spacing::sm},
              {"md", Spacing::md},
              {"lg", Spacing::lg},
              {"xl", Spacing::xl},
              {"xxl", Spacing::xxl},
              {"xxxl", Spacing::xxxl},
              {"huge", Spacing::huge}},
             false);
    scaleRow("Radius",
             {{"hairline", Radius::hairline},
              {"sm", Radius::sm},
              {"control", Radius::control},
              {"card", Radius::card},
              {"panel", Radius::panel},
              {"sheet", Radius::sheet}},
             true);
    // Each arg() fills the lowest marker left, so the nine calls must stay in the order of the
    // numbers in the text. The values come from the constants themselves, so the line follows when
    // one is changed.
    auto* sizes = text(QStringLiteral("Control heights %1 / %2 / %3 · icons %4–%5 · sidebar %6 · sheet %7 · "
                                      "theme fade %8 ms · sheet %9 ms")
                           .arg(ControlHeight::small)
                           .arg(ControlHeight::medium)
                           .arg(ControlHeight::large)
                           .arg(IconSize::xs)
                           .arg(IconSize::hero)
                           .arg(Layout::sidebarWidth)
                           .arg(Layout::sheetMaxWidth)
                           .arg(Durations::themeFade)
                           .arg(Durations::sheetSlide),
                       AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
    col->addWidget(sizes);
    return w;
}

QWidget* GalleryWindow::icons() {
    auto* w = new QWidget();
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(10);
    // Lists the icon folder of the source tree and not a fixed table, so a new SVG shows up here
    // without a change to the code. If the folder is not there, the list is empty and the card
    // shows its title alone.
    QDir dir(QString::fromUtf8(QW_SOURCE_DIR "/assets/icons"));
    int i = 0;
    for (const QString& f : dir.entryList({"*.svg"}, QDir::Files, QDir::Name)) {
        // Drops the four characters of the extension: "send.svg" becomes "send", the name AppIcons
        // is asked for.
        const QString name = f.chopped(4);
        auto* c = new PainterCanvas(QSize(40, 40), [name](QPainter& p, QSizeF s, double) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(AppColors::primary(), 0.10));
            p.drawRoundedRect(QRectF(QPointF(0, 0), s), 10, 10);
            // The icon of 24 is set in by 8 on each side, which fills the tile of 40: 8 + 24 + 8.
            AppIcons::paint(p, QRectF(8, 8, 24, 24), name, AppColors::textPrimary());
        });
        auto* cell = labelled(name, c);
        // The minimum keeps columns with short names from becoming narrower than the rest. Nine
        // cells make a row, so the eleventh icon, i = 10, goes to row 1, column 1.
        cell->setMinimumWidth(104);
        g->addWidget(cell, i / 9, i % 9);
        ++i;
    }
    return w;
}

QWidget* GalleryWindow::buttons() {
    auto* w = new QWidget();
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(12);
    g->setVerticalSpacing(12);
    const QList<QPair<QString, ButtonVariant>> variants = {
        {"Primary", ButtonVariant::primary}, {"Secondary", ButtonVariant::secondary},
        {"Outline", ButtonVariant::outline}, {"Ghost", ButtonVariant::ghost},
        {"Danger", ButtonVariant::danger},   {"Success", ButtonVariant::success}};
    int col = 0;
    // Builds one column per variant: the name in row 0, the three sizes in rows 1 to 3, the
    // disabled sample in row 4 and the loading one in row 5.
    for (const auto& [name, variant] : variants) {
        g->addWidget(text(name, AppTextStyles::overline()), 0, col);
        int row = 1;
        for (ButtonSize size : {ButtonSize::small, ButtonSize::medium, ButtonSize::large}) {
            auto* b = new AppButton(
                name, [] {}, variant, size);
            // Row 2 is the medium size, so each variant shows one button with an icon between two
            // without.
            if (row == 2) b->setIcon(QStringLiteral("check"));
            g->addWidget(b, row++, col, Qt::AlignLeft);
        }
        // Passes an empty callback where the other samples pass a lambda that does nothing. No
        // other call here disables the button, so the empty callback must not be filled in for the
        // sake of likeness.
        auto* disabled = new AppButton(QStringLiteral("Disabled"), {}, variant, ButtonSize::medium);
        g->addWidget(disabled, row++, col, Qt::AlignLeft);
        auto* loading = new AppButton(
            QStringLiteral("Saving"), [] {}, variant, ButtonSize::medium);
        // Nothing turns this off again, so the sample stays in its loading state for as long as
        // the page lives.
        loading->setLoading(true);
        g->addWidget(loading, row++, col, Qt::AlignLeft);
        ++col;
    }
    auto* wide = new AppButton(
        QStringLiteral("Full width: create invoice and send it to the client now"), [] {}, ButtonVariant::primary,
        ButtonSize::large);
    wide->setIcon(QStringLiteral("send"));
    wide->setFullWidth(true);
    // Row 7 lies below row 5, the last one the loop fills. The six variant columns are shared out
    // evenly: 0 to 2 for this button and 3 to 5 for the narrow one, so a seventh variant would lie
    // outside both spans.
    g->addWidget(wide, 7, 0, 1, 3);
    auto* narrow = new AppButton(
        QStringLiteral("A label far too long for this narrow button scrolls"), [] {}, ButtonVariant::outline,
        ButtonSize::medium);
    // Gives the long label less room than it needs. Without a fixed width the button would be free
    // to grow with its text across the three columns.
    narrow->setFixedWidth(200);
    g->addWidget(narrow, 7, 3, 1, 3, Qt::AlignLeft);
    return w;
}

// Lays out eight fields in four rows of two. Each has its own options object, so no setting
// carries over from one sample to the next, and what a block does not set stays at its default.
QWidget* GalleryWindow::fields() {
    auto* w = new QWidget();
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(20);
    g->setVerticalSpacing(12);
    FormTextFieldOptions name;
    name.label = QStringLiteral("Client name");
    name.hint = QStringLiteral("e.g. Jane Cooper");
    name.prefixIcon = QStringLiteral("person");
    name.helperText = QStringLiteral("As shown on the invoice");
    g->addWidget(new FormTextField(name), 0, 0);

    FormTextFieldOptions email;
    email.label = QStringLiteral("E-mail");
    email.keyboard = FieldKeyboard::email;
    email.prefixIcon = QStringLiteral("email");
    // Returns a message for bad text and nullopt for good text. It looks for an '@' and nothing
    // more, which is enough here: the text set below has none, so the message comes back.
    email.validator = [](const QString& t) -> std::optional<QString> {
        if (!t.contains('@')) return QStringLiteral("Enter a valid e-mail address");
        return std::nullopt;
    };
    auto* emailField = new FormTextField(email);
    emailField->setText(QStringLiteral("jane.cooper"));
    // Run by hand so that the error shows at once, without waiting for input. The text is set
    // first, as that is what gets checked.
    emailField->validate();
    g->addWidget(emailField, 0, 1);

    FormTextFieldOptions amount;
    amount.label = QStringLiteral("Amount");
    amount.prefixText = QStringLiteral("€");
    amount.keyboard = FieldKeyboard::decimal;
    amount.highlighted = true;
    auto* amountField = new FormTextField(amount);
    amountField->setText(QStringLiteral("149.90"));
    g->addWidget(amountField, 1, 0);

    FormTextFieldOptions pin;
    pin.label = QStringLiteral("Disabled");
    pin.enabled = false;
    pin.placeholder = QStringLiteral("Not editable");
    g->addWidget(new FormTextField(pin), 1, 1);

    FormTextFieldOptions secret;
    secret.label = QStringLiteral("Password");
    secret.obscure = true;
    secret.prefixIcon = QStringLiteral("lock");
    // Only a drawn icon, with no click handler of its own. Its colour is read on each paint.
    auto* eye = new PainterCanvas(QSize(22, 22), [](QPainter& p, QSizeF s, double) {
        AppIcons::paint(p, QRectF(QPointF(0, 0), s), QStringLiteral("visibility"), AppColors::textSecondary());
    });
    secret.suffix = eye;
    auto* secretField = new FormTextField(secret);
    secretField->setText(QStringLiteral("hunter22"));
    g->addWidget(secretField, 2, 0);

    FormTextFieldOptions search;
    search.prefixIcon = QStringLiteral("search");
    search.hint = QStringLiteral("Search clients, jobs, invoices");
    g->addWidget(new FormTextField(search), 2, 1);

    FormTextFieldOptions notes;
    notes.label = QStringLiteral("Notes");
    notes.maxLines = 3;
    notes.helperText = QStringLiteral("Three lines; longer notes scroll");
    auto* notesField = new FormTextField(notes);
    notesField->setText(QStringLiteral(
        "Spare key cut from code. Customer brings the second remote on Friday; battery replaced in both fobs."));
    g->addWidget(notesField, 3, 0);

    FormTextFieldOptions address;
    address.label = QStringLiteral("Address");
    address.maxLines = 4;
    address.prefixIcon = QStringLiteral("home");
    address.hint = QStringLiteral("Street, number\nPostcode and town");
    g->addWidget(new FormTextField(address), 3, 1);
    return w;
}

QWidget* GalleryWindow::marquee() {
    auto* w = new QWidget();
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto* fits = new MarqueeText(QStringLiteral("A short label fits and stays still"), AppTextStyles::bodyMedium());
    l->addWidget(fits);
    auto* box = new QWidget();
    // Keeps the box narrower than the text however wide the window is, so the text has to scroll.
    // The short label before it is in no such box and has the width of the card.
    box->setFixedWidth(320);
    auto* bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* longer = new MarqueeText(
        QStringLiteral("Volkswagen Golf VII 2017 — remote key programming, two spare blades and a new battery"),
        AppTextStyles::bodyMediumStrong());
    bl->addWidget(longer);
    l->addWidget(box);
    // The same kind of text while amounts are hidden above it.
    auto* hiddenBox = new QWidget();
    hiddenBox->setFixedWidth(520);
    auto* hl = new QVBoxLayout(hiddenBox);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(8);
    // Installed on this box and not on the window, so amounts elsewhere on the page are still
    // shown. It is switched to hidden before the children are added, so they are built into a box
    // that is already masked.
    AmountMaskScope::install(hiddenBox)->setHidden(true);
    // The three amounts agree: 2000 in all less 765.5 paid leaves 1234.5 open. They go through one
    // arg() call, which fills the markers in a single pass, so nothing inside a formatted amount
    // can be taken for a marker.
    hl->addWidget(new MarqueeText(QStringLiteral("Amounts hidden: open %1 of %2 — paid %3")
                                      .arg(formatMoney(1234.5), formatMoney(2000), formatMoney(765.5)),
                                  AppTextStyles::bodyMedium()));
    // An amount inside a button's label, so the mask can be checked there as well as in running
    // text.
    hl->addWidget(
        new AppButton(
            QStringLiteral("Take %1").arg(formatMoney(45.5)), [] {}, ButtonVariant::success, ButtonSize::small),
        0, Qt::AlignLeft);
    l->addWidget(hiddenBox);
    return w;
}

QWidget* GalleryWindow::scripts() {
    auto* w = new QWidget();
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(20);
    g->setVerticalSpacing(12);
    // One script's texts together with its direction. The loop below has no case for a particular
    // language, so a further script is one more entry in the list.
    struct Sample {
        QString name, button, label, hint, text, longText;
        Qt::LayoutDirection direction;
    };
    const QList<Sample> samples = {
        {QStringLiteral("Arabic"), QString::fromUtf8("إرسال الفاتورة"), QString::fromUtf8("اسم العميل"),
         QString::fromUtf8("مثال: أحمد علي"), QString::fromUtf8("مفتاح السيارة جاهز للاستلام"),
         QString::fromUtf8("برمجة مفتاح التحكم عن بعد لسيارة فولكس فاجن جولف مع شفرتين احتياطيتين وبطارية جديدة"),
         Qt::RightToLeft},
        {QStringLiteral("Japanese"), QString::fromUtf8("請求書を送信"), QString::fromUtf8("顧客名"),
         QString::fromUtf8("例：山田太郎"), QString::fromUtf8("車の鍵の準備ができました"),
         QString::fromUtf8("フォルクスワーゲン・ゴルフのリモコンキーのプログラミング、予備のブレード二本と新しい電池"),
         Qt::LeftToRight},
    };
    int row = 0;
    for (const Sample& s : samples) {
        g->addWidget(text(s.name, AppTextStyles::overline()), row, 0, 1, 3);
        ++row;
        auto* group = new QWidget();
        // Set on the group, from which children without a direction of their own inherit it: in
        // the Arabic row the button stands at the right, then the field, then the texts. The
        // application's direction is not touched, so the rest of the page keeps its own.
        group->setLayoutDirection(s.direction);
        auto* gl = new QHBoxLayout(group);
        gl->setContentsMargins(0, 0, 0, 0);
        gl->setSpacing(16);
        auto* b = new AppButton(
            s.button, [] {}, ButtonVariant::primary, ButtonSize::medium);
        b->setIcon(QStringLiteral("send"));
        gl->addWidget(b, 0, Qt::AlignTop);
        FormTextFieldOptions o;
        o.label = s.label;
        o.hint = s.hint;
        o.prefixIcon = QStringLiteral("person");
        auto* field = new FormTextField(o);
        field->setMinimumWidth(280);
        gl->addWidget(field, 1);
        auto* texts = new QWidget();
        auto* tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(8);
        tl->addWidget(text(s.text, AppTextStyles::titleMedium()));
        auto* m = new MarqueeText(s.longText, AppTextStyles::bodyMedium());
        // A fixed width, so the room for the long text does not grow with the window.
        m->setFixedWidth(300);
        tl->addWidget(m);
        gl->addWidget(texts, 1, Qt::AlignTop);
        // Each sample takes two rows, its heading and then its group: 0 and 1 for the first, 2 and
        // 3 for the second.
        g->addWidget(group, row, 0, 1, 3);
        ++row;
    }
    return w;
}

QWidget* GalleryWindow::surfaces() {
    auto* w = new QWidget();
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    // Builds the content of a tappable row: the icon, then the title over the subtitle, with the
    // spare width going to the texts. The result has no parent and is handed straight to a
    // surface. The icon's lambda copies the name, because the reference it came in by is good only
    // during the call.
    auto makeRow = [](const QString& icon, const QString& title, const QString& sub) {
        auto* c = new QWidget();
        auto* hl = new QHBoxLayout(c);
        hl->setContentsMargins(14, 12, 14, 12);
        hl->setSpacing(12);
        auto* ic = new PainterCanvas(QSize(22, 22), [icon](QPainter& p, QSizeF s, double) {
            AppIcons::paint(p, QRectF(QPointF(0, 0), s), icon, AppColors::primary());
        });
        hl->addWidget(ic);
        auto* texts = new QWidget();
        auto* tl = new QVBoxLayout(texts);
        tl->setContentsMargins(0, 0, 0, 0);
        tl->setSpacing(2);
        tl->addWidget(text(title, AppTextStyles::bodyMediumStrong()));
        tl->addWidget(text(sub, AppTextStyles::caption()));
        hl->addWidget(texts, 1);
        return c;
    };
    auto* a = new TappableSurface(
        makeRow(QStringLiteral("receipt"), QStringLiteral("Invoice 2024-118"),
                QStringLiteral("Keyboard focus ring shown")),
        [] {}, [] {}, 12);
    a->setBackground(AppColors::background(), AppColors::border());
    a->setMinimumWidth(280);
    // Show the ring as it looks with keyboard focus.
    a->focusRing()->setFocused(true);
    l->addWidget(a);
    // The second callback is empty here, where the surface before it has one that does nothing, so
    // both ways of making a surface are on the page.
    auto* b = new TappableSurface(
        makeRow(QStringLiteral("phone"), QStringLiteral("Call client"), QStringLiteral("Enter or Space activates")),
        [] {}, {}, 12);
    b->setBackground(AppColors::background(), AppColors::border());
    b->setMinimumWidth(280);
    l->addWidget(b);
    auto* glowOn = new PainterCanvas(QSize(56, 56), [](QPainter& p, QSizeF s, double) {
        // Centres an icon of 24 on the canvas of 56. The 16 pixels left on each side are the room
        // for the glow, as a widget cannot paint past its own edge.
        const QRectF icon(QPointF(16, 16), QSizeF(24, 24));
        p.save();
        // The glow is given a size but no position, so the origin is moved to the icon's corner at
        // (16, 16) first. It is moved back before the icon is drawn, because AppIcons::paint()
        // gets its rectangle in canvas coordinates; without restore() the icon would be shifted
        // twice.
        p.translate(icon.topLeft());
        IconGlowDecoration{1.0}.paint(p, icon.size());
        p.restore();
        AppIcons::paint(p, icon, QStringLiteral("search"), Palette::primary());
        Q_UNUSED(s);
    });
    l->addWidget(labelled(QStringLiteral("glow icon"), glowOn));
    l->addStretch(1);
    return w;
}

QWidget* GalleryWindow::painters() {
    auto* w = new QWidget();
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(18);
    l->setAlignment(Qt::AlignTop);
    // Copied into the paint lambdas below, so it stays fixed for the life of those canvases. A
    // theme change makes new ones through rebuild(), with the new value.
    const bool dark = ThemeService::instance().isDark();
    l->addWidget(
        labelled("countdown ring", new PainterCanvas(
                                       QSize(34, 34),
                                       [](QPainter& p, QSizeF s, double v) {
                                           const QColor accent = Palette::success();
                                           // The painter is made anew for each repaint and holds
                                           // only that frame's value, so nothing carries over from
                                           // one frame to the next.
                                           CountdownRingPainter{v, accent, withAlpha(accent, 0.15)}.paint(p, s);
                                       },
                                       3000)));
    {
        // A highlighted box with the light running round it.
        auto* box = new Card();
        box->setFixedSize(200, 100);
        auto* bl = new QVBoxLayout(box);
        bl->addWidget(text(QStringLiteral("Step 2 of 5"), AppTextStyles::labelLarge()), 0, Qt::AlignCenter);
        // The border is a child of the box but not in its layout, which would give it a place
        // below the label. It is laid over the whole box by hand, and that works because the size
        // was fixed before: rect() is already 200 by 100 and does not change later. Its radius of
        // 16 is the one Card draws with.
        auto* border = new RunningBorder({Palette::primary(), Palette::success()}, CornerRadii::all(16), true, box);
        border->setGeometry(box->rect());
        l->addWidget(labelled("running border", box));
    }
    l->addWidget(labelled("bin", new PainterCanvas(
                                     QSize(64, 76),
                                     [dark](QPainter& p, QSizeF s, double v) {
                                         // Turns the loop's 0 to 1 into 0 to -0.5; at the
                                         // two-thirds point where the canvas starts, the painter
                                         // gets about -0.33.
                                         BinIllustrationPainter{-0.5 * v, dark}.paint(p, s);
                                     },
                                     2000)));
    l->addWidget(labelled(
        "double outline", new PainterCanvas(QSize(120, 44), [](QPainter& p, QSizeF s, double) {
            DoubleOutlinePainter{CornerRadii::all(10), Palette::primary(), AppColors::background()}.paint(p, s);
        })));
    l->addWidget(labelled(
        "progress outline",
        new PainterCanvas(
            QSize(44, 44), [](QPainter& p, QSizeF s, double v) { ProgressOutlinePainter{v}.paint(p, s); }, 1500)));
    l->addWidget(labelled("strike-through", new PainterCanvas(
                                                QSize(160, 26),
                                                [dark](QPainter& p, QSizeF s, double v) {
                                                    // The text is drawn first and the painter runs over
                                                    // it, so the line lies on top of the letters. Both
                                                    // get the same text and the same style; if one is
                                                    // changed, the other has to follow for the line to
                                                    // match the words.
                                                    StrikeThroughPainter st;
                                                    st.text = QStringLiteral("Order key blanks");
                                                    st.style = AppTextStyles::bodyMedium();
                                                    st.progress = v;
                                                    st.lineColor = Palette::disabledText.forMode(dark);
                                                    p.setFont(st.style.font());
                                                    p.setPen(AppColors::textSecondary());
                                                    p.drawText(QRectF(QPointF(0, 0), s), Qt::AlignLeft | Qt::AlignTop,
                                                               st.text);
                                                    st.paint(p, s);
                                                },
                                                2000)));
    l->addWidget(labelled("checkerboard", new PainterCanvas(QSize(36, 36), [](QPainter& p, QSizeF s, double) {
                              QPainterPath clip;
                              clip.addEllipse(QRectF(QPointF(0, 0), s));
                              // Cuts the square pattern down to a circle. The clip need not be
                              // undone, because paintEvent() makes a new QPainter each time and
                              // draws nothing after this function.
                              p.setClipPath(clip);
                              CheckerboardPainter{}.paint(p, s);
                          })));
    l->addStretch(1);
    return w;
}

QWidget* GalleryWindow::flow() {
    auto* w = new QWidget();
    auto* lay = new TwoColumnFlowLayout(w);
    // Makes a card with a title and the given number of lines, counted from 1 in the text, so
    // lines = 2 gives three labels in all.
    auto block = [](const QString& title, int lines) {
        auto* c = new Card();
        auto* l = new QVBoxLayout(c);
        l->setContentsMargins(16, 14, 16, 14);
        l->addWidget(text(title, AppTextStyles::titleMedium()));
        for (int i = 0; i < lines; ++i)
            l->addWidget(text(QStringLiteral("Line %1 of details").arg(i + 1), AppTextStyles::bodySmall()));
        l->addStretch(1);  // a stretched block keeps its lines at the top
        return c;
    };
    // The order of these calls is the order in which the layout receives the blocks. With their
    // titles they hold 8, 3 and 2 labels, so it has blocks of uneven height to place.
    lay->addWidget(block(QStringLiteral("Client header"), 7));
    lay->addWidget(block(QStringLiteral("Contact"), 2));
    lay->addWidget(block(QStringLiteral("Notes (flows into the right column)"), 1));
    return w;
}

QWidget* GalleryWindow::notice() {
    auto* w = new QWidget();
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(16);
    // Builds the same banner over the same list twice, once per state, so that the two can be
    // compared side by side.
    for (bool acknowledged : {false, true}) {
        auto* list = new QWidget();
        auto* ll = new QVBoxLayout(list);
        ll->setContentsMargins(12, 12, 12, 12);
        for (const char* row : {"Audi A4 2019 · 4 keys", "BMW 320d 2016 · 2 keys", "Ford Focus 2012 · 1 key",
                                "Toyota Yaris 2020 · 3 keys"})
            ll->addWidget(text(QString::fromUtf8(row), AppTextStyles::bodyMedium()));
        ll->addStretch(1);
        // The title, body and button are passed as dotted keys and not as the words to show,
        // unlike most texts on this page.
        auto* banner = new NoticeBanner(list, QStringLiteral("vehicles.db_notice_title"),
                                        QStringLiteral("vehicles.db_notice_body"), QStringLiteral("common.understood"),
                                        acknowledged, {}, QStringLiteral("info"));
        // One size for both states, so the banner's size does not shift with what it shows.
        banner->setFixedSize(420, 200);
        l->addWidget(labelled(acknowledged ? QStringLiteral("acknowledged") : QStringLiteral("waiting"), banner));
    }
    l->addStretch(1);
    return w;
}

QWidget* GalleryWindow::overlays() {
    auto* w = new QWidget();
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    // The second string of each pair is the key that openOverlay() compares with, so the two
    // places have to be changed together; a key it does not know opens nothing.
    const QList<QPair<QString, QString>> actions = {{"Success toast", "toast"},    {"Error toast", "toast-error"},
                                                    {"Confirm sheet", "confirm"},  {"Date picker", "date"},
                                                    {"Date and time", "datetime"}, {"Action sheet", "action"}};
    for (const auto& [label, which] : actions) {
        // The key is copied into the lambda, which runs on a click, long after the loop and the
        // local list are gone.
        auto* b = new AppButton(
            label, [this, which = which] { openOverlay(which); }, ButtonVariant::secondary, ButtonSize::small);
        l->addWidget(b);
    }
    l->addStretch(1);
    return w;
}

// Opens one overlay over this window, chosen by key. Two of the keys, "rtl" and "time", have no
// button in overlays() and are reached by calling this directly. The results of the sheets are not
// read, so confirming a deletion here deletes nothing.
void GalleryWindow::openOverlay(const QString& which) {
    if (which == "toast") {
        showToast(this, QStringLiteral("Invoice saved and sent to the client"), ToastType::success,
                  ToastOptions{3000, QStringLiteral("UNDO"), [] {}});
    } else if (which == "toast-error") {
        showErrorToast(this, QStringLiteral("No internet connection. Your changes are kept and will sync later."));
    } else if (which == "rtl") {
        // Right-to-left as an Arabic user sees it: the toast and a sheet mirrored.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        showToast(this, QString::fromUtf8("تم حفظ الفاتورة وإرسالها إلى العميل"), ToastType::success,
                  ToastOptions{3000, QString::fromUtf8("تراجع"), [] {}});
        ConfirmOptions o;
        o.showCancel = true;
        o.confirmLabel = QString::fromUtf8("حذف");
        o.cancelLabel = QString::fromUtf8("إلغاء");
        auto t = showConfirmSheet(this, QString::fromUtf8("ستتم إزالة المهمة وصورها من جميع الأجهزة."),
                                  QString::fromUtf8("حذف هذه المهمة؟"), o);
    } else if (which == "confirm") {
        ConfirmOptions o;
        o.showCancel = true;
        o.confirmLabel = QStringLiteral("Delete");
        auto t = showConfirmSheet(this, QStringLiteral("The job and its photos are removed on all devices."),
                                  QStringLiteral("Delete this job?"), o);
    } else if (which == "date" || which == "datetime") {
        // Read once, so that the starting value and both limits, a year back and a year ahead,
        // rest on the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        // The two keys share this branch and differ in one flag, which is true for "datetime" and
        // false for "date".
        auto t = showAppDatePicker(this, now.addYears(-1), now, now.addYears(1),
                                   DatePickerOptions{which == "datetime", DatePickerMode::day});
    } else if (which == "time") {
        auto t = showTimeOfDaySheet(this, QTime(9, 30));
    } else if (which == "action") {
        // The rows differ so that each form is seen once: the first has a second line of text, the
        // second a colour of its own, and the last is the only one to pass true for its flag. The
        // print row has none of these and serves as the plain case.
        QList<ActionSheetItem> items = {
            {QStringLiteral("email"), QStringLiteral("Send by e-mail"), QStringLiteral("PDF attached"), [] {}, false,
             std::nullopt, nullptr},
            {QStringLiteral("share"), QStringLiteral("Share"), {}, [] {}, false, Palette::success(), nullptr},
            {QStringLiteral("print"), QStringLiteral("Print receipt"), {}, [] {}, false, std::nullopt, nullptr},
            {QStringLiteral("delete"), QStringLiteral("Delete invoice"), {}, [] {}, true, std::nullopt, nullptr}};
        auto t = showActionSheet(items, this,
                                 ActionSheetHeader{QStringLiteral("receipt"), QStringLiteral("Invoice 2024-118"),
                                                   QStringLiteral("Jane Cooper · %1").arg(formatMoney(149.9))});
    }
}

}  // namespace qw
