/*
 * Builds the phone input from a painted box that holds a country button and a line edit, and the
 * overlay menu where a country is picked. The field owns the state: the chosen country, the
 * national text, a flag for a number no country was matched to, and the shown error. The menu gets
 * pointers into phoneCountries() and answers through callbacks, which lead back into
 * selectCountry, filterCountries and closeCountryMenu. Typed text and picked countries both end in
 * onChanged with the composed number, while errors change only through validateField. The menu is
 * a child of the host's window and not of the field, so the field has to close it itself.
 */
#include "ui/inputs/phone_number_field.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "settings/settings_service.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/focus_ring.h"
#include "ui/inputs/painted_box.h"
#include "ui/inputs/phone_text.h"
#include "ui/paint_util.h"
#include "ui/painters.h"
#include "ui/style/component_styles.h"
#include "ui/style/input_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/style_sheets.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/ui_text.h"

namespace qw {

namespace {

// Under a country row: the hover and keyboard selection fill; the row's own texts lie on top.
class CountryRowHighlight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Must stay equal to the fixed height set in makeCountryRow, because that row widget is laid
    // over the item.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {0, InputMetrics::countryRowHeight};
    }
    // The base class is not called, so the item's own text, kept for keyboard search, is not drawn
    // a second time beneath the row's labels.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus | QStyle::State_Selected))
            p->fillRect(option.rect, Palette::raised());
    }
};

// A country row: flag, name with an ellipsis, and the dial code in the accent colour. Clicks
// pass through to the list, which selects and activates the row.
QWidget* makeCountryRow(const PhoneCountry& country, const QString& languageCode) {
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->setFixedHeight(InputMetrics::countryRowHeight);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Spacing::lg, 0, Spacing::lg, 0);
    line->setSpacing(Spacing::md);
    TextStyle flagStyle;
    flagStyle.size = InputMetrics::flagSize;
    auto* flag = new AppText(country.flag, flagStyle, 0, row);
    auto* name = new AppText(country.localizedName(languageCode), AppTextStyles::bodySmall(), 0, row);
    name->setEllipsis(true);
    auto* dial = new AppText(QLatin1Char('+') + country.dialCode,
                             AppTextStyles::bodySmall().withWeight(600).withColor(Palette::primary()), 0, row);
    line->addWidget(flag, 0, Qt::AlignVCenter);
    // The name alone has a stretch factor, so it takes the spare width and pushes the dial code to
    // the right edge.
    line->addWidget(name, 1, Qt::AlignVCenter);
    line->addWidget(dial, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

// ---------------------------------------------------------------- menu

CountryCodeMenu::CountryCodeMenu(Options options, QWidget* parent)
    : OverlayEntry(parent), options_(std::move(options)), panel_(nullptr), search_(nullptr), list_(nullptr) {
    panel_ = new PaintedBox(
        [](QPainter& p, const QRectF& r) {
            const double radius = InputMetrics::countryMenuRadius;
            paintBoxShadow(p, r, radius, {Palette::shadow(), QPointF(0, 4), 8, 0});
            p.fillPath(roundedRectPath(r, CornerRadii::all(radius)), Palette::surface());
        },
        this);
    auto* col = new QVBoxLayout(panel_);
    col->setContentsMargins(0, 0, 0, Spacing::sm);
    col->setSpacing(0);
    FormTextFieldOptions so;
    so.hint = uiText(QStringLiteral("common.search"));
    so.prefixIcon = QStringLiteral("search");
    so.showErrorLine = false;
    so.dense = true;
    so.contentPadding = QMargins(InputMetrics::countrySearchPadH, InputMetrics::countrySearchPadV,
                                 InputMetrics::countrySearchPadH, InputMetrics::countrySearchPadV);
    so.outlineRadius = InputMetrics::countrySearchRadius;
    so.onChanged = [this](const QString& t) {
        if (options_.onSearchChanged) options_.onSearchChanged(t);
    };
    auto* searchField = new FormTextField(so, panel_);
    search_ = searchField->input();
    auto* searchBox = new QWidget(panel_);
    auto* sl = new QVBoxLayout(searchBox);
    const int pad = InputMetrics::countryMenuPadding;
    sl->setContentsMargins(pad, pad, pad, pad);
    sl->addWidget(searchField);
    col->addWidget(searchBox);
    list_ = new QListWidget(panel_);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setItemDelegate(new CountryRowHighlight(list_));
    // Lets the view measure one item for the whole list, which holds because the delegate gives
    // the same height for each row.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    StyleSheets::applySheetScrollList(list_);
    list_->viewport()->setAutoFillBackground(false);
    col->addWidget(list_, 1);
    // The row number is also the index into options_.countries, so both lists must keep the same
    // order; setCountries replaces them together. The callback comes last, as the field's handler
    // closes this menu.
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < options_.countries.size() && options_.onSelect)
            options_.onSelect(*options_.countries[row]);
    });
    // Forwards a click as an activation, so picking with the mouse takes the same path through the
    // handler above.
    connect(list_, &QListWidget::itemClicked, list_, &QListWidget::itemActivated);
    // Rows are built as they scroll into view, so a new search stays quick.
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { buildShownRows(); });
    // A viewport that grows or is first shown uncovers rows without any scrolling, so these events
    // have to build rows too.
    list_->viewport()->installEventFilter(this);
    // The list is taken by value, so the member is copied before setCountries assigns to it.
    setCountries(options_.countries);

    // When an ancestor moves, the anchor gets no move event of its own although its place in the
    // window changes. The filter therefore sits on the whole chain, up to and including the menu's
    // parent.
    for (QWidget* w = options_.anchor; w; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_ << w;
        if (w == parent) break;
    }
}

// Stores pointers without owning them, so the countries must outlive the menu. The scroll position
// is reset before rows are built, because buildShownRows works from what is visible at that
// moment.
void CountryCodeMenu::setCountries(QList<const PhoneCountry*> countries) {
    options_.countries = std::move(countries);
    list_->clear();
    // The item keeps the name too: typing on the list jumps to a country.
    for (const PhoneCountry* c : options_.countries) list_->addItem(c->localizedName(options_.languageCode));
    list_->scrollToTop();
    buildShownRows();
}

// Finds the rows at the top and bottom edge of the viewport and gives widgets to that span. If
// rows were 40 px high, a 300 px view scrolled by 80 would cover 80 to 379, which is rows 2 to 9.
// When no item lies at the bottom edge, as in a short search result, the span runs to the last
// row.
void CountryCodeMenu::buildShownRows() {
    if (list_->count() == 0) return;
    const QRect view = list_->viewport()->rect();
    const QModelIndex first = list_->indexAt(view.topLeft());
    const QModelIndex last = list_->indexAt(QPoint(view.left(), view.bottom()));
    const int from = first.isValid() ? first.row() : 0;
    const int to = last.isValid() ? last.row() : list_->count() - 1;
    for (int row = from; row <= to && row < options_.countries.size(); ++row) {
        QListWidgetItem* item = list_->item(row);
        // A row built earlier is kept, so scrolling back costs nothing; the widgets go when
        // setCountries clears the list.
        if (!list_->itemWidget(item))
            list_->setItemWidget(item, makeCountryRow(*options_.countries[row], options_.languageCode));
    }
}

// Covers the whole window from the parent's origin, so clicks beside the panel land on this
// widget.
void CountryCodeMenu::placeInOverlay(const QRect& windowRect) {
    setGeometry(QRect(QPoint(0, 0), windowRect.size()));
    reposition();
}

// The callback goes first because the owner clears its own pointer to the menu there. Without one
// the menu leaves through its host, and without a host it deletes itself.
bool CountryCodeMenu::closeAsPopup() {
    if (options_.onDismiss) {
        options_.onDismiss();
    } else if (OverlayHost* host = OverlayHost::of(parentWidget())) {
        host->remove(this);
    } else {
        hide();
        deleteLater();
    }
    return true;
}

// Hangs the panel under the lower left corner of the anchor, in the parent's coordinates. With an
// anchor 48 px high and a gap of 4, the panel would start 52 px below the anchor's top. The parent
// must be an ancestor of the anchor for mapTo to work.
void CountryCodeMenu::reposition() {
    QWidget* anchor = options_.anchor;
    if (!anchor || !parentWidget()) return;
    // A widget scrolled out of its view still counts as visible, but its visible region is empty;
    // the panel is hidden then and comes back with the anchor.
    const bool onScreen = anchor->isVisible() && !anchor->visibleRegion().isEmpty();
    panel_->setVisible(onScreen);
    const QPoint at = anchor->mapTo(parentWidget(), QPoint(0, anchor->height() + InputMetrics::countryMenuGap));
    panel_->setGeometry(at.x(), at.y(), options_.width, options_.height);
}

bool CountryCodeMenu::eventFilter(QObject* watched, QEvent* event) {
    // Handled apart from the anchor chain: changes of the viewport concern which rows exist, not
    // where the panel lies.
    if (watched == list_->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) buildShownRows();
        return OverlayEntry::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    // Waits for the event loop, so that layouts still being worked through have settled before the
    // anchor's position is read. With this as context, the call is dropped if the menu is
    // destroyed first.
    case QEvent::Hide: QTimer::singleShot(0, this, [this] { reposition(); }); break;
    default: break;
    }
    return OverlayEntry::eventFilter(watched, event);
}

void CountryCodeMenu::paintEvent(QPaintEvent*) {
    // Invisible, but it takes every click around the panel.
    QPainter p(this);
    p.fillRect(rect(), tinted(Palette::shadow, 1.0 / 255)());
}

// Accepting the press keeps it from travelling on to the parent. Nothing may follow the callback
// that relies on the menu still being open.
void CountryCodeMenu::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (options_.onDismiss) options_.onDismiss();
}

// ---------------------------------------------------------------- field

PhoneNumberField::PhoneNumberField(PhoneNumberFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
    // An ISO code passed by the caller wins over the default from the settings. It also serves
    // below as the preferred country when the initial number is split.
    const QString initialIso =
        options_.initialCountryCode.value_or(SettingsService::instance().defaultPhoneCountryCode());
    const auto& all = phoneCountries();
    for (const PhoneCountry& c : all)
        if (c.isoCode == initialIso) {
            // Points into the list that phoneCountries() returns by reference, so the field does
            // not own the country.
            selected_ = &c;
            break;
        }
    // An unknown code falls back to the first country, which leaves selected_ null only when the
    // list is empty.
    if (!selected_ && !all.empty()) selected_ = &all.front();

    auto* col = new QVBoxLayout(this);
    // The same side inset as the form's text fields, so their boxes line up.
    col->setContentsMargins(Layout::fieldSideInset, 0, Layout::fieldSideInset, 0);
    col->setSpacing(0);
    if (!options_.label.isEmpty()) {
        auto* label = new QLabel(options_.label, this);
        applyTextStyle(label, AppTextStyles::labelMedium().withWeight(500).withColor(Palette::textSecondary()));
        col->addWidget(label);
        col->addSpacing(Spacing::sm);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::sm);
    if (options_.leading) row->addWidget(options_.leading);
    box_ = new PaintedBox([this](QPainter& p, const QRectF& r) { paintBox(p, r); }, this);
    row->addWidget(box_, 1);
    col->addLayout(row);

    auto* boxRow = new QHBoxLayout(box_);
    const int border = InputMetrics::phoneBorder;
    // Leaves an edge of phoneBorder free of children for the outline that paintBox draws.
    boxRow->setContentsMargins(border, border, border, border);
    boxRow->setSpacing(0);
    // Draws flag, dial code and arrow from left to right. The steps of x must match the sum in
    // refreshCountryButton, which sets the button's width; a change to one needs the same change
    // in the other.
    countryContent_ = new PaintedBox(
        [this](QPainter& p, const QRectF& r) {
            if (!selected_) return;
            QFont flagFont = AppTextStyles::bodyMedium().font();
            flagFont.setPixelSize(InputMetrics::flagSize);
            // Measured with the enlarged flag font, since the text font would give a different
            // width and shift the dial code.
            const double flagW = QFontMetricsF(flagFont).horizontalAdvance(selected_->flag);
            double x = r.left() + InputMetrics::countryButtonPadH;
            p.setFont(flagFont);
            p.setPen(Palette::textPrimary());
            p.drawText(QRectF(x, r.top(), flagW, r.height()), Qt::AlignVCenter, selected_->flag);
            x += flagW + InputMetrics::flagGap;
            const TextStyle dial = AppTextStyles::bodyMedium().withWeight(500);
            const QString code = QLatin1Char('+') + selected_->dialCode;
            const double codeW = QFontMetricsF(dial.font()).horizontalAdvance(code);
            p.setFont(dial.font());
            p.setPen(Palette::textPrimary());
            p.drawText(QRectF(x, r.top(), codeW + 1, r.height()), Qt::AlignVCenter, code);
            x += codeW + Spacing::xs;
            AppIcons::paint(p, QRectF(x, r.center().y() - IconSize::xl / 2.0, IconSize::xl, IconSize::xl),
                            QStringLiteral("expand_more"), Palette::textSecondary());
        },
        box_);
    // Presses pass through the painted content to the tappable surface around it.
    countryContent_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button's own ring stays off: under keyboard focus a ring of radius 12 goes round
    // its content instead.
    auto* contentRing = new KeyboardFocusRing(countryContent_, Radius::card);
    countryButton_ = new TappableSurface(
        contentRing, [this] { toggleCountryMenu(); }, {}, InputMetrics::phoneRadius - 1, box_);
    countryButton_->setShowFocusRing(false);
    countryButton_->setAccessibleName(uiText(QStringLiteral("auth.phone")));
    boxRow->addWidget(countryButton_);
    auto* divider = new PaintedBox([](QPainter& p, const QRectF& r) { p.fillRect(r, Palette::border()); }, box_);
    divider->setFixedWidth(InputMetrics::phoneBorder);
    boxRow->addWidget(divider);

    input_ = new QLineEdit(box_);
    StyleSheets::applyBareTextInput(input_);
    input_->setTextMargins(InputMetrics::numberPadH, 0, InputMetrics::numberPadH, 0);
    applyTextStyle(input_, AppTextStyles::bodyMedium().withColor(Palette::textPrimary()));
    // Rounds the line height up so no part of the text is cut: a height of 20.3 gives 21, plus the
    // padding above and below.
    input_->setFixedHeight(int(std::ceil(AppTextStyles::bodyMedium().lineHeightPx())) + 2 * InputMetrics::numberPadV);
    input_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Accepts digits, white space, hyphens, brackets and plus signs in any order, and an empty
    // text. Input with another character is refused whole, so pasting "12 x" changes nothing.
    // Whether there are enough digits is left to validate.
    input_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\d\\s\\-\\(\\)\\+]*")), input_));
    input_->installEventFilter(this);
    boxRow->addWidget(input_, 1);
    // This signal also fires when code calls setText, which is why such calls are wrapped in
    // settingText_.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& t) { textChanged(t); });
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (options_.onSubmitted) options_.onSubmitted();
    });

    errorLine_ = new PaintedBox(
        [](QPainter& p, const QRectF& r) {
            AppIcons::paint(p, QRectF(r.left() + Spacing::xs, r.top() + Spacing::xs + 1, IconSize::xs, IconSize::xs),
                            QStringLiteral("error_outline"), Palette::danger());
        },
        this);
    auto* el = new QHBoxLayout(errorLine_);
    // The left margin holds the icon's width with a gap on both sides, since the icon is painted
    // and takes no place in the layout.
    el->setContentsMargins(Spacing::xs + IconSize::xs + Spacing::xs, Spacing::xs, 0, 0);
    errorText_ = new QLabel(errorLine_);
    errorText_->setWordWrap(true);
    applyTextStyle(errorText_, AppTextStyles::caption().withColor(Palette::danger()));
    el->addWidget(errorText_);
    col->addWidget(errorLine_);
    errorLine_->hide();

    // The input's colour was fixed when its style was applied, so it is applied again; paintBox
    // reads the palette on each paint and needs only an update.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        applyTextStyle(input_, AppTextStyles::bodyMedium().withColor(Palette::textPrimary()));
        update();
        box_->update();
    });

    // Has to come after input_ exists, as it writes the text there, and before the button is
    // sized, as the number may bring another country with it.
    if (options_.initialPhone && !options_.initialPhone->isEmpty())
        applyInitialPhone(*options_.initialPhone, initialIso);
    refreshCountryButton();
}

// The menu's callbacks hold a plain pointer to this field, so the menu must be closed before the
// field goes.
PhoneNumberField::~PhoneNumberField() { closeCountryMenu(); }

QString PhoneNumberField::languageCode() const {
    return options_.languageCode.isEmpty() ? currentLanguageCode() : options_.languageCode;
}

// A number that cannot be split leaves the field as it was. If no country comes out of it, the
// earlier choice stays; raw_ then tells selectCountry whether a dial code may still have to be
// taken out of the text.
void PhoneNumberField::applyInitialPhone(const QString& phone, const QString& preferredIso) {
    const auto parsed = splitPhoneNumber(phone, preferredIso);
    if (!parsed) return;
    if (parsed->country) selected_ = parsed->country;
    national_ = parsed->number;
    raw_ = parsed->unmatched;
    // Keeps textChanged from reporting a prefilled number to the caller as if the user had typed
    // it.
    settingText_ = true;
    input_->setText(national_);
    settingText_ = false;
}

// Removes white space but leaves hyphens and brackets. With dial code 49, "151 23-4" becomes
// "+4915123-4", while "+44 20 79" becomes "+442079" whatever country is chosen. An empty text
// gives the bare "+49".
QString PhoneNumberField::fullNumber() const {
    QString text = national_;
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    // A number typed with its own "+" already carries its dial code.
    if (text.startsWith(QLatin1Char('+'))) return text;
    return QLatin1Char('+') + (selected_ ? selected_->dialCode : QString()) + text;
}

// Goes by digits and not by length, so an optional field holding just "(" or "-" still counts as
// blank.
bool PhoneNumberField::isBlankOptional() const { return !options_.isRequired && hasNoDigits(national_); }

QString PhoneNumberField::reported() const { return isBlankOptional() ? QString() : fullNumber(); }

// The blank check reads the field's own text, and the later checks read the argument. Digits of
// the dial code count too: "+4915123" has 7. The caller's validator comes last and so sees only
// values that have enough digits.
std::optional<QString> PhoneNumberField::validate(const std::optional<QString>& value) const {
    if (isBlankOptional()) return std::nullopt;
    if (!value || value->trimmed().isEmpty()) return uiText(QStringLiteral("common.required"));
    if (digitCount(*value) < InputMetrics::minPhoneDigits) return uiText(QStringLiteral("auth.phone_invalid"));
    if (options_.validator) return options_.validator(*value);
    return std::nullopt;
}

bool PhoneNumberField::validateField() {
    // The dial code alone is no number: an empty box is a missing one.
    setShownError(validate(national_.trimmed().isEmpty() ? QString() : fullNumber()));
    return !error_.has_value();
}

// The error is stored even when showErrorText is off; the line below then stays hidden, but the
// border still turns red and error() still returns it.
void PhoneNumberField::setShownError(std::optional<QString> error) {
    error_ = std::move(error);
    errorText_->setText(error_.value_or(QString()));
    errorLine_->setVisible(options_.showErrorText && error_.has_value());
    box_->update();
}

void PhoneNumberField::textChanged(const QString& text) {
    // Callers that set the text themselves have already updated national_, and they decide on
    // their own whether to report.
    if (settingText_) return;
    national_ = text;
    // Typing never validates: a shown error stays until the form checks again.
    box_->update();
    if (options_.onChanged) options_.onChanged(reported());
}

// Adds up the parts in the order they are painted and rounds up. For example, paddings of 12
// twice, a flag of 20, a gap of 6, a code of 30.4, a space of 4 and an icon of 20 make 104.4, so
// 105 plus two borders.
void PhoneNumberField::refreshCountryButton() {
    if (!selected_) return;
    QFont flagFont = AppTextStyles::bodyMedium().font();
    flagFont.setPixelSize(InputMetrics::flagSize);
    const double w = InputMetrics::countryButtonPadH * 2 + QFontMetricsF(flagFont).horizontalAdvance(selected_->flag) +
                     InputMetrics::flagGap +
                     QFontMetricsF(AppTextStyles::bodyMedium().withWeight(500).font())
                         .horizontalAdvance(QLatin1Char('+') + selected_->dialCode) +
                     Spacing::xs + IconSize::xl;
    countryButton_->setFixedWidth(int(std::ceil(w)) + 2 * InputMetrics::phoneBorder);
    countryContent_->update();
}

void PhoneNumberField::paintBox(QPainter& p, const QRectF& r) {
    const bool focused = input_->hasFocus();
    const double width = focused ? 2 : 1;
    // An error takes precedence over focus for the colour, while the width above depends on focus
    // alone.
    QColor border = error_ ? Palette::danger() : focused ? Palette::primary() : Palette::border();
    // A stroke lies half on each side of its path, so the path moves in by half the width. At
    // width 2 in a box from 0 to 48 it runs from 1 to 47, and the stroke fills 0 to 48 without
    // being cut off.
    const QRectF box = r.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    const QPainterPath path = roundedRectPath(box, CornerRadii::all(InputMetrics::phoneRadius));
    p.fillPath(path, Palette::surface());
    p.setPen(QPen(border, width));
    p.drawPath(path);
}

bool PhoneNumberField::eventFilter(QObject* watched, QEvent* event) {
    // The outline depends on the input's focus, but the box is another widget and would not
    // repaint by itself. The event is passed on, so the input still handles it.
    if (watched == input_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) box_->update();
    return QWidget::eventFilter(watched, event);
}

void PhoneNumberField::toggleCountryMenu() {
    if (menu_) {
        closeCountryMenu();
        return;
    }
    // Opening waits until the current click has been dealt with, so the menu does not appear and
    // take the focus in the middle of it.
    QPointer<PhoneNumberField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->openCountryMenu();
    });
}

void PhoneNumberField::openCountryMenu() {
    // Checked again here because the opening is delayed: the field may have been hidden, or a
    // second request may have opened the menu already. A box without width has not been laid out
    // and could not give the panel its size.
    if (menu_ || !isVisible() || box_->width() <= 0) return;
    OverlayHost* host = OverlayHost::of(this);
    if (!host) return;
    const QString lang = languageCode();
    menuCountries_.clear();
    for (const PhoneCountry& c : phoneCountries()) menuCountries_ << &c;
    // A stable sort keeps countries with equal names in the order of the source list.
    std::stable_sort(menuCountries_.begin(), menuCountries_.end(),
                     [&lang](const PhoneCountry* a, const PhoneCountry* b) {
                         return a->localizedName(lang) < b->localizedName(lang);
                     });
    CountryCodeMenu::Options o;
    o.anchor = box_;
    o.width = box_->width();
    o.height = InputMetrics::countryMenuHeight;
    o.countries = menuCountries_;
    o.languageCode = lang;
    o.onSelect = [this](const PhoneCountry& c) { selectCountry(c); };
    o.onDismiss = [this] { closeCountryMenu(); };
    o.onSearchChanged = [this](const QString& t) { filterCountries(t); };
    // Belonging to the window lets the panel reach beyond the field and its containers.
    menu_ = new CountryCodeMenu(o, host->window());
    host->insert(menu_);
    menu_->show();
    menu_->raise();
    // Comes after show, so that the search box is visible when it takes the focus and typing
    // filters at once.
    menu_->search()->setFocus(Qt::PopupFocusReason);
}

void PhoneNumberField::closeCountryMenu() {
    if (!menu_) return;
    // The member is cleared before anything else happens, so a nested call returns at the top and
    // toggleCountryMenu sees the menu as closed even if its deletion comes later.
    CountryCodeMenu* menu = menu_;
    menu_ = nullptr;
    menu->hide();
    if (OverlayHost* host = OverlayHost::of(menu->parentWidget()))
        host->remove(menu);
    else
        menu->deleteLater();
}

// Starts from the full list on each call and not from the last result, so deleting a letter brings
// countries back. The search text is lower-cased and folded once, before the loop. Without an open
// menu only menuCountries_ changes.
void PhoneNumberField::filterCountries(const QString& search) {
    const QString lang = languageCode();
    const QString folded = foldLatinAccents(search.toLower());
    menuCountries_.clear();
    for (const PhoneCountry& c : phoneCountries())
        if (countryMatchesQuery(c, folded)) menuCountries_ << &c;
    std::stable_sort(menuCountries_.begin(), menuCountries_.end(),
                     [&lang](const PhoneCountry* a, const PhoneCountry* b) {
                         return a->localizedName(lang) < b->localizedName(lang);
                     });
    if (menu_) menu_->setCountries(menuCountries_);
}

// Keeps the address of the country, so the argument must be a lasting entry such as those of
// phoneCountries(), not a temporary.
void PhoneNumberField::selectCountry(const PhoneCountry& country) {
    selected_ = &country;
    // A text that kept its own "+" would make fullNumber ignore the country just picked. The dial
    // code is therefore stripped once, and clearing raw_ leaves the text alone on later picks.
    if (raw_) {
        national_ = stripDialCode(national_, country);
        raw_ = false;
        // Without this guard the new text would go through textChanged and the caller would be
        // told twice.
        settingText_ = true;
        input_->setText(national_);
        settingText_ = false;
    }
    refreshCountryButton();
    box_->update();
    // The dial code is part of the number, so a new country is reported as a changed number too,
    // before the country itself. Picking the current country again also reports.
    if (options_.onChanged) options_.onChanged(reported());
    if (options_.onCountryChanged) options_.onCountryChanged(country.isoCode);
    closeCountryMenu();
}

}  // namespace qw
