/*
 * Builds the page on which one TV slide is made or changed, and writes it through the TV
 * repository. Input lives in values_, not in the widgets: each field writes there as it changes,
 * so the form can be torn down and drawn again from it whenever the type, the layout, a pick or
 * the theme asks for it. Picking, uploading and saving are coroutines that outlast a click; after
 * each wait they check that the page still exists before touching it. finish() ends the page once,
 * with the slide or with nothing.
 */
#include "features/tv/tv_slide_editor.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/sync/conflict_dialog.h"
#include "features/tv/tv_option_controls.h"
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_repo.h"
#include "platform/background_task.h"
#include "platform/file_picker.h"
#include "settings/settings_service.h"
#include "sync/conflicts/conflict_baseline.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace EM = TvEditorMetrics;
using namespace tvui;

namespace {

const QString kTag = QStringLiteral("TvSlideEditor");

// Gives text only when `map` is an object holding a string under `key`. A missing key, a null or a
// number all give none, without throwing, while an empty string comes back as an empty string.
// Callers that must not take "" as a value test for it themselves.
std::optional<QString> jsonText(const Json& map, const char* key) {
    if (!map.is_object()) return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Takes one key out of a row's payload for the conflict rows. The contains() test has to come
// first, because operator[] on a const Json must not be used with a key that is not there. A side
// without a payload, or a payload without the key, gives a null Json.
Json payloadValue(const Json& side, const std::string& key) {
    const Json payload = asStringKeyedMap(side.is_object() && side.contains("payload") ? side["payload"] : Json());
    return payload.contains(key) ? payload.at(key) : Json();
}

// The picked stock item as a grid product.
Json gridProductOf(const Json& item) {
    // Translates between two sets of keys: the stock item has "sellingPrice" and "imageUrl", the
    // grid product "price" and "image_url". All three keys are always written; a missing name
    // becomes an empty string, a missing price or image a null.
    Json product = Json::object();
    product["name"] = jsonText(item, "name").value_or(QString()).toStdString();
    const auto price = item.find("sellingPrice");
    // A price that is no number stays null and is not turned into 0, so gridSection() draws no
    // price line for it.
    product["price"] = price != item.end() && price->is_number() ? Json(price->get<double>()) : Json();
    const std::optional<QString> image = jsonText(item, "imageUrl");
    product["image_url"] = image ? Json(image->toStdString()) : Json();
    return product;
}

}  // namespace

// The title tests `slide` before the member takes it over by move; this holds because a base class
// is set up before the members. A slide means editing an existing row, none means a new one.
TvSlideEditor::TvSlideEditor(QString displayId, std::optional<TvSlide> slide, std::optional<TvSlideType> type,
                             Json prefill, TvSlideEditorDeps deps, QWidget* parent)
    : AppScaffold(slide ? tx("tv.edit_slide") : tx("tv.new_slide"), new QWidget, parent),
      displayId_(std::move(displayId)),
      slide_(std::move(slide)),
      type_(type),
      prefill_(std::move(prefill)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("tvSlideEditor"));
    setOnBack([this] { finish(std::nullopt); });
    // Must run before buildPage(), which fills its fields from values_.
    loadInitialValues();
    buildPage();
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        // Colours are taken while building: the page is made again.
        emptyLayout(body()->layout());
        // values_ is not loaded again here, so what the user has typed survives a theme change.
        // The rebuild at the end of buildPage() also puts the running save or upload back on the
        // new buttons.
        buildPage();
    });
}

TvSlideEditor::~TvSlideEditor() = default;

// Shows the editor as a page and waits until it is popped. The route's builder holds its own
// copies of the arguments, so it does not depend on the caller's variables.
QCoro::Task<std::optional<TvSlide>> TvSlideEditor::open(AppRouter& router, QString displayId,
                                                        std::optional<TvSlide> slide, std::optional<TvSlideType> type,
                                                        Json prefill, TvSlideEditorDeps deps) {
    QCoro::Task<std::optional<QVariant>> pushed =
        router.pushRoute(appPageRoute([displayId, slide, type, prefill, deps](AppRouter&) -> QWidget* {
            return new TvSlideEditor(displayId, slide, type, prefill, deps);
        }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    // Leaving by the back button pops without a value, and that ends here as none. Only a pop that
    // carries a TvSlide counts as a saved slide.
    if (!value || !value->canConvert<TvSlide>()) co_return std::nullopt;
    co_return value->value<TvSlide>();
}

bool TvSlideEditor::isOpen() const { return !closed_; }

// The first call wins: the flag is set before anything else, so a back press and a save that ends
// at the same moment cannot pop two pages. From then on isOpen() is false, and the coroutines
// still waiting show no more toasts.
void TvSlideEditor::finish(std::optional<TvSlide> result) {
    if (closed_) return;
    closed_ = true;
    // A close callback in the deps takes the router's place entirely; the page is then not popped
    // from here.
    if (deps_.close) {
        deps_.close(std::move(result));
        return;
    }
    AppRouter* router = routerOfWidget(this);
    // pop() takes away the page on top, so it is called only when that page is this one. Otherwise
    // another page would be closed in its stead.
    if (!router || router->currentPage() != this) return;
    if (result)
        router->pop(QVariant::fromValue(*result));
    else
        router->popWithoutValue();
}

// The repository from the deps goes before the shared one. The result is a reference, and one to
// the deps' repository lives no longer than this editor; money() and currency() choose their
// source in the same way.
const TvRepo& TvSlideEditor::repo() const { return deps_.repo ? *deps_.repo : TvRepo::instance(); }

InvoiceSettings TvSlideEditor::money() const {
    return deps_.invoiceSettings ? deps_.invoiceSettings() : SettingsService::instance().invoiceSettings();
}

QString TvSlideEditor::currency() const {
    return deps_.currencySymbol ? deps_.currencySymbol() : SettingsService::instance().currencySymbol();
}

// Runs once, from the constructor. Calling it again would replace everything the user has entered
// with the starting values.
void TvSlideEditor::loadInitialValues() { values_ = tvSlideInitialValues(slide_, type_, prefill_, money()); }

// Maps a field's name to the text behind it, as a reference that both reads and writes. Any name
// not listed ends at qrData, not just "qr_data", so a new field needs its own line here before
// field() or setInput() uses its name.
QString& TvSlideEditor::input(const QString& name) {
    if (name == u"title") return values_.title;
    if (name == u"subtitle") return values_.subtitle;
    if (name == u"price") return values_.price;
    if (name == u"image_url") return values_.imageUrl;
    if (name == u"duration") return values_.duration;
    if (name == u"vehicle_make") return values_.vehicleMake;
    if (name == u"vehicle_model") return values_.vehicleModel;
    if (name == u"service_name") return values_.serviceName;
    return values_.qrData;
}

// Sets a value from code and brings the widget that shows it into line. Typing does not come this
// way: the fields write to values_ directly.
void TvSlideEditor::setInput(const QString& name, const QString& text) {
    // A new image address redraws the image card (or swaps it with the address field).
    const bool imageChanged = name == u"image_url" && text != values_.imageUrl;
    // The comparison above has to be made before this line, since afterwards the old and the new
    // address are the same.
    input(name) = text;
    if (name == u"duration" && duration_) {
        // The duration field sits in a card of its own outside form_, so the search at the end of
        // this method would not find it. The text is set only when it differs, which leaves the
        // cursor alone when nothing changed.
        if (duration_->text() != text) duration_->setText(text);
        return;
    }
    if (imageChanged) {
        rebuildForm();
        return;
    }
    if (form_)
        if (auto* f = form_->findChild<FormTextField*>(QStringLiteral("tv_input_") + name))
            if (f->text() != text) f->setText(text);
}

// ---- page ----

void TvSlideEditor::buildPage() {
    // Builds the fixed cards and the buttons first and the form of the slide type last. The order
    // matters: rebuildForm() needs the type card's layout, and through refreshButtons() it uses
    // both the save and the template button.
    auto* column = new QWidget;
    auto* v = vbox(column, EM::cardGap);

    QVBoxLayout* typeColumn = nullptr;
    typeHost_ = tvEditorCard(&typeColumn);
    typeHost_->setObjectName(QStringLiteral("tv_type_card"));
    typeLayout_ = typeColumn;
    // On a second build the old form went away with the emptied page. Without this reset
    // rebuildForm() would take that stale widget out of the new card.
    form_ = nullptr;
    v->addWidget(typeHost_);

    QVBoxLayout* durationColumn = nullptr;
    QWidget* durationCard = tvEditorCard(&durationColumn);
    durationColumn->addWidget(new AppText(tx("tv.display_duration"), AppTextStyles::titleMedium(), 1));
    auto* durationRow = new QWidget;
    auto* dr = hbox(durationRow, Spacing::md);
    FormTextFieldOptions d;
    d.keyboard = FieldKeyboard::number;
    d.helperText = QStringLiteral("3–60");
    d.suffix = new AppText(tx("tv.seconds_suffix"), AppTextStyles::bodyMediumSecondary(), 1);
    // The duration is kept as text, and nothing here holds it to the range shown beside the field.
    // save() runs tvSlideCheck over the values before anything is sent.
    d.onChanged = [this](const QString& text) { values_.duration = text; };
    duration_ = new FormTextField(d);
    duration_->setObjectName(QStringLiteral("tv_input_duration"));
    duration_->setText(values_.duration);
    if (QLineEdit* edit = duration_->input()) edit->setAlignment(Qt::AlignCenter);
    duration_->setFixedWidth(EM::durationWidth + Spacing::xxxl);
    dr->addWidget(duration_, 0, Qt::AlignTop);
    dr->addWidget(new AppText(tx("tv.duration_range"), AppTextStyles::bodyMediumSecondary(), 0), 1, Qt::AlignTop);
    durationColumn->addWidget(durationRow);
    v->addWidget(durationCard);

    QVBoxLayout* layoutColumn = nullptr;
    QWidget* layoutCard = tvEditorCard(&layoutColumn);
    TvLayoutOptionsSection::Callbacks callbacks;
    callbacks.layout = [this](const QString& value) { setLayout(value); };
    callbacks.alignment = [this](const QString& value) { setTextAlign(value); };
    callbacks.accent = [this](const QString& value) { setAccentColor(value); };
    layout_ = new TvLayoutOptionsSection(callbacks);
    layoutColumn->addWidget(layout_);
    v->addWidget(layoutCard);

    saveButton_ = new AppButton(isEditing() ? tx("common.save") : tx("tv.add_slide"), {}, ButtonVariant::primary,
                                ButtonSize::large);
    saveButton_->setIcon(isEditing() ? QStringLiteral("check") : QStringLiteral("add"));
    saveButton_->setObjectName(QStringLiteral("tv_slide_save"));
    // The column already puts cardGap between its widgets, so only the difference is added to
    // reach saveGap.
    v->addSpacing(EM::saveGap - EM::cardGap);
    v->addWidget(saveButton_);
    templateButton_ = new AppButton(tx("tv.save_as_template"), {}, ButtonVariant::outline, ButtonSize::large);
    templateButton_->setIcon(QStringLiteral("bookmark"));
    templateButton_->setObjectName(QStringLiteral("tv_save_template"));
    v->addWidget(templateButton_);
    v->addSpacing(EM::bottomSpace);

    CenteredScrollBodyOptions so;
    so.padding = QMargins(EM::pagePadding, EM::pagePadding, EM::pagePadding, EM::pagePadding);
    so.maxWidth = EM::maxWidth;
    auto* scroll = new CenteredScrollBody({column}, so);
    // A widget can have only one layout. The first build makes it; a build after a theme change
    // finds it emptied but still in place.
    if (!body()->layout()) vbox(body());
    body()->layout()->addWidget(scroll);
    // Also gives the buttons their handlers: they were made above with empty ones.
    rebuildForm();
}

// Brings the buttons into line with saving_ and uploading_. It has to be called after each change
// of either flag and after each rebuild, because new buttons know neither their state nor their
// handler.
void TvSlideEditor::refreshButtons() {
    if (!saveButton_) return;
    saveButton_->setLoading(saving_);
    saveButton_->setOnPressed([this] {
        if (!saving_) detach(save(), this, kTag);
    });
    // Saving as a template is blocked while a save runs, by testing the flag at the moment of the
    // press.
    templateButton_->setOnPressed([this] {
        if (!saving_) detach(saveAsTemplate(), this, kTag);
    });
    // Only forms made with commonFields() have an upload button; for the grid, QR and message
    // types the pointer is null.
    if (uploadButton_) {
        uploadButton_->setLabel(uploading_ ? tx("tv.uploading_image") : tx("tv.upload_image"));
        // An upload in progress leaves the button without a handler, so a second press starts
        // nothing. pickImage() tests the same flag once more at its start.
        uploadButton_->setOnPressed(uploading_ ? std::function<void()>() : [this] { detach(pickImage(), this, kTag); });
    }
}

// Replaces the form of the slide type by a new one drawn from values_. Anything that changes which
// fields are shown, or a value shown outside a text field, must end here. Text needs no saving
// beforehand, as each field has already written its own.
void TvSlideEditor::rebuildForm() {
    if (!typeLayout_) return;
    if (form_) {
        // Out of the card at once: only the new form's fields are found in it from now on.
        typeLayout_->removeWidget(form_);
        form_->hide();
        form_->setParent(nullptr);
        // Deleted later and not at once, because a rebuild often starts inside a click on a widget
        // of this very form, such as the cross on the image card. That widget must still exist
        // when its handler returns.
        form_->deleteLater();
    }
    // The old button goes with the old form. If the new form has none, the pointer stays null and
    // refreshButtons() leaves it alone.
    uploadButton_ = nullptr;
    form_ = buildTypeForm();
    typeLayout_->addWidget(form_);
    if (layout_) layout_->setValues(values_.type, values_.layout, values_.textAlign, values_.accentColor);
    refreshButtons();
}

// Makes a text field whose `name` does two jobs: it picks the text in input(), and with
// "tv_input_" before it becomes the object name by which setInput() finds the widget. A name that
// input() does not list would therefore write into the QR text.
QWidget* TvSlideEditor::field(const QString& name, const QString& labelKey, const QString& hintKey, const QString& icon,
                              int lines) {
    FormTextFieldOptions o;
    o.label = translate(labelKey);
    o.hint = translate(hintKey);
    o.prefixIcon = icon;
    o.maxLines = lines;
    o.onChanged = [this, name](const QString& text) { input(name) = text; };
    auto* f = new FormTextField(o);
    f->setObjectName(QStringLiteral("tv_input_") + name);
    f->setText(input(name));
    return f;
}

// The fields shared by the product, campaign, service and job example forms: title, subtitle,
// price and image. A null `priceLabel` means the general price label. The price stays text while
// it is edited, so half-typed numbers are kept as they are.
QWidget* TvSlideEditor::commonFields(const char* titleHint, const char* subtitleHint, const char* priceLabel) {
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);
    v->addWidget(field(QStringLiteral("title"), QStringLiteral("tv.field_title"), QString::fromLatin1(titleHint),
                       QStringLiteral("title")));
    v->addWidget(field(QStringLiteral("subtitle"), QStringLiteral("tv.field_subtitle"),
                       QString::fromLatin1(subtitleHint), QString(), 2));

    FormTextFieldOptions p;
    p.label = translate(priceLabel ? QString::fromLatin1(priceLabel) : QStringLiteral("tv.field_price"));
    p.hint = tx("tv.field_price_hint");
    p.prefixIcon = QStringLiteral("payments");
    p.keyboard = FieldKeyboard::decimal;
    p.suffix = new AppText(currency(), AppTextStyles::bodyMediumSecondary(), 1);
    p.onChanged = [this](const QString& text) { values_.price = text; };
    auto* price = new FormTextField(p);
    price->setObjectName(QStringLiteral("tv_input_price"));
    price->setText(values_.price);
    v->addWidget(price);

    // Spaces alone count as no address: "  " shows the address field, any other text the image
    // card. Both ways the upload button follows, so a picture can be replaced without clearing it
    // first.
    if (!values_.imageUrl.trimmed().isEmpty()) {
        auto* card = new TintedBox(Palette::raised, Palette::border, Radius::card);
        card->setObjectName(QStringLiteral("tv_image_card"));
        auto* h = hbox(card, Spacing::md);
        h->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
        h->addWidget(new TvUrlThumb(values_.imageUrl.trimmed(), EM::thumb, true));
        h->addWidget(
            new AppText(tx("tv.image_uploaded"), AppTextStyles::bodyMedium().withColor(TvPalette::accentBlue()), 1), 1);
        // Only the field is emptied: the object stays until the slide is saved without it.
        auto* clear = new TappableSurface(
            new IconView(QStringLiteral("close"), IconSize::lg, Palette::textSecondary),
            [this] { setInput(QStringLiteral("image_url"), QString()); }, {}, Radius::control);
        clear->setObjectName(QStringLiteral("tv_image_clear"));
        h->addWidget(clear);
        v->addWidget(card);
    } else {
        // The cast holds because field() always makes a FormTextField; its return type is just the
        // wider QWidget. The line edit inside is needed for its editingFinished signal.
        auto* url =
            static_cast<FormTextField*>(field(QStringLiteral("image_url"), QStringLiteral("tv.field_image_url"),
                                              QStringLiteral("tv.field_image_url_hint"), QStringLiteral("image")));
        // A typed address becomes the image card once the typing is done, not at its first letter.
        if (QLineEdit* edit = url->input())
            connect(edit, &QLineEdit::editingFinished, this, [this] {
                // The rebuild removes the very line edit that is sending this signal, so it waits
                // for the next turn of the event loop. With `this` as the timer's context, nothing
                // runs if the editor is gone by then.
                if (!values_.imageUrl.trimmed().isEmpty()) QTimer::singleShot(0, this, [this] { rebuildForm(); });
            });
        v->addWidget(url);
    }
    // Starts without a handler; rebuildForm() calls refreshButtons() after the form is built, and
    // that sets both handler and label.
    uploadButton_ = new AppButton(tx("tv.upload_image"), {}, ButtonVariant::outline, ButtonSize::medium);
    uploadButton_->setIcon(QStringLiteral("upload"));
    uploadButton_->setObjectName(QStringLiteral("tv_upload_image"));
    v->addWidget(uploadButton_);
    return box;
}

QWidget* TvSlideEditor::productSection() {
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);
    v->addWidget(new AppText(tx("tv.select_from_stock"), AppTextStyles::labelLarge(), 1));
    // Judged by the name, the text the tile shows: an item with an empty name is drawn as not
    // picked.
    const bool picked = values_.inventoryItemName && !values_.inventoryItemName->isEmpty();
    auto* tileBox = new TintedBox(Palette::surface, picked ? TvPalette::accentBlue : Palette::border, Radius::card);
    auto* h = hbox(tileBox, Spacing::md);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->addWidget(new IconView(QStringLiteral("inventory_2"), IconSize::lg,
                              picked ? TvPalette::accentBlue : Palette::textSecondary));
    h->addWidget(
        new AppText(picked ? *values_.inventoryItemName : tx("tv.tap_to_select"), AppTextStyles::bodyMedium(), 1), 1);
    h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary));
    auto* tile = new TappableSurface(
        tileBox, [this] { detach(pickProduct(), this, kTag); }, {}, Radius::card);
    tile->setObjectName(QStringLiteral("tv_pick_product"));
    v->addWidget(tile);
    v->addWidget(commonFields("tv.product_name_hint", "tv.product_desc_hint", nullptr));
    return box;
}

// Draws the grid's title, the counter and one row for each product. With one product it reads
// "1/4" and shows both the add button and the hint about the minimum; with three only the add
// button; with four neither.
QWidget* TvSlideEditor::gridSection() {
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);
    FormTextFieldOptions t;
    t.label = tx("tv.grid_title");
    t.hint = tx("tv.grid_title_hint");
    t.onChanged = [this](const QString& text) { values_.title = text; };
    auto* title = new FormTextField(t);
    title->setObjectName(QStringLiteral("tv_input_title"));
    title->setText(values_.title);
    v->addWidget(title);
    auto* countRow = new QWidget;
    auto* cr = hbox(countRow, Spacing::sm);
    cr->addWidget(new AppText(tx("tv.grid_products"), AppTextStyles::labelLarge(), 1), 1);
    auto* count = new AppText(QString::number(values_.gridProducts.size()) + QStringLiteral("/4"),
                              AppTextStyles::labelLarge(), 1);
    count->setObjectName(QStringLiteral("tv_grid_count"));
    cr->addWidget(count);
    v->addWidget(countRow);
    const InvoiceSettings m = money();
    // Each row's cross remembers its index. That stays right because removeGridProduct() rebuilds
    // the form after each removal: with rows 0, 1 and 2, removing 1 gives the last product a new
    // row with index 1.
    for (int i = 0; i < int(values_.gridProducts.size()); ++i) {
        const Json& product = values_.gridProducts[size_t(i)];
        auto* row = new TintedBox(Palette::raised, std::nullopt, Radius::card);
        row->setObjectName(QStringLiteral("tv_grid_product"));
        auto* h = hbox(row, Spacing::md);
        h->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, Spacing::sm);
        const std::optional<QString> image = jsonText(product, "image_url");
        if (image && !image->isEmpty()) {
            h->addWidget(new TvUrlThumb(*image, EM::thumb, true));
        } else {
            auto* icon = new IconView(QStringLiteral("inventory_2"), IconSize::lg, Palette::textSecondary);
            icon->setBox(EM::thumb, Palette::surface, Radius::sm);
            h->addWidget(icon);
        }
        auto* texts = new QWidget;
        auto* tv = vbox(texts, Spacing::xxs);
        tv->addWidget(new AppText(jsonText(product, "name").value_or(QString()), AppTextStyles::bodyMediumStrong(), 1));
        const auto price = product.find("price");
        if (price != product.end() && price->is_number())
            tv->addWidget(new AppText(m.formatMoney(price->get<double>()), AppTextStyles::bodyMediumSecondary(), 1));
        h->addWidget(texts, 1);
        auto* remove = new TappableSurface(
            new IconView(QStringLiteral("close"), IconSize::lg, Palette::danger), [this, i] { removeGridProduct(i); },
            {}, Radius::control);
        remove->setObjectName(QStringLiteral("tv_grid_remove"));
        h->addWidget(remove);
        v->addWidget(row);
    }
    // The same limit of four stands in addGridProduct() and in the counter's "/4"; a change must
    // reach all three.
    if (values_.gridProducts.size() < 4) {
        auto* add = new AppButton(
            tx("tv.add_product"), [this] { detach(addGridProduct(), this, kTag); }, ButtonVariant::outline,
            ButtonSize::medium);
        add->setIcon(QStringLiteral("add"));
        add->setObjectName(QStringLiteral("tv_grid_add"));
        v->addWidget(add);
    }
    if (values_.gridProducts.size() < 2) {
        auto* hint = new AppText(tx("tv.grid_min_products"), AppTextStyles::hint(), 0);
        hint->setObjectName(QStringLiteral("tv_grid_min"));
        v->addWidget(hint);
    }
    return box;
}

// The row for the end of a campaign, drawn from campaignEndDate: the button shows the date or an
// invitation to pick one, and the cross is there only when there is a date to clear.
QWidget* TvSlideEditor::campaignEndRow() {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("tv_campaign_end"));
    auto* v = vbox(box, Spacing::sm);
    v->addWidget(new AppText(tx("tv.campaign_end_date"), AppTextStyles::titleMedium(), 1));
    v->addWidget(new AppText(tx("tv.campaign_end_date_desc"), AppTextStyles::bodyMediumSecondary(), 0));
    auto* row = new QWidget;
    auto* h = hbox(row, Spacing::sm);
    const QString label =
        values_.campaignEndDate ? formatCampaignEndDate(*values_.campaignEndDate) : tx("tv.campaign_end_date_pick");
    auto* pick = new AppButton(
        label, [this] { detach(pickCampaignEndDate(), this, kTag); }, ButtonVariant::outline, ButtonSize::medium);
    pick->setIcon(QStringLiteral("calendar_today"));
    pick->setObjectName(QStringLiteral("tv_campaign_end_pick"));
    h->addWidget(pick, 1);
    if (values_.campaignEndDate) {
        auto* clear = new TappableSurface(
            new IconView(QStringLiteral("close"), IconSize::lg, Palette::textSecondary),
            [this] { setCampaignEndDate(std::nullopt); }, {}, Radius::control);
        clear->setObjectName(QStringLiteral("tv_campaign_end_clear"));
        h->addWidget(clear);
    }
    v->addWidget(row);
    return box;
}

// Chooses the fields by slide type. There is no default case, so a compiler that warns about
// unhandled enumerators points here when a type is added. Values of fields that are not shown stay
// in values_ and reappear when their type is chosen again.
QWidget* TvSlideEditor::buildTypeForm() {
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::md);
    const auto heading = [&](const char* title, const char* text) {
        v->addWidget(new AppText(tx(title), AppTextStyles::titleMedium(), 1));
        v->addWidget(new AppText(tx(text), AppTextStyles::bodyMediumSecondary(), 0));
    };
    switch (values_.type) {
    case TvSlideType::product:
    case TvSlideType::productGrid: {
        // Product and product grid share this header, whose switch moves between the two types.
        const bool grid = values_.type == TvSlideType::productGrid;
        auto* header = new QWidget;
        auto* h = hbox(header, Spacing::sm);
        h->addWidget(new IconView(grid ? QStringLiteral("grid_view") : QStringLiteral("inventory_2"), IconSize::lg,
                                  TvPalette::accentBlue));
        h->addWidget(new AppText(tx("tv.grid_mode"), AppTextStyles::titleMedium(), 1), 1);
        auto* toggle = new AppSwitch(grid, [this](bool on) {
            // The switch belongs to the form that setSlideType() replaces, so the change waits
            // until the switch has finished handling its own toggle.
            QTimer::singleShot(0, this,
                               [this, on] { setSlideType(on ? TvSlideType::productGrid : TvSlideType::product); });
        });
        toggle->setObjectName(QStringLiteral("tv_grid_mode"));
        h->addWidget(toggle);
        v->addWidget(header);
        v->addWidget(grid ? gridSection() : productSection());
        break;
    }
    case TvSlideType::campaign:
        heading("tv.campaign_info", "tv.campaign_desc");
        v->addWidget(commonFields("tv.campaign_title_hint", "tv.campaign_subtitle_hint", "tv.campaign_price"));
        // Only the countdown layout has an end date to set. setLayout() rebuilds the form for this
        // reason, so the row comes and goes with the layout.
        if (values_.layout == QLatin1String("countdown")) v->addWidget(campaignEndRow());
        break;
    case TvSlideType::service:
        heading("tv.service_info", "tv.service_desc");
        v->addWidget(commonFields("tv.service_title_hint", "tv.service_subtitle_hint", "tv.service_price"));
        break;
    case TvSlideType::qr:
        heading("tv.qr_info", "tv.qr_desc");
        v->addWidget(field(QStringLiteral("qr_data"), QStringLiteral("tv.qr_data_label"),
                           QStringLiteral("tv.qr_data_hint"), QStringLiteral("qr_code")));
        v->addWidget(field(QStringLiteral("title"), QStringLiteral("tv.field_title"),
                           QStringLiteral("tv.qr_title_hint"), QString()));
        v->addWidget(field(QStringLiteral("subtitle"), QStringLiteral("tv.field_subtitle"),
                           QStringLiteral("tv.qr_subtitle_hint"), QString()));
        break;
    // Both message types share one form; the subtitle serves as the message text and therefore
    // gets four lines.
    case TvSlideType::statusMessage:
    case TvSlideType::customMessage:
        heading("tv.message_content", "tv.message_desc");
        v->addWidget(field(QStringLiteral("title"), QStringLiteral("tv.field_title"),
                           QStringLiteral("tv.message_title_hint"), QStringLiteral("title")));
        v->addWidget(field(QStringLiteral("subtitle"), QStringLiteral("tv.type_message"),
                           QStringLiteral("tv.message_textarea_hint"), QString(), 4));
        break;
    case TvSlideType::jobExample: {
        heading("tv.job_example_info", "tv.job_example_desc");
        auto* pair = new QWidget;
        auto* h = hbox(pair, Spacing::md);
        h->addWidget(field(QStringLiteral("vehicle_make"), QStringLiteral("tv.vehicle_make"),
                           QStringLiteral("tv.vehicle_make_hint"), QStringLiteral("directions_car")),
                     1);
        h->addWidget(field(QStringLiteral("vehicle_model"), QStringLiteral("tv.vehicle_model"),
                           QStringLiteral("tv.vehicle_model_hint"), QString()),
                     1);
        v->addWidget(pair);
        v->addWidget(field(QStringLiteral("service_name"), QStringLiteral("tv.service_name"),
                           QStringLiteral("tv.service_name_hint"), QStringLiteral("build")));
        v->addWidget(commonFields("tv.job_title_hint", "tv.job_subtitle_hint", nullptr));
        break;
    }
    // This type has no fields of its own: the form is an empty box, and the duration and layout
    // cards remain to be set.
    case TvSlideType::vibe: break;
    }
    return box;
}

// ---- setters ----

void TvSlideEditor::setSlideType(TvSlideType type) {
    values_.type = type;
    rebuildForm();
}

// None clears the date. The rebuild is needed because the button's label and the cross are made
// from the value.
void TvSlideEditor::setCampaignEndDate(std::optional<QDateTime> value) {
    values_.campaignEndDate = std::move(value);
    rebuildForm();
}

void TvSlideEditor::setLayout(const QString& layout) {
    values_.layout = layout;
    // A full rebuild, since the campaign form depends on the layout; rebuildForm() passes the new
    // value on to the layout card too.
    rebuildForm();
}

void TvSlideEditor::setTextAlign(const QString& align) {
    values_.textAlign = align;
    // No field of the form depends on the alignment or the accent colour, so only the layout card
    // is updated and a text field in use keeps its focus.
    if (layout_) layout_->setValues(values_.type, values_.layout, values_.textAlign, values_.accentColor);
}

void TvSlideEditor::setAccentColor(const QString& accent) {
    values_.accentColor = accent;
    if (layout_) layout_->setValues(values_.type, values_.layout, values_.textAlign, values_.accentColor);
}

void TvSlideEditor::removeGridProduct(int index) {
    // An index outside the list is ignored, so a late call from a row that is already gone cannot
    // erase past the end. A valid one moves the later products up by one place.
    if (index < 0 || index >= int(values_.gridProducts.size())) return;
    values_.gridProducts.erase(values_.gridProducts.begin() + index);
    rebuildForm();
}

// ---- picks ----

QCoro::Task<void> TvSlideEditor::pickProduct() {
    // Without a picker in the deps a press on the tile does nothing.
    if (!deps_.pickStock) co_return;
    // The editor can be deleted while the picker is open. The guarded pointer turns null then, and
    // members may be used after a wait only once it has been tested.
    QPointer<TvSlideEditor> self(this);
    try {
        QCoro::Task<std::optional<Json>> picking = deps_.pickStock(this);
        const std::optional<Json> item = co_await std::move(picking);
        // `self` has to be tested first, because isOpen() already reads a member. A picker closed
        // without a choice ends here as well and leaves the form as it was.
        if (!self || !isOpen() || !item) co_return;
        values_.inventoryItemId = jsonText(*item, "id");
        values_.inventoryItemName = jsonText(*item, "name");
        // The picked item's name replaces the title, even one the user typed; the subtitle is left
        // alone.
        values_.title = jsonText(*item, "name").value_or(QString());
        if (item->contains("sellingPrice")) {
            const Json& price = (*item)["sellingPrice"];
            // Formatted as text, because the price field holds text. An item that has the key but
            // no number in it, such as null, gives a formatted 0; an item without the key leaves
            // the price untouched.
            values_.price = money().formatNumber(price.is_number() ? price.get<double>() : 0.0);
        }
        // An item without an image leaves the present address in place.
        if (const std::optional<QString> image = jsonText(*item, "imageUrl"); image && !image->isEmpty())
            values_.imageUrl = *image;
        rebuildForm();
    } catch (...) {
        if (self) showPickError(this, std::current_exception());
    }
}

QCoro::Task<void> TvSlideEditor::addGridProduct() {
    // gridSection() leaves out the add button at four products; this test keeps the limit for a
    // call that arrives another way.
    if (values_.gridProducts.size() >= 4) {
        showErrorToast(this, tx("tv.grid_max_products"));
        co_return;
    }
    if (!deps_.pickStock) co_return;
    QPointer<TvSlideEditor> self(this);
    try {
        QCoro::Task<std::optional<Json>> picking = deps_.pickStock(this);
        const std::optional<Json> item = co_await std::move(picking);
        if (!self || !isOpen() || !item) co_return;
        values_.gridProducts.push_back(gridProductOf(*item));
        rebuildForm();
    } catch (...) {
        if (self) showPickError(this, std::current_exception());
    }
}

// Lets the user pick the end within a window from one day ago to 730 days ahead. Without a stored
// date the picker opens a week from now.
QCoro::Task<void> TvSlideEditor::pickCampaignEndDate() {
    QPointer<TvSlideEditor> self(this);
    const QDateTime now = Clock::now().toQDateTime();
    const QDateTime first = now.addDays(-1);
    const QDateTime last = now.addDays(730);
    QDateTime initial = values_.campaignEndDate.value_or(now.addDays(7));
    // A stored end may lie in the past. If it was ten days ago, the picker opens at yesterday, the
    // earliest day it offers.
    if (initial < first) initial = first;
    std::optional<QDateTime> picked;
    // A date picker from the deps is asked with the same bounds in place of the app's own.
    if (deps_.pickDate) {
        QCoro::Task<std::optional<QDateTime>> picking = deps_.pickDate(this, first, initial, last);
        picked = co_await std::move(picking);
    } else {
        DatePickerOptions o;
        o.withTime = true;
        QCoro::Task<std::optional<QDateTime>> picking = showAppDatePicker(this, first, initial, last, o);
        picked = co_await std::move(picking);
    }
    if (!self || !isOpen() || !picked) co_return;
    setCampaignEndDate(picked);
}

QCoro::Task<void> TvSlideEditor::pickImage() {
    if (uploading_) co_return;
    QPointer<TvSlideEditor> self(this);
    try {
        QCoro::Task<QList<PickedFile>> picking = FilePicker::instance().pickImages(false, std::nullopt);
        const QList<PickedFile> files = co_await std::move(picking);
        if (!self || files.isEmpty()) co_return;
        const PickedFile file = files.first();
        // The larger of the reported size and the bytes really held is measured, so a file
        // reported too small is still refused. This comes before the compression, which would
        // otherwise have to decode a huge file.
        if (std::max<qint64>(file.size, file.bytes.size()) > kSlideImageMaxFileBytes) {
            showErrorToast(this, tx("inventory.image_too_large"));
            co_return;
        }
        // From here on each way out that leaves the editor open must clear the flag and refresh
        // the buttons, or the upload button stays without a handler. The returns above come before
        // it and need no clean-up.
        uploading_ = true;
        refreshButtons();
        const QByteArray bytes = file.bytes;
        // The work gets its own QByteArray, which shares the data cheaply and stays valid even if
        // the editor is deleted meanwhile.
        QCoro::Task<CompressedSlideImage> compressing =
            runInBackground<CompressedSlideImage>([bytes] { return compressSlideImage(bytes); });
        const CompressedSlideImage image = co_await std::move(compressing);
        if (!self) co_return;
        // A second limit, on the compressed result: a file may pass the first one and still be too
        // large for upload.
        if (image.bytes.size() > kSlideImageMaxBytes) {
            showErrorToast(this, tx("inventory.image_too_large"));
            uploading_ = false;
            refreshButtons();
            co_return;
        }
        // Empty bytes are taken to mean that the picture could not be decoded.
        if (image.bytes.isEmpty()) {
            if (isOpen()) {
                showErrorToast(this, tx("tv.image_decode_error"));
                uploading_ = false;
                refreshButtons();
            }
            co_return;
        }
        // The name is made from the current time in milliseconds. An upload replaces an object of
        // the same name, so a fixed name would overwrite the picture of another slide.
        const QString name = tvSlideImageName(QDateTime::currentMSecsSinceEpoch(), image.png);
        const QString type = image.png ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
        QCoro::Task<std::optional<QString>> uploading = repo().uploadSlideImage(name, image.bytes, type);
        const std::optional<QString> url = co_await std::move(uploading);
        if (!self || !isOpen()) co_return;
        // Cleared before setInput(), whose rebuild draws the new upload button from this flag.
        uploading_ = false;
        if (!url) {
            refreshButtons();
            showErrorToast(this, tx("tv.image_upload_failed"));
            co_return;
        }
        setInput(QStringLiteral("image_url"), *url);
        // setInput() rebuilds only when the address changed; this call releases the button in the
        // other case too.
        refreshButtons();
        showSuccessToast(this, tx("tv.image_uploaded"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("Desktop image pick error: ") + errorText(error));
        if (self && isOpen()) {
            uploading_ = false;
            refreshButtons();
            // A refused file has its own message; any other error gets the general one about the
            // picture.
            showErrorToast(this, refusedFileMessage(error).value_or(tx("tv.image_compress_error")));
        }
    }
}

// ---- save ----

QCoro::Task<bool> TvSlideEditor::askConflictChoice(TvSlideMergeResult merge, Json local, Json remote, QString slideId) {
    std::vector<TvConflictRow> rows;
    const QString prefix = QStringLiteral("payload.");
    // Conflict keys come in two forms. A key such as "payload.layout" loses its first eight
    // characters and "layout" is looked up inside the payload of both sides; any other key is a
    // column of the row itself.
    for (const QString& key : merge.conflicts) {
        if (key.startsWith(prefix)) {
            const std::string inner = key.mid(prefix.size()).toStdString();
            rows.push_back({conflictFieldSpec(key), payloadValue(local, inner), payloadValue(remote, inner)});
        } else {
            const std::string k = key.toStdString();
            rows.push_back({conflictFieldSpec(key), tvValueAt(local, k), tvValueAt(remote, k)});
        }
    }
    QCoro::Task<bool> asking = askTvConflict(this, QStringLiteral("tv_slides"), slideId, local, remote, rows);
    co_return co_await std::move(asking);
}

// Inserts a new slide or updates the opened one, then closes the page. An update reads the stored
// row first, to notice a deletion or changes made elsewhere, and merges before it writes. A
// failure leaves the page open with its input, so the user can try again.
QCoro::Task<void> TvSlideEditor::save() {
    if (saving_) co_return;
    // Tested before saving_ is set, so a refused form needs no clean-up. The result is a
    // translation key, not finished text.
    if (const std::optional<QString> failed = tvSlideCheck(values_)) {
        showErrorToast(this, translate(*failed));
        co_return;
    }
    QPointer<TvSlideEditor> self(this);
    saving_ = true;
    refreshButtons();
    // A copy, because the fields stay editable during the waits: what is sent is the state at the
    // press, not a mix with later typing.
    const TvSlideFormValues v = values_;
    const QString symbol = currency();
    const TvRepo& tv = repo();
    try {
        if (!slide_) {
            TvRepo::NewSlide slide;
            // Assigns only the TvSlideContent part of the new slide; the display and the stock
            // item are fields of NewSlide itself and follow below.
            static_cast<TvSlideContent&>(slide) = tvSlideContent(v, symbol);
            slide.displayId = displayId_;
            slide.inventoryItemId = v.inventoryItemId;
            QCoro::Task<TvSlide> adding = tv.addSlide(slide);
            const TvSlide added = co_await std::move(adding);
            // If the page was closed during the request the row is stored all the same; only the
            // toast and the closing are left out.
            if (self && isOpen()) {
                showSuccessToast(this, tx("tv.slide_added"));
                saving_ = false;
                finish(added);
            }
            co_return;
        }
        const TvSlide opened = *slide_;
        const Json update = tvSlideUpdateMap(v, symbol);
        std::optional<TvSlide> stored;
        bool readFailed = false;
        try {
            QCoro::Task<std::optional<TvSlide>> reading = tv.getSlide(opened.id);
            stored = co_await std::move(reading);
        } catch (...) {
            // A failed read does not stop the save. `stored` stays empty, so the merge is skipped
            // and the user's values go out as they are; this is also why the flag is needed to
            // tell a failed read from a deleted row.
            readFailed = true;
            debugLog(QStringLiteral("[TvSlideEditor] güncel slayt okunamadı: ") + errorText(std::current_exception()));
        }
        if (!self) co_return;
        // The row is gone: writing would match nothing, so the user is told and nothing is sent.
        if (!readFailed && !stored) {
            if (isOpen()) {
                showErrorToast(this, tx("tv.slide_gone"));
                saving_ = false;
                refreshButtons();
            }
            co_return;
        }
        Json toWrite = update;
        // Differing times mean the row was changed since the editor opened. With 10:00 on both
        // sides the update goes out unmerged; with 10:00 opened and 10:05 stored, the opened row
        // is the base against which the user's and the stored values are compared.
        if (stored && stored->updatedAt.toUtc() != opened.updatedAt.toUtc()) {
            const Json base = opened.toRow();
            const Json remote = stored->toRow();
            const TvSlideMergeResult merge = mergeTvSlide(base, update, remote);
            // Stands when nothing conflicts; only a real conflict asks the user.
            bool keep = true;
            if (!merge.conflicts.isEmpty()) {
                // A conflict needs an answer, and a closed page can no longer ask for one, so
                // nothing is written. Without a conflict the save goes on even after the page was
                // closed.
                if (!isOpen()) co_return;
                QCoro::Task<bool> asking = askConflictChoice(merge, update, remote, opened.id);
                keep = co_await std::move(asking);
                if (!self) co_return;
            }
            toWrite = merge.mergedPayload(keep, remote);
        }
        // After a merge nothing may be left to write. Then no request is sent, and the user still
        // sees the slide reported as updated.
        if (!toWrite.empty()) {
            TvRepo::SlideChanges changes;
            if (const std::optional<QString> t = jsonText(toWrite, "title")) changes.title = *t;
            if (const std::optional<QString> s = jsonText(toWrite, "subtitle")) changes.subtitle = *s;
            // The key's presence and its value mean different things: a price of 12.5 is written,
            // a null price sets clearPrice and empties the column, and a missing key leaves the
            // stored price alone. The image address below follows the same pattern.
            if (toWrite.contains("price")) {
                if (toWrite["price"].is_number())
                    changes.price = toWrite["price"].get<double>();
                else
                    changes.clearPrice = true;
            }
            if (toWrite.contains("image_url")) {
                if (const std::optional<QString> url = jsonText(toWrite, "image_url"))
                    changes.imageUrl = *url;
                else
                    changes.clearImage = true;
            }
            if (toWrite.contains("duration_seconds") && toWrite["duration_seconds"].is_number())
                changes.durationSeconds = toWrite["duration_seconds"].get<qint64>();
            // The payload travels as one whole object, not key by key.
            if (toWrite.contains("payload")) changes.payload = asStringKeyedMap(toWrite["payload"]);
            QCoro::Task<void> updating = tv.updateSlide(opened.id, changes);
            co_await std::move(updating);
        }
        if (self && isOpen()) {
            showSuccessToast(this, tx("tv.slide_updated"));
            saving_ = false;
            // Hands back the slide as it was opened, not the row as now written; a caller that
            // needs the new values has to read them.
            finish(opened);
        }
        co_return;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && isOpen()) {
            bool gone = false;
            // Thrown again only to learn its type: the slide may be deleted between the read above
            // and the update, and that gets the same message as a row found missing earlier.
            try {
                std::rethrow_exception(error);
            } catch (const TvSlideGoneError&) {
                gone = true;
            } catch (...) {}
            showErrorToast(this, gone ? tx("tv.slide_gone")
                                      : errorMessageFor(error, QStringLiteral("tv.slide_save_failed"),
                                                        QStringLiteral("tv.error_offline")));
        }
    }
    // Reached only after a failure, since each path through the try block returns by itself. It
    // gives the save button back for another attempt.
    if (self && isOpen()) {
        saving_ = false;
        refreshButtons();
    }
}

// Asks for a name in a bottom sheet, then stores the present content as a template. The editor
// stays open afterwards and the slide itself is not written.
QCoro::Task<void> TvSlideEditor::saveAsTemplate() {
    if (saving_) co_return;
    QPointer<TvSlideEditor> self(this);
    // Shared, because the text field, both save handlers and the sheet's builder all work on the
    // same text and must keep it alive as long as any of them exists.
    auto name = std::make_shared<QString>();
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [name](BottomSheet& sheet) -> QWidget* {
            // The handlers hold the sheet by a guarded pointer, so a press that arrives after it
            // was deleted does nothing.
            QPointer<BottomSheet> s(&sheet);
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("tv_template_name_sheet"));
            auto* v = vbox(box, Spacing::lg);
            v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::lg);
            v->addWidget(sheetDragHandle(), 0, Qt::AlignHCenter);
            v->addWidget(new AppText(tx("tv.save_as_template"), AppTextStyles::titleLarge(), 1));
            DialogActionOptions actions;
            actions.secondaryLabel = tx("common.cancel");
            actions.onSecondary = [s] {
                if (s) s->closeWithoutValue();
            };
            QWidget* buttons = dialogActionButtons(
                tx("common.save"),
                [s, name] {
                    // Tests the length itself, so the rule also holds should the button not be
                    // found below; once found, gate() replaces this handler.
                    if (s && name->trimmed().size() >= 2) s->close(name->trimmed());
                },
                actions);
            AppButton* primary = buttons->findChild<AppButton*>(QStringLiteral("primaryAction"));
            // Gives the save button a handler only while the trimmed name has at least two
            // characters: "A " has one and gets none, " AB " is passed on as "AB".
            const auto gate = [primary, s, name] {
                if (!primary) return;
                if (name->trimmed().size() >= 2)
                    primary->setOnPressed([s, name] {
                        if (s) s->close(name->trimmed());
                    });
                else
                    primary->setOnPressed({});
            };
            FormTextFieldOptions o;
            o.hint = tx("tv.template_name_hint");
            o.maxLength = 50;
            o.autofocus = true;
            o.onChanged = [name, gate](const QString& text) {
                *name = text;
                gate();
            };
            auto* input = new FormTextField(o);
            input->setObjectName(QStringLiteral("tv_template_name"));
            v->addWidget(input);
            v->addWidget(buttons);
            // Called once by hand, because the name starts empty and no change has been reported
            // yet; otherwise the button would begin with its first handler.
            gate();
            return box;
        },
        this);
    const std::optional<QVariant> answer = co_await std::move(showing);
    // Cancelling or dismissing the sheet gives no value, and nothing is stored.
    if (!self || !answer) co_return;
    const QString chosen = answer->toString().trimmed();
    if (chosen.isEmpty()) co_return;
    // Taken after the sheet has closed, so the template gets the form's values as they are at that
    // moment.
    const TvSlideFormValues v = values_;
    TvRepo::NewTemplate saved;
    static_cast<TvSlideContent&>(saved) = tvSlideContent(v, currency(), true);
    saved.name = chosen;
    try {
        QCoro::Task<TvSlideTemplate> storing = repo().saveTemplate(saved);
        co_await std::move(storing);
        // The template is stored whether or not the page is still there; only the message depends
        // on it.
        if (self && isOpen()) showSuccessToast(this, tx("tv.template_saved"));
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && isOpen())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.template_save_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
}

}  // namespace qw
