/*
 * A page for editing one TV display's theme. base_ keeps the theme as it was opened and values_
 * the edits; the widgets write into values_, and refresh() and refreshLogo() bring the widgets
 * back in line with it. A logo is uploaded as soon as it is picked and stays listed in unsaved_
 * until a save settles which objects are kept. save() rereads the stored theme, merges it with the
 * edits, asks about conflicts, writes, and then removes unused logos. Leaving without a save
 * removes the uploads instead. The long actions are coroutines, so the page can be gone when they
 * resume.
 */
#include "features/tv/tv_theme_editor.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/invoice_settings.h"
#include "core/log.h"
#include "core/timestamps.h"
#include "core/translations.h"
#include "features/sync/conflict_dialog.h"
#include "features/tv/tv_option_controls.h"
#include "features/tv/tv_pieces.h"
#include "features/tv/tv_repo.h"
#include "platform/background_task.h"
#include "platform/file_picker.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/tv_style.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QColorDialog>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace EM = TvEditorMetrics;
using namespace tvui;

namespace {

const QString kTag = QStringLiteral("TvTheme");

// A decode failure of the logo file, told apart from upload errors.
class LogoDecodeError : public AppException {
public:
    LogoDecodeError() : AppException(QStringLiteral("decode")) {}
};

// The slider works in whole steps; range and step count together fix how far one step moves the
// value.
struct SizeSpec {
    const char* captionKey;
    TvSizeRange range;
    int steps;
    double TvThemeValues::*value;
};
// The position in this array is the number sizeSlider and setSize are called with. setSize accepts
// only 0 to 2, so a fourth entry also needs that limit and the loop in buildPage changed.
const SizeSpec kSizes[] = {
    {"tv.clock_size", kClockSize, 18, &TvThemeValues::clockSize},
    {"tv.status_bar_text_size", kStatusBarTextSize, 14, &TvThemeValues::statusBarTextSize},
    {"tv.logo_height", kLogoHeight, 14, &TvThemeValues::logoHeight},
};

// Clock and status bar sizes move by 1, from (32 - 14) / 18 and (28 - 14) / 14; the logo height
// moves by (80 - 24) / 14 = 4.
double stepOf(const SizeSpec& s) { return (s.range.max - s.range.min) / s.steps; }

// The square beside a colour's input: the colour, or the picker icon when there is none.
class ColorSquare : public QWidget {
public:
    // The colour is asked for through the text function at each paint instead of being kept, so
    // after a change an update() is enough.
    ColorSquare(std::function<QString()> text, std::function<void()> onTap)
        : text_(std::move(text)), onTap_(std::move(onTap)) {
        setFixedSize(EM::colorSquare, EM::colorSquare);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const std::optional<QColor> colour = parseHexColor(text_());
        QPainterPath box;
        // Half a pixel inwards puts the 1 px border on pixel centres and keeps it inside the
        // widget.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
        p.fillPath(box, colour.value_or(Palette::raised()));
        p.setPen(QPen(Palette::border(), 1));
        p.drawPath(box);
        if (!colour) {
            const double s = IconSize::sm;
            AppIcons::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), QStringLiteral("colorize"),
                            Palette::textSecondary());
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<QString()> text_;
    std::function<void()> onTap_;
};

// Takes the repo and the list by value because it is also run detached and may outlive the editor
// that started it. The objects are deleted one after another.
QCoro::Task<void> removeImages(TvRepo repo, QStringList urls) {
    for (const QString& url : urls) {
        QCoro::Task<void> removing = repo.deleteTvImage(url);
        co_await std::move(removing);
    }
}

}  // namespace

// The page is built from values_, so these have to be loaded first. base_ stays as opened for the
// merge in save(); a theme that is no object starts as an empty one.
TvThemeEditor::TvThemeEditor(QString displayId, Json theme, TvThemeEditorDeps deps, QWidget* parent)
    : AppScaffold(tx("tv.theme_editor"), new QWidget, parent),
      displayId_(std::move(displayId)),
      base_(theme.is_object() ? std::move(theme) : Json::object()),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("tvThemeEditor"));
    setOnBack([this] { leave(); });
    vbox(body());
    loadInitialValues();
    buildPage();
    // A change of the program's look rebuilds the page from values_, so edits already made survive
    // it.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] {
        emptyLayout(body()->layout());
        buildPage();
    });
}

TvThemeEditor::~TvThemeEditor() {
    // Torn down without a save (the window closed): uploads nobody saved still go.
    if (!closed_ && !unsaved_.isEmpty()) detach(removeImages(repo(), unsaved_), nullptr, kTag);
}

// The result is true only after finish(true): leaving pops the page without a value, which counts
// as false here.
QCoro::Task<bool> TvThemeEditor::open(AppRouter& router, QString displayId, Json theme, TvThemeEditorDeps deps) {
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(appPageRoute(
        [displayId, theme, deps](AppRouter&) -> QWidget* { return new TvThemeEditor(displayId, theme, deps); }));
    const std::optional<QVariant> value = co_await std::move(pushed);
    co_return value && value->toBool();
}

const TvRepo& TvThemeEditor::repo() const { return deps_.repo ? *deps_.repo : TvRepo::instance(); }

void TvThemeEditor::loadInitialValues() { values_ = tvThemeInitialValues(base_); }

QString TvThemeEditor::colorText(int colour) const {
    const auto& colourSlots = tvThemeColorSlots();
    if (colour < 0 || colour >= int(colourSlots.size())) return {};
    return values_.*colourSlots[size_t(colour)].value;
}

// closed_ is set before anything is called, so a second call, even one made during the closing,
// does nothing. A close function in deps_ replaces the router.
void TvThemeEditor::finish(bool saved) {
    if (closed_) return;
    closed_ = true;
    if (deps_.close) {
        deps_.close(saved);
        return;
    }
    AppRouter* router = routerOfWidget(this);
    // Popping while another page lies on top would remove that page instead.
    if (!router || router->currentPage() != this) return;
    if (saved)
        router->pop(true);
    else
        router->popWithoutValue();
}

// Uploads in unsaved_ go with the edits being given up. The logo that was stored when the page
// opened is not on that list and stays.
void TvThemeEditor::leave() {
    if (closed_) return;
    if (!unsaved_.isEmpty()) {
        detach(removeImages(repo(), unsaved_), nullptr, kTag);
        unsaved_.clear();
    }
    finish(false);
}

// ---- page ----

void TvThemeEditor::buildPage() {
    // These lists point into the page being replaced after a theme change. refresh() walks them,
    // so the old entries must be gone before new widgets are added.
    inputs_.clear();
    swatches_.clear();
    squares_.clear();
    layoutChips_.clear();
    auto* column = new QWidget;
    auto* v = vbox(column, EM::cardGap);
    const auto colourCaption = [](QVBoxLayout* into, int colour) {
        into->addWidget(new AppText(translate(QString::fromLatin1(tvThemeColorSlots()[size_t(colour)].captionKey)),
                                    AppTextStyles::labelLarge(), 1));
    };

    QVBoxLayout* c1 = nullptr;
    v->addWidget(tvEditorCard(&c1));
    c1->addWidget(tvEditorCardHeader(QStringLiteral("gradient"), tx("tv.bg_colors"), TvPalette::accentBlue));
    c1->addWidget(new AppText(tx("tv.theme_editor_desc"), AppTextStyles::bodyMediumSecondary(), 0));
    // Colours must be built in slot order, 0 and 1 here and 2 to 4 in the next card: presetRow and
    // customColorRow append to swatches_, inputs_ and squares_, and the position there is later
    // used as the colour's number.
    for (int colour : {0, 1}) {
        colourCaption(c1, colour);
        c1->addWidget(presetRow(colour));
        c1->addWidget(customColorRow(colour));
    }

    QVBoxLayout* c2 = nullptr;
    v->addWidget(tvEditorCard(&c2));
    c2->addWidget(
        tvEditorCardHeader(QStringLiteral("format_color_text"), tx("tv.text_clock_colors"), TvPalette::accentBlue));
    for (int colour : {2, 3, 4}) {
        colourCaption(c2, colour);
        c2->addWidget(presetRow(colour));
        c2->addWidget(customColorRow(colour));
    }

    QVBoxLayout* c3 = nullptr;
    v->addWidget(tvEditorCard(&c3));
    c3->addWidget(tvEditorCardHeader(QStringLiteral("dashboard"), tx("tv.layout"), TvPalette::accentBlue));
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(EM::chipGap, chips);
    wrap->addWidget(layoutChip(QStringLiteral("tv.layout_classic"), QStringLiteral("classic")));
    wrap->addWidget(layoutChip(QStringLiteral("tv.layout_modern"), QStringLiteral("modern")));
    wrap->addWidget(layoutChip(QStringLiteral("tv.layout_minimal"), QStringLiteral("minimal")));
    c3->addWidget(chips);

    QVBoxLayout* c4 = nullptr;
    v->addWidget(tvEditorCard(&c4));
    c4->addWidget(tvEditorCardHeader(QStringLiteral("image"), tx("tv.logo"), TvPalette::accentBlue));
    logoRow_ = new TintedBox(Palette::raised, std::nullopt, Radius::card);
    logoRow_->setObjectName(QStringLiteral("tv_logo_row"));
    logoLayout_ = vbox(logoRow_);
    logoLayout_->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    c4->addWidget(logoRow_);
    uploadButton_ = new AppButton(tx("tv.upload_logo"), {}, ButtonVariant::outline, ButtonSize::medium);
    uploadButton_->setIcon(QStringLiteral("upload"));
    uploadButton_->setObjectName(QStringLiteral("tv_upload_logo"));
    uploadButton_->setFullWidth(true);
    c4->addWidget(uploadButton_);

    QVBoxLayout* c5 = nullptr;
    v->addWidget(tvEditorCard(&c5));
    c5->addWidget(tvEditorCardHeader(QStringLiteral("tune"), tx("tv.overlay_visibility"), TvPalette::accentBlue));
    for (int which = 0; which < 3; ++which) c5->addWidget(sizeSlider(which));
    const auto switchRow = [&](const char* key, bool TvThemeValues::*flag, const char* name) {
        auto* row = new QWidget;
        auto* h = hbox(row, Spacing::md);
        h->addWidget(new AppText(tx(key), AppTextStyles::bodyMedium(), 1), 1);
        auto* sw = new AppSwitch(values_.*flag, [this, flag](bool on) { values_.*flag = on; });
        sw->setObjectName(QString::fromLatin1(name));
        h->addWidget(sw);
        c5->addWidget(row);
    };
    switchRow("tv.show_clock", &TvThemeValues::showClock, "tv_show_clock");
    switchRow("tv.show_logo", &TvThemeValues::showLogo, "tv_show_logo");

    // Made without a handler; refresh() and refreshLogo() at the end give this and the upload
    // button theirs, so both have to run after the widgets exist.
    saveButton_ = new AppButton(tx("common.save"), {}, ButtonVariant::primary, ButtonSize::medium);
    saveButton_->setIcon(QStringLiteral("check"));
    saveButton_->setObjectName(QStringLiteral("tv_theme_save"));
    saveButton_->setFullWidth(true);
    v->addSpacing(EM::saveGap - EM::cardGap);
    v->addWidget(saveButton_);
    v->addSpacing(EM::bottomSpace);

    CenteredScrollBodyOptions so;
    so.padding = QMargins(EM::pagePadding, EM::pagePadding, EM::pagePadding, EM::pagePadding);
    so.maxWidth = EM::maxWidth;
    body()->layout()->addWidget(new CenteredScrollBody({column}, so));
    refresh();
    refreshLogo();
}

QWidget* TvThemeEditor::presetRow(int colour) {
    auto* row = new QWidget;
    auto* wrap = new WrapLayout(EM::chipGap, row);
    QList<TvColorSwatch*> list;
    for (const TvColorChoice& preset : tvThemeColorPresets()) {
        // The default preset has an empty value and is shown as no colour.
        const std::optional<QColor> c =
            preset.value.isEmpty() ? std::nullopt : std::optional<QColor>(QColor(preset.value));
        // The swatches keep the order of the preset list, which refresh() relies on when it
        // compares the two by index.
        auto* swatch = new TvColorSwatch(c, translate(preset.labelKey), false,
                                         [this, colour, value = preset.value] { choosePreset(colour, value); });
        wrap->addWidget(swatch);
        list << swatch;
    }
    swatches_ << list;
    return row;
}

QWidget* TvThemeEditor::customColorRow(int colour) {
    auto* row = new QWidget;
    auto* h = hbox(row, Spacing::md);
    FormTextFieldOptions o;
    o.label = tx("tv.custom_color");
    o.hint = QStringLiteral("#FF5733");  // an example of the text to type, not a colour drawn
    o.prefixIcon = QStringLiteral("colorize");
    o.showErrorLine = false;
    o.onChanged = [this, colour](const QString& text) { typeColor(colour, text); };
    o.onSubmitted = [this, colour](const QString& text) { typeColor(colour, text); };
    auto* input = new FormTextField(o);
    input->setObjectName(QStringLiteral("tv_color_") + QString::fromLatin1(tvThemeColorSlots()[size_t(colour)].key));
    // The stored text is shown as it is; filling the field is no typing.
    filling_ = true;
    // If setText reports a change, filling_ makes typeColor ignore it. Otherwise a stored "2563eb"
    // would become "#2563EB" just by opening the page and would look like an edit in the merge
    // with base_.
    input->setText(colorText(colour));
    filling_ = false;
    h->addWidget(input, 1);
    auto* square = new ColorSquare([this, colour] { return colorText(colour); },
                                   [this, colour] { detach(openColorPicker(colour), this, kTag); });
    square->setObjectName(QStringLiteral("tv_color_square"));
    h->addWidget(square, 0, Qt::AlignBottom);
    inputs_ << input;
    squares_ << square;
    return row;
}

QWidget* TvThemeEditor::layoutChip(const QString& labelKey, const QString& value) {
    auto* chip = new TvOptionChip(translate(labelKey), QStringLiteral("dashboard"), values_.layout == value,
                                  [this, value] { setLayoutValue(value); });
    chip->setObjectName(QStringLiteral("tv_theme_layout_") + value);
    chip->setProperty("layoutValue", value);
    layoutChips_ << chip;
    return chip;
}

QWidget* TvThemeEditor::sizeSlider(int which) {
    const SizeSpec& spec = kSizes[which];
    auto* box = new QWidget;
    auto* v = vbox(box, Spacing::xs);
    v->addWidget(new AppText(tx(spec.captionKey), AppTextStyles::labelLarge(), 1));
    auto* row = new QWidget;
    auto* h = hbox(row, Spacing::md);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("tv_size_") + QString::number(which));
    slider->setRange(0, spec.steps);
    const double current = values_.*spec.value;
    // A stored logo height of 50 is 6.5 steps and puts the handle on step 7, the place of 52. The
    // handler is connected only afterwards, so values_ and the label keep 50 until the slider is
    // moved.
    slider->setValue(int(std::lround((current - spec.range.min) / stepOf(spec))));
    auto* label = new AppText(QString::number(std::lround(current)), AppTextStyles::bodyMediumStrong(), 1);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedWidth(EM::sizeValueWidth);
    // spec may be held by reference because it lies in the static kSizes array. Step 7 of the logo
    // height gives 24 + 7 * 4 = 52.
    connect(slider, &QSlider::valueChanged, this, [this, which, label, slider, &spec](int step) {
        setSize(which, spec.range.min + step * stepOf(spec));
        const QString shown = QString::number(std::lround(values_.*spec.value));
        label->setText(shown);
        // The value rides above the handle while it is dragged.
        if (slider->isSliderDown()) QToolTip::showText(QCursor::pos(), shown, slider);
    });
    h->addWidget(slider, 1);
    h->addWidget(label);
    v->addWidget(row);
    return box;
}

void TvThemeEditor::refresh() {
    const auto& presets = tvThemeColorPresets();
    for (int colour = 0; colour < int(swatches_.size()); ++colour) {
        // Both sides are compared upper-cased, so a stored "#2563eb" marks the blue preset. The
        // same digits without "#" mark none, and an empty colour marks the default.
        const QString current = colorText(colour).toUpper();
        for (int i = 0; i < int(swatches_[colour].size()) && i < int(presets.size()); ++i)
            swatches_[colour][i]->setSelected(presets[size_t(i)].value.toUpper() == current);
        if (colour < squares_.size()) squares_[colour]->update();
    }
    for (TvOptionChip* chip : layoutChips_)
        chip->setSelected(chip->property("layoutValue").toString() == values_.layout);
    if (saveButton_) {
        saveButton_->setLoading(saving_);
        // While a save runs the button has no action; save() sets saving_ before its first wait
        // and calls refresh() again after a failure.
        saveButton_->setOnPressed(saving_ ? std::function<void()>() : [this] { detach(save(), this, kTag); });
    }
}

void TvThemeEditor::refreshLogo() {
    if (!logoLayout_) return;
    emptyLayout(logoLayout_);
    auto* row = new QWidget;
    auto* h = hbox(row, Spacing::md);
    if (uploading_) {
        h->addWidget(new SpinnerView(EM::logoProgress, DisplayMetrics::spinnerStroke));
        h->addWidget(new AppText(QStringLiteral("..."), AppTextStyles::bodyMedium(), 1), 1);
        row->setObjectName(QStringLiteral("tv_logo_uploading"));
    } else if (values_.logoUrl && !values_.logoUrl->isEmpty()) {
        h->addWidget(new TvUrlThumb(*values_.logoUrl, EM::thumb, false));
        h->addWidget(new AppText(tx("tv.logo_uploaded"), AppTextStyles::bodyMedium(), 1), 1);
        auto* clear = new TappableSurface(
            new IconView(QStringLiteral("close"), IconSize::lg, Palette::textSecondary), [this] { clearLogo(); }, {},
            Radius::control);
        clear->setObjectName(QStringLiteral("tv_logo_clear"));
        h->addWidget(clear);
        row->setObjectName(QStringLiteral("tv_logo_shown"));
    } else {
        h->addWidget(new IconView(QStringLiteral("image"), IconSize::xl, Palette::textSecondary));
        h->addWidget(new AppText(tx("tv.logo_hint"), AppTextStyles::bodyMediumSecondary(), 0), 1);
        row->setObjectName(QStringLiteral("tv_logo_empty"));
    }
    logoLayout_->addWidget(row);
    if (uploadButton_) {
        uploadButton_->setLoading(uploading_);
        uploadButton_->setOnPressed(uploading_ ? std::function<void()>()
                                               : [this] { detach(pickAndUploadLogo(), this, kTag); });
    }
}

// ---- edits ----

void TvThemeEditor::choosePreset(int colour, const QString& value) {
    const auto& colourSlots = tvThemeColorSlots();
    if (colour < 0 || colour >= int(colourSlots.size())) return;
    values_.*colourSlots[size_t(colour)].value = value;
    // values_ is set before the input, because setText may come back through typeColor. Presets
    // and picker texts are either empty or already in the form tvThemeCustomColor returns, so that
    // only stores the same value again.
    if (FormTextField* input = inputs_.value(colour)) input->setText(value);
    refresh();
}

void TvThemeEditor::typeColor(int colour, const QString& text) {
    const auto& colourSlots = tvThemeColorSlots();
    if (colour < 0 || colour >= int(colourSlots.size())) return;
    if (filling_) return;
    // Deleting the last digit of "#2563EB" leaves "#2563E", which is no colour, so values_ keeps
    // the blue and a save would write that. Emptying the field does clear the colour. The input's
    // own text is not rewritten here, so typing is not disturbed.
    const std::optional<QString> parsed = tvThemeCustomColor(text);
    if (!parsed) return;  // partial input: the colour stays
    values_.*colourSlots[size_t(colour)].value = *parsed;
    refresh();
}

void TvThemeEditor::setLayoutValue(const QString& layout) {
    values_.layout = layout;
    refresh();
}

void TvThemeEditor::setSize(int which, double value) {
    if (which < 0 || which > 2) return;
    const SizeSpec& spec = kSizes[which];
    values_.*spec.value = std::clamp(value, spec.range.min, spec.range.max);
}

// Only the choice is dropped. The stored object is deleted after a save that no longer names it,
// so leaving the page keeps the old logo; an upload of this page stays listed in unsaved_.
void TvThemeEditor::clearLogo() {
    values_.logoUrl.reset();
    refreshLogo();
}

QCoro::Task<void> TvThemeEditor::openColorPicker(int colour) {
    const auto& colourSlots = tvThemeColorSlots();
    if (colour < 0 || colour >= int(colourSlots.size())) co_return;
    QPointer<TvThemeEditor> self(this);
    const QColor start = parseHexColor(colorText(colour)).value_or(QColor(Qt::white));
    QCoro::Task<std::optional<QVariant>> showing = showAppBottomSheet(
        [self, colour, start](BottomSheet& sheet) -> QWidget* {
            QPointer<BottomSheet> s(&sheet);
            auto* box = new QWidget;
            box->setObjectName(QStringLiteral("tv_color_picker_sheet"));
            auto* v = vbox(box, Spacing::md);
            v->setContentsMargins(Layout::sheetSidePadding, Spacing::md, Layout::sheetSidePadding, Spacing::lg);
            v->addWidget(sheetDragHandle(), 0, Qt::AlignHCenter);
            v->addWidget(new AppText(tx("tv.pick_color"), AppTextStyles::titleLarge(), 1));
            auto* picker = new QColorDialog(start);
            picker->setObjectName(QStringLiteral("tv_color_picker"));
            // Qt::Widget makes the dialog an ordinary child that can sit inside the sheet. A
            // native dialog would open as a window of its own, hence the option below.
            picker->setWindowFlags(Qt::Widget);
            picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
            picker->setCurrentColor(start);
            // Connected after setCurrentColor, so the starting colour, white when there is none,
            // is not taken for a choice. Each change is applied at once through choosePreset, and
            // the OK button only closes the sheet.
            QObject::connect(picker, &QColorDialog::currentColorChanged, box, [self, colour](const QColor& c) {
                if (!self) return;
                self->choosePreset(colour, tvPickerColorText(c));
            });
            v->addWidget(picker);
            v->addWidget(dialogActionButtons(tx("common.ok"), [s] {
                if (s) s->closeWithoutValue();
            }));
            return box;
        },
        this);
    co_await std::move(showing);
}

QCoro::Task<void> TvThemeEditor::pickAndUploadLogo() {
    if (uploading_) co_return;
    QPointer<TvThemeEditor> self(this);
    // A copy, since the repo is still needed for the cleanup when the editor is already gone.
    const TvRepo r = repo();
    try {
        QCoro::Task<QList<PickedFile>> picking = FilePicker::instance().pickImages(false, std::nullopt);
        const QList<PickedFile> files = co_await std::move(picking);
        // Without a file the row stays as it was; uploading_ is set only once there is something
        // to upload.
        if (!self || files.isEmpty()) co_return;
        uploading_ = true;
        refreshLogo();
        const QByteArray bytes = files.first().bytes;
        QByteArray png;
        if (deps_.normaliseLogo) {
            QCoro::Task<QByteArray> normalising = deps_.normaliseLogo(bytes);
            png = co_await std::move(normalising);
        } else {
            // Decoding and encoding a large picture would hold up the interface, so both run in
            // the background. The lambda owns its bytes and does not touch the editor.
            QCoro::Task<QByteArray> normalising =
                runInBackground<QByteArray>([bytes] { return normaliseLogoImage(bytes); });
            png = co_await std::move(normalising);
        }
        // Thrown to reach the handler below, which resets the row and picks the message for an
        // unreadable picture.
        if (png.isEmpty()) throw LogoDecodeError();
        const qint64 millis = Clock::nowUtc().millisSinceEpoch();
        QCoro::Task<std::optional<QString>> uploading =
            r.uploadSlideImage(tvLogoObjectName(displayId_, millis), png, QStringLiteral("image/png"));
        const std::optional<QString> url = co_await std::move(uploading);
        if (!self || !isOpen()) {
            // The page was left meanwhile: no save will ever name the new object.
            if (url) detach(removeImages(r, {*url}), nullptr, kTag);
            co_return;
        }
        uploading_ = false;
        if (!url) {
            refreshLogo();
            if (isOpen()) showErrorToast(this, tx("tv.image_upload_failed"));
            co_return;
        }
        const QString versioned = *url + QStringLiteral("?v=") + QString::number(millis);
        // The address goes on the list with its query, and earlier uploads stay on it: after a
        // second pick only the last is in values_, and save() removes the first.
        unsaved_ << versioned;
        values_.logoUrl = versioned;
        refreshLogo();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self) co_return;
        uploading_ = false;
        refreshLogo();
        if (!isOpen()) co_return;
        bool decode = false;
        try {
            std::rethrow_exception(error);
        } catch (const LogoDecodeError&) {
            decode = true;
        } catch (...) {}
        showErrorToast(
            this, decode ? tx("tv.image_decode_error")
                         : refusedFileMessage(error).value_or(errorMessageFor(
                               error, QStringLiteral("tv.image_upload_failed"), QStringLiteral("tv.error_offline"))));
    }
}

// ---- save ----

QCoro::Task<bool> TvThemeEditor::askConflictChoice(PayloadMergeResult merge, Json newTheme, Json stored) {
    // One row for each conflicting key, with this page's value beside the stored one. A true
    // answer keeps the values of this page, false those stored.
    std::vector<TvConflictRow> rows;
    for (const QString& key : merge.conflicts) {
        ConflictFieldSpec field;
        field.column = key;
        field.labelKey = QStringLiteral("tv.theme");
        field.kind = CakismaAlanTuru::metin;
        rows.push_back({field, tvValueAt(newTheme, key.toStdString()), tvValueAt(stored, key.toStdString())});
    }
    QCoro::Task<bool> asking = askTvConflict(this, QStringLiteral("tv_displays"), displayId_, newTheme, stored, rows);
    co_return co_await std::move(asking);
}

QCoro::Task<void> TvThemeEditor::save() {
    if (saving_) co_return;
    // Typed text reaches values_ only as a full colour or as empty, but a stored theme can hold
    // any text as a colour, and that is refused here before anything is written.
    if (!tvThemeColorsValid(values_)) {
        showErrorToast(this, tx("tv.invalid_hex_color"));
        co_return;
    }
    QPointer<TvThemeEditor> self(this);
    saving_ = true;
    refresh();
    const TvRepo r = repo();
    const InvoiceSettings money =
        deps_.invoiceSettings ? deps_.invoiceSettings() : SettingsService::instance().invoiceSettings();
    const QString timeFormat = deps_.timeFormat ? deps_.timeFormat() : SettingsService::instance().timeFormat();
    const QString dateFormat = deps_.dateFormat ? deps_.dateFormat() : SettingsService::instance().dateFormat();
    // Theme, base and uploads are copied before the first wait, so edits made while the save runs
    // do not change what it writes or deletes.
    const TvDisplayTheme newTheme = tvThemeToWrite(values_, timeFormat, dateFormat, money);
    const Json base = base_;
    const QStringList uploads = unsaved_;
    try {
        std::optional<Json> stored;
        // A failed read is only logged. Without a stored theme there is nothing to merge with, and
        // the theme from this page is written as it is.
        try {
            QCoro::Task<std::optional<Json>> reading = r.readTheme(displayId_);
            stored = co_await std::move(reading);
        } catch (...) {
            debugLog(QStringLiteral("[TvTheme] güncel tema okunamadı: ") + errorText(std::current_exception()));
        }
        Json toWrite = newTheme;
        if (stored) {
            // The theme as opened is the common starting point of the merge, so that a change made
            // elsewhere since then can be told from one made here. Only what the merge cannot
            // settle is asked about.
            const PayloadMergeResult merge = mergeTvPayload(base, newTheme, *stored);
            toWrite = merge.merged;
            if (!merge.conflicts.isEmpty()) {
                if (!self || !isOpen()) co_return;
                QCoro::Task<bool> asking = askConflictChoice(merge, newTheme, *stored);
                const bool keep = co_await std::move(asking);
                if (!self || !isOpen()) co_return;
                if (!keep) toWrite = applyRemoteConflictValues(merge, *stored);
            }
        }
        QCoro::Task<void> writing = r.updateTheme(displayId_, toWrite);
        co_await std::move(writing);
        // Only now that the theme names its new logo do the objects no theme uses go: the
        // stored logo it replaced and uploads of this page that were not kept.
        const auto logoIt = toWrite.find("logo_url");
        // Taken from toWrite and not from values_, because the merge or the answer may have kept
        // another device's logo. This page's upload is then not named and counts as unused.
        const QString written = logoIt != toWrite.end() && logoIt->is_string()
                                    ? QString::fromStdString(logoIt->get<std::string>())
                                    : QString();
        QStringList unused;
        const auto oldIt = base.find("logo_url");
        if (oldIt != base.end() && oldIt->is_string()) {
            const QString old = QString::fromStdString(oldIt->get<std::string>());
            // Queries are left out of the comparison: "logo.png?v=1" and "logo.png" are the same
            // object, and deleting it would break the theme just written.
            if (!stripUrlQuery(old).isEmpty() && stripUrlQuery(old) != stripUrlQuery(written)) unused << old;
        }
        for (const QString& url : uploads)
            if (stripUrlQuery(url) != stripUrlQuery(written)) unused << url;
        // Has to come before the deletions are awaited. If the page were left in between, leave()
        // or the destructor would otherwise delete the logo just saved.
        if (self) unsaved_.clear();
        if (!unused.isEmpty()) {
            QCoro::Task<void> removing = removeImages(r, unused);
            co_await std::move(removing);
        }
        if (self && isOpen()) {
            saving_ = false;
            showSuccessToast(this, tx("tv.theme_saved"));
            finish(true);
        }
        co_return;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (self && isOpen())
            showErrorToast(this, errorMessageFor(error, QStringLiteral("tv.theme_save_failed"),
                                                 QStringLiteral("tv.error_offline")));
    }
    // Reached only after an error, since a finished save has returned. The button works again and
    // the edits stay in values_ for another try.
    if (self && isOpen()) {
        saving_ = false;
        refresh();
    }
}

}  // namespace qw
