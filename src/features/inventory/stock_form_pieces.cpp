/*
 * Builds the shared widgets of the stock forms and runs their photo pick as a coroutine. The chips
 * and the photo box take the present values as arguments and report the user's action through
 * callbacks; they hold no way to change what they show, so a form builds them again after a
 * change. The status line is set again in place, and the basis editor remembers its own basis and
 * rate in a block that its callbacks share. Category colours come from one function, which the
 * chips use unless the caller passes another.
 */
#include "features/inventory/stock_form_pieces.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/attachments/attachment_tile.h"
#include "features/inventory/inventory_item_view.h"
#include "features/records/inventory_category_look.h"
#include "platform/file_picker.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/tile_pieces.h"
#include "ui/form_text_field.h"
#include "ui/inputs/purchase_basis_editor.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/motion.h"
#include "ui/photos/photo_compressor.h"
#include "ui/printing/printing_pieces.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/inventory_metrics.h"
#include "ui/style/inventory_palette.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVariantAnimation>

namespace qw {

namespace IM = InventoryMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Puts one colour in both slots of the role, so that a colour worked out at run time fits the
// widgets that take a ColorRole.
ColorRole fixedRole(const QColor& c) { return ColorRole{"inventoryFormColour", c, c}; }

}  // namespace

// The look's colour is called here for its present value. The result is a plain QColor, so a
// caller that keeps it must ask again to follow a later change.
QColor stockFormCategoryColor(const QString& category) {
    if (const auto look = inventoryCategoryLook(category)) return (*look->color)();
    return InventoryPalette::customCategoryAccent();
}

// Both sides have stretch 1 and so share the width evenly. The cards become children of their side
// and are deleted with the returned widget.
QWidget* stockFormColumns(const QList<QWidget*>& left, const QList<QWidget*>& right, QWidget* parent) {
    auto* columns = new QWidget(parent);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Spacing::xl);
    for (const QList<QWidget*>* cards : {&left, &right}) {
        auto* side = new QWidget(columns);
        auto* v = bareColumn(side, IM::cardGap);
        for (QWidget* card : *cards) v->addWidget(card);
        v->addStretch(1);
        row->addWidget(side, 1, Qt::AlignTop);
    }
    return columns;
}

// No parent is given to the field here, so the caller has to lay it out or parent it.
FormTextField* stockFormField(const QString& label, const QString& hint, FieldKeyboard keyboard,
                              FieldValidator validator, int lines) {
    FormTextFieldOptions o;
    o.label = label;
    o.hint = hint;
    o.keyboard = keyboard;
    o.validator = std::move(validator);
    o.validateOnEdit = true;
    o.maxLines = lines;
    return new FormTextField(o);
}

// The pattern limits characters and not the form of the number: an empty text and "1.2,3" pass,
// "-5" and "1e3" do not. Code that reads the field still has to parse the text. The validator is
// the field's child and goes with it.
void stockAmountsOnly(FormTextField* field) {
    field->input()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), field));
}

// The editor's callbacks need the editor itself, which does not exist while they are being built.
// They therefore share an Entry that gets the pointer afterwards, and every change ends in
// refresh, which hands the editor the basis, the rate and the typed cost together.
PurchaseBasisEditor* entryBasisEditor(FormTextField* cost, QString basis, std::optional<double> rate,
                                      std::function<void(const QString& basis, std::optional<double> rate)> onChange) {
    struct Entry {
        QString basis;
        std::optional<double> rate;
        // The callbacks keep the entry alive, perhaps longer than the widgets, so both pointers
        // are weak. Once the cost field is deleted its text counts as empty.
        QPointer<FormTextField> cost;
        QPointer<PurchaseBasisEditor> editor;
    };
    auto entry = std::make_shared<Entry>(Entry{std::move(basis), rate, cost, nullptr});
    auto refresh = [entry] {
        // Null until the assignment after construction, so a callback that fires earlier leaves
        // the editor alone.
        if (entry->editor)
            entry->editor->setInputs(
                {entry->basis, entry->rate, parseAmountOrZero(entry->cost ? entry->cost->text() : QString())});
    };
    auto* editor = new PurchaseBasisEditor(
        {entry->basis, entry->rate, parseAmountOrZero(cost ? cost->text() : QString())},
        [entry, refresh, onChange](const QString& b) {
            // Stored before the refresh, so that the editor and onChange both see the new basis
            // next to the rate chosen earlier.
            entry->basis = b;
            refresh();
            if (onChange) onChange(entry->basis, entry->rate);
        },
        [entry, refresh, onChange](double r) {
            entry->rate = r;
            refresh();
            if (onChange) onChange(entry->basis, entry->rate);
        });
    entry->editor = editor;
    // The editor is the context object, so the connection ends with it. Typing a cost refreshes
    // the editor without calling onChange, since neither basis nor rate has changed.
    if (cost) QObject::connect(cost, &FormTextField::textChanged, editor, [refresh](const QString&) { refresh(); });
    return editor;
}

// ---- live lines ----

StockFormStatusLine::StockFormStatusLine(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
    row->setSpacing(Spacing::sm);
    // Icon and text start empty; setLine gives the line its content.
    icon_ = new IconView(QString(), IconSize::md, fixedRole(Qt::transparent), this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    text_ = new AppText(QString(), AppTextStyles::bodySmall(), 0, this);
    row->addWidget(text_, 1);
}

// The colour is kept because paintEvent derives the background from it. The closing update()
// requests that repaint, which new content in the two child widgets does not guarantee.
void StockFormStatusLine::setLine(const QString& icon, const QString& text, const QColor& color, int weight) {
    color_ = color;
    icon_->setIcon(icon);
    icon_->setColor(fixedRole(color));
    text_->setText(text);
    text_->setStyle(AppTextStyles::bodySmall().withWeight(weight).withColor(color));
    update();
}

void StockFormStatusLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(color_, IM::statusLineTint));
    p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
}

// ---- category chips ----

StockCategoryChip::StockCategoryChip(QString key, QString label, QString icon, QColor color, bool selected,
                                     std::function<void()> onTap, QWidget* parent)
    : PaintedControl(parent),
      label_(std::move(label)),
      icon_(std::move(icon)),
      color_(std::move(color)),
      selected_(selected) {
    // fillStockCategoryChips hands the chips out as plain QWidget pointers, and these properties
    // let a holder read the category and the chosen state from them. The state is fixed here;
    // another choice needs new chips.
    setObjectName(QStringLiteral("inventoryCategoryChip"));
    setProperty("key", key);
    setProperty("selected", selected);
    setOnTap(std::move(onTap));
    setCursor(Qt::PointingHandCursor);
}

// Counts the label, the icon and three paddings. paintBox places the same parts by its own sums,
// so a change to the spacing there needs a matching one here.
QSize StockCategoryChip::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(label_) + IconSize::md + 3 * Spacing::md, ControlHeight::small);
}

CornerRadii StockCategoryChip::boxRadius() const { return CornerRadii::all(Radius::control); }

void StockCategoryChip::paintBox(QPainter& p, const QRectF& box) {
    p.setRenderHint(QPainter::Antialiasing);
    const double border = selected_ ? 2 : 1;
    p.setPen(QPen(selected_ ? color_ : Palette::border(), border));
    p.setBrush(selected_ ? withAlpha(color_, IM::photoFill) : Palette::raised());
    // A stroke is centred on its outline, so the rectangle moves in by half the pen: 1 px for the
    // chosen chip's 2 px border, 0.5 px for the other's 1 px. Without this the outer half of the
    // border would fall outside the box.
    p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), Radius::control, Radius::control);
    const QColor ink = selected_ ? color_ : Palette::textSecondary();
    const QRectF icon(box.left() + Spacing::md, box.center().y() - IconSize::md / 2.0, IconSize::md, IconSize::md);
    AppIcons::paint(p, icon, icon_, ink);
    QFont f = font();
    f.setWeight(selected_ ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(box.adjusted(Spacing::md + IconSize::md + Spacing::sm, 0, -Spacing::md, 0),
               Qt::AlignVCenter | Qt::AlignLeft, label_);
}

// The host must already have a layout.
StockCategoryChips fillStockCategoryChips(QWidget* host, const std::vector<InventoryCategory>& structure,
                                          const QString& category, const std::optional<QString>& subcategory,
                                          const std::function<void(const QString&)>& onCategory,
                                          const std::function<void(const QString&)>& onSubcategory,
                                          QColor (*colourOf)(const QString&)) {
    StockCategoryChips out;
    // This call can come from the tap of a chip that still sits in the host, by way of onCategory,
    // so the old chips must not be destroyed on the spot.
    clearLayoutLater(host->layout());
    auto* wrapHost = new QWidget;
    auto* wrap = new WrapLayout(IM::chipGap, wrapHost);
    QStringList subs;
    for (const InventoryCategory& c : structure) {
        // The tap callback holds copies of this key and of onCategory, so neither the structure
        // nor the arguments have to outlive the call.
        const QString key = c.name;
        if (key == category) subs = c.subcategories;
        // A category without a look gets the general icon, while its colour still comes from
        // colourOf, which has to cope with such names.
        const std::optional<InventoryCategoryLook> look = inventoryCategoryLook(key);
        auto* chip = new StockCategoryChip(
            key, inventoryKeyLabel(key), look ? look->icon : QStringLiteral("inventory_2"), colourOf(key),
            key == category, [onCategory, key] { onCategory(key); }, wrapHost);
        wrap->addWidget(chip);
        out.categories << chip;
    }
    host->layout()->addWidget(wrapHost);
    // Also reached when the category is not in the structure: no heading is added and the
    // subcategory list stays empty.
    if (subs.isEmpty()) return out;
    host->layout()->addWidget(new AppText(tx("inventory.subcategory"), AppTextStyles::bodyMediumSecondary(), 1, host));
    auto* subHost = new QWidget;
    auto* subWrap = new WrapLayout(IM::chipGap, subHost);
    for (const QString& key : subs) {
        // An unset optional equals no key, so no chip is chosen until there is a subcategory.
        auto* chip = new BasisChoice(inventoryKeyLabel(key), subcategory == key, Spacing::sm,
                                     [onSubcategory, key] { onSubcategory(key); });
        chip->setParent(subHost);
        chip->setObjectName(QStringLiteral("inventorySubcategoryChip"));
        chip->setProperty("key", key);
        subWrap->addWidget(chip);
        out.subcategories << chip;
    }
    host->layout()->addWidget(subHost);
    return out;
}

// ---- photo ----

QWidget* buildStockPhotoBox(const StockPhotoBox& box, QWidget** frameOut) {
    // New bytes or a stored URL each count as a photo. This one flag decides the size, the content
    // and whether there is a remove button.
    const bool has = box.bytes.has_value() || !box.url.isEmpty();
    const int side = has ? IM::photoLarge : IM::photoSmall;
    auto* holder = new QWidget;
    auto* frame = new CardFrame(fixedRole(withAlpha(box.color, IM::photoFill)), fixedRole(Qt::transparent),
                                IM::photoRadius, holder);
    frame->setObjectName(box.frameName);
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(IM::photoShadowBlur);
    shadow->setOffset(0, IM::photoShadowOffset);
    shadow->setColor(withAlpha(box.color, IM::photoShadow));
    frame->setGraphicsEffect(shadow);
    if (has) {
        auto* clip = frame->addClippedBody();
        // New bytes take precedence: the tile then gets an empty URL and the bytes instead.
        auto* tile = new AttachmentTile(box.bytes ? QString() : box.url);
        if (box.bytes) tile->setImageBytes(*box.bytes);
        tile->setFit(AttachmentFit::contain);
        if (box.heroTag.isEmpty()) {
            tile->setParent(clip);
            bareColumn(clip)->addWidget(tile);
        } else {
            tile->setObjectName(box.heroTag);
            bareColumn(clip)->addWidget(new HeroThumbnail(box.heroTag, CornerRadii::all(IM::photoRadius), tile, clip));
        }
    } else {
        bareColumn(frame)->addWidget(new IconView(box.icon, IM::photoIcon, fixedRole(box.color), frame), 0,
                                     Qt::AlignCenter);
    }
    // Siblings stack in the order they are created. The tap surface therefore has to come after
    // the frame, to lie over the photo, and before the remove button, which would otherwise be
    // covered.
    auto* tap = new TappableSurface(new QWidget, box.onTap, {}, IM::photoRadius, holder);
    QWidget* remove = nullptr;
    if (has) {
        // The radius of half the side makes the button round, and the padding is half of what the
        // icon leaves free, which centres it.
        auto* button = new IconButtonBox(QStringLiteral("close"), IconSize::sm, Palette::onAccent, Palette::danger,
                                         IM::photoRemoveSide / 2.0, (IM::photoRemoveSide - IconSize::sm) / 2,
                                         box.onRemove, holder);
        button->setObjectName(box.removeName);
        button->setFixedSize(IM::photoRemoveSide, IM::photoRemoveSide);
        remove = button;
    }
    // The holder leaves room for the remove button's overhang above and to the end.
    const auto place = [holder, frame, tap, remove](int s) {
        // The holder has no layout, so all geometry is set here. With s = 160 and, say, a 24 px
        // button, the holder is 172 square, the frame starts at y = 12 and the button at x = 148,
        // which puts its centre on the frame's top right corner.
        holder->setFixedSize(s + IM::photoRemoveSide / 2, s + IM::photoRemoveSide / 2);
        frame->setGeometry(0, IM::photoRemoveSide / 2, s, s);
        tap->setGeometry(frame->geometry());
        if (remove) remove->move(s - IM::photoRemoveSide / 2, 0);
    };
    // Going from 80 to 160 animates; an unknown or equal former side, or reduced motion, goes
    // straight to the final size.
    if (box.fromSide && *box.fromSide != side && !Motion::reduced()) {
        // The holder is both parent and context, so deleting it midway ends the animation before
        // place could touch deleted widgets.
        auto* resize = new QVariantAnimation(holder);
        resize->setDuration(IM::photoResizeMs);
        resize->setEasingCurve(Motion::easeInOut());
        resize->setStartValue(*box.fromSide);
        resize->setEndValue(side);
        QObject::connect(resize, &QVariantAnimation::valueChanged, holder,
                         [place](const QVariant& v) { place(v.toInt()); });
        place(*box.fromSide);
        resize->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        place(side);
    }
    if (frameOut) *frameOut = frame;
    return holder;
}

// The form can close during any wait, so open() is checked after each co_await before the result
// is used. Cancelling, refusal and failure all give none.
QCoro::Task<std::optional<QByteArray>> pickStockPhoto(QWidget* context, std::function<bool()> isOpen,
                                                      StockCutoutOffer offerCutout, QString logTag) {
    QPointer<QWidget> alive(context);
    // The weak pointer covers a deleted widget, isOpen a form that has closed while its widget
    // still exists.
    const auto open = [&] { return alive && (!isOpen || isOpen()); };
    try {
        auto picking = FilePicker::instance().pickImages(false, std::nullopt);
        const QList<PickedFile> picked = co_await std::move(picking);
        if (!open() || picked.isEmpty()) co_return std::nullopt;
        const PickedFile& file = picked.front();
        // The larger of the two sizes counts, so a file reported as 0 bytes but carrying 61 MiB is
        // still refused.
        if (inventoryPhotoTooLarge(std::max<qint64>(file.size, file.bytes.size()))) {
            showErrorToast(alive, tx("inventory.image_too_large"));
            co_return std::nullopt;
        }
        std::optional<QByteArray> bytes = file.bytes;
        // Without an offer the picked bytes go on unchanged. An offer that answers none drops the
        // photo without a toast.
        if (offerCutout) {
            auto offering = offerCutout(alive, file.bytes);
            bytes = co_await std::move(offering);
        }
        if (!open() || !bytes) co_return std::nullopt;
        auto compressing = PhotoCompressor::compressWithProgress(alive, {*bytes}, 1200, 85);
        const PhotoCompression out = co_await std::move(compressing);
        if (!open()) co_return std::nullopt;
        if (out.images.isEmpty()) {
            showErrorToast(alive, tx("inventory.compressed_too_large"));
            co_return std::nullopt;
        }
        showSuccessToast(alive, tx("inventory.image_added"));
        co_return out.images.front();
    } catch (...) {
        // C++ forbids co_await inside a handler, so only plain calls may stand here. The error is
        // logged even when the form has closed; the toast needs it open.
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("[") + logTag + QStringLiteral("] photo: ") + errorText(error));
        if (open()) showErrorToast(alive, refusedFileMessage(error).value_or(tx("errors.unknown_error")));
    }
    co_return std::nullopt;
}

}  // namespace qw
