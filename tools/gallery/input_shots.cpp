// Shots of the choice and phone inputs: dropdowns closed, unfolded and grown into their menu
// (downward and upward), the phone field with its country menu, the phone list, suggestion
// chips and the purchase-basis editor.
#include "gallery_shots.h"

#include "settings/phone_countries.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/inputs/phone_list_editor.h"
#include "ui/inputs/phone_number_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/overlay_host.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Builds one page for each input and brings it into the state to be shown: unfolded, with its menu
// open, or with an error. column() lays out the pages, and dropdown() makes the dropdowns from the
// shared list in sortItems(). Pages whose input opens a menu over the content install an
// OverlayHost first, then call show(), and open the menu last, because its place depends on the
// finished layout.
QVBoxLayout* column(QWidget* w, int margin = 24, int spacing = 12) {
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(margin, margin, margin, margin);
    v->setSpacing(spacing);
    return v;
}

// The items cover the kinds of row a menu can have: with an icon, without one, with a label too
// long for a narrow field, and with colours of its own. The first value of each item is what
// `selected` refers to.
QList<AppDropdownItem> sortItems() {
    AppDropdownItem del{QStringLiteral("delete"), QStringLiteral("Delete the filter")};
    del.icon = QStringLiteral("delete");
    del.iconColor = Palette::danger;
    del.labelColor = Palette::danger;
    return {{QStringLiteral("newest"), QStringLiteral("Newest first"), QStringLiteral("arrow_downward")},
            {QStringLiteral("oldest"), QStringLiteral("Oldest first"), QStringLiteral("arrow_upward")},
            {QStringLiteral("title"), QStringLiteral("By title")},
            {QStringLiteral("long"), QStringLiteral("By the customer's name, then by the date the job was opened")},
            del};
}

// The label in the header is not derived from `selected`, so a caller must pass a matching pair,
// such as "oldest" with "Oldest first". With std::nullopt nothing is selected and the label is
// just a prompt, such as "Sort".
AppDropdown* dropdown(QWidget* parent, std::optional<QVariant> selected, const QString& label, bool inlineMode = false,
                      bool plain = false, bool enabled = true) {
    AppDropdownOptions o;
    o.items = sortItems();
    o.selected = std::move(selected);
    o.header = dropdownLabelHeader(label);
    o.inlineMode = inlineMode;
    o.plain = plain;
    o.enabled = enabled;
    // A choice is accepted and ignored, since the shots only need the look.
    o.onSelected = [](const QVariant&) {};
    return new AppDropdown(o, parent);
}

}  // namespace

static gallery::GalleryShotRegistration dropdowns(QStringLiteral("dropdowns"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 620));
    auto* v = column(w);
    v->addWidget(caption(QStringLiteral("Popup dropdown, a value chosen"), w));
    v->addWidget(dropdown(w, QStringLiteral("oldest"), QStringLiteral("Oldest first")));
    v->addWidget(caption(QStringLiteral("Plain header, and disabled"), w));
    v->addWidget(dropdown(w, std::nullopt, QStringLiteral("Sort"), false, true));
    // The three flags are inline, plain and enabled, so this is a popup dropdown with the normal
    // header, switched off.
    v->addWidget(dropdown(w, std::nullopt, QStringLiteral("Sort (disabled)"), false, false, false));
    v->addWidget(caption(QStringLiteral("Inline dropdown, unfolded"), w));
    AppDropdown* open = dropdown(w, QStringLiteral("title"), QStringLiteral("By title"), true);
    v->addWidget(open);
    v->addStretch(1);
    w->show();
    open->expand();
    return w;
});

namespace {

// A page with its own overlay layer and a dropdown at `top`, its menu opened.
QWidget* popoverPage(int top, QSize size) {
    QWidget* w = page(size);
    // Gives the page a layer of its own, so the menu is drawn inside the page and is part of the
    // shot.
    OverlayHost::install(w);
    auto* v = column(w);
    v->addSpacing(top);
    v->addWidget(caption(QStringLiteral("The field grows into its menu"), w));
    auto* row = new QWidget(w);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    AppDropdown* d = dropdown(row, QStringLiteral("newest"), QStringLiteral("Newest first"));
    // Narrower than the longest label in sortItems(), so the menu has a reason to be wider than
    // the field.
    d->setFixedWidth(180);
    h->addWidget(d);
    h->addStretch(1);
    v->addWidget(row);
    v->addStretch(1);
    w->show();
    // Comes after show(), as the menu starts from the field's position on the page.
    d->openPopup();
    return w;
}

}  // namespace

static gallery::GalleryShotRegistration popoverDown(QStringLiteral("dropdown-popover"),
                                                    [](QWidget*) { return popoverPage(0, QSize(480, 440)); });
// The gap of 330 and the margin of 24 put the field below 354 in a page 480 high. Fewer than 126
// pixels remain under it, too few for five items, so the menu has to open upward.
static gallery::GalleryShotRegistration popoverUp(QStringLiteral("dropdown-popover-upward"),
                                                  [](QWidget*) { return popoverPage(330, QSize(480, 480)); });

static gallery::GalleryShotRegistration phones(QStringLiteral("phone-inputs"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(560, 560));
    auto* v = column(w);
    PhoneNumberFieldOptions a;
    a.label = QStringLiteral("Phone");
    a.initialPhone = QStringLiteral("+49 170 1234567");
    v->addWidget(new PhoneNumberField(a, w));
    PhoneNumberFieldOptions b;
    b.label = QStringLiteral("Phone (too short, error shown)");
    b.initialCountryCode = QStringLiteral("GB");
    auto* shortOne = new PhoneNumberField(b, w);
    // Typed into the input and not given as the initial phone, so the country stays GB from the
    // option above.
    shortOne->input()->setText(QStringLiteral("20 7946"));
    // Validation is called directly, so the error shows without the user leaving or submitting the
    // field.
    shortOne->validateField();
    v->addWidget(shortOne);
    v->addWidget(caption(QStringLiteral("Phone list: the main phone and a duplicate row"), w));
    PhoneListEditorOptions lo;
    // Static because the list may use the callbacks below after this builder has returned, when a
    // local variable would be gone. It is null until mainFieldBuilder has run, so the list must
    // build its main field before it asks for the input or the number.
    static PhoneNumberField* main = nullptr;
    lo.mainFieldBuilder = [](QWidget* add) {
        PhoneNumberFieldOptions mo;
        mo.initialPhone = QStringLiteral("+49 170 1234567");
        // The list hands in a widget of its own, which is placed at the front of the main field.
        mo.leading = add;
        main = new PhoneNumberField(mo);
        return main;
    };
    lo.mainPhoneInput = [] { return main->input(); };
    lo.mainPhone = [] { return main->fullNumber(); };
    lo.mainCountryCode = [] { return QStringLiteral("DE"); };
    // The same number as the main phone, written with the national leading zero: without the 0
    // after +49 it becomes +49 170 1234567. The row is a duplicate only if the numbers are
    // compared in a normalized form.
    lo.initialPhones = {{QStringLiteral("+49 0170 1234567"), QStringLiteral("DE")}};
    auto* list = new PhoneListEditor(lo, w);
    v->addWidget(list);
    v->addStretch(1);
    w->show();
    // Validates the extra row so that its error is visible. front() relies on initialPhones above
    // having at least one entry.
    list->entries().front()->field->validateField();
    return w;
});

static gallery::GalleryShotRegistration countryMenu(QStringLiteral("country-menu"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 520));
    OverlayHost::install(w);
    auto* v = column(w);
    PhoneNumberFieldOptions o;
    o.label = QStringLiteral("Phone");
    o.initialCountryCode = QStringLiteral("FR");
    auto* f = new PhoneNumberField(o, w);
    v->addWidget(f);
    v->addStretch(1);
    w->show();
    f->openCountryMenu();
    // The search field belongs to the menu and can be reached only once that is open. The pointer
    // is checked, as there may be no menu.
    if (CountryCodeMenu* m = f->countryMenu()) m->search()->setText(QStringLiteral("uni"));
    return w;
});

static gallery::GalleryShotRegistration suggestions(QStringLiteral("suggestion-field"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 240));
    auto* v = column(w);
    SuggestionTextFieldOptions o;
    o.label = QStringLiteral("Make");
    o.icon = QStringLiteral("directions_car");
    // Matches from the start of the name, ignoring case, and keeps the order of the list. "bu"
    // gives Buick and Bugatti, while "B", the text set below, gives all seven, and so does an
    // empty text.
    o.suggest = [](const QString& t) {
        QStringList out;
        for (const QString& m : QStringList{"BMW", "Bentley", "Buick", "Bugatti", "Borgward", "BYD", "Baojun"})
            if (m.startsWith(t, Qt::CaseInsensitive)) out << m;
        return out;
    };
    auto* s = new SuggestionTextField(o, w);
    v->addWidget(s);
    v->addStretch(1);
    s->field()->setText(QStringLiteral("B"));
    w->show();
    return w;
});

static gallery::GalleryShotRegistration basis(QStringLiteral("purchase-basis"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(520, 460));
    auto* v = column(w);
    v->addWidget(caption(QStringLiteral("Gross at 20 %: the net preview"), w));
    // With 20 % tax included, 120 gross is 120 / 1.20 = 100 net, which is the amount to expect in
    // the preview.
    v->addWidget(new PurchaseBasisEditor({QStringLiteral("gross"), 20, 120}, {}, {}, w));
    v->addWidget(caption(QStringLiteral("Net, with a stored rate of 7 % outside the list"), w));
    // A rate saved earlier must stay visible even if it is not among the offered ones, so 7 is
    // used here on purpose.
    v->addWidget(new PurchaseBasisEditor({QStringLiteral("net"), 7, 50}, {}, {}, w));
    v->addStretch(1);
    w->show();
    return w;
});
