/*
 * Builds the page of one vehicle from its live record. The constructor hands the base class a
 * setup of texts, layout and edit and delete callbacks, then opens the page and starts the watch.
 * The base drives the rest through overrides: buildCards() lays out the cards from the loaded
 * vehicle, and buildSections() adds the job list. buildCards() also refreshes the widget pointers
 * that the accessors return, so these belong to the latest build only. Taps that lead elsewhere go
 * through the optional callbacks in deps_, which do nothing when unset.
 */
#include "features/vehicles/vehicle_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/attachments/attachment_tile.h"
#include "features/attachments/photo_viewer_dialog.h"
#include "features/framework/record_history_styles.h"
#include "features/records/job_row.h"
#include "features/records/job_status.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "features/vehicles/add_vehicle_screen.h"
#include "features/vehicles/photo_side_tween.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/display/record_number.h"
#include "ui/history/history_text.h"
#include "ui/history/history_tile.h"
#include "ui/painted_control.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vehicle_style.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace VM = VehicleMetrics;
namespace VP = VehiclePalette;

namespace {

// Latin-1 is enough because the keys passed here are plain ASCII literals.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The key helper card's sparkle tile.
constexpr int kHelperTile = 100;
// Centred in the 100 wide tile, the icon leaves (100 - 48) / 2 = 26 free on each side.
constexpr int kHelperIcon = 48;

// Trimming drops the joining space when one part is empty: make "Volvo" with no model gives
// "Volvo", and two empty parts give an empty string.
QString vehicleName(const Vehicle& v) { return (v.make + QLatin1Char(' ') + v.model).trimmed(); }

// The main photo: large with the photo on a tinted square, small with a car icon without one;
// a change of size resizes it from where the last build stood.
QWidget* photoTile(const Vehicle& v, QWidget* screen, QWidget* parent, PhotoSideTween& tween) {
    // A missing URL and an empty one both count as no photo.
    const QString url = v.imageUrl.value_or(QString());
    const bool has = !url.isEmpty();
    const int side = has ? VM::photoLarge : VM::photoSmall;
    auto* frame = new CardFrame(
        ColorRole{"vehiclePhotoFill", withAlpha(VP::accent.dark, 0.15), withAlpha(VP::accent.light, 0.15)},
        ColorRole{"vehiclePhotoBorder", Qt::transparent, Qt::transparent}, VM::photoRadius, parent);
    frame->setObjectName(QStringLiteral("vehiclePhoto"));
    // The frame takes ownership of the effect. The effect holds one fixed colour, so the accent is
    // resolved at build time, while the frame's fill carries a dark and a light value.
    auto* shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(VM::photoShadowBlur);
    shadow->setOffset(0, VM::photoShadowOffset);
    shadow->setColor(withAlpha(VP::accent(), 0.2));
    frame->setGraphicsEffect(shadow);
    // Stays null without a photo; the resize step below tests it for that reason.
    QWidget* tap = nullptr;
    if (!has) {
        bareColumn(frame)->addWidget(new IconView(QStringLiteral("directions_car"), VM::photoIcon, VP::accent, frame),
                                     0, Qt::AlignCenter);
    } else {
        // The clipped body brings the frame's one layout.
        auto* body = frame->addClippedBody();
        auto* bl = bareColumn(body);
        auto* tile = new AttachmentTile(url, body);
        tile->setFit(AttachmentFit::contain);
        tile->setFallback(new IconView(QStringLiteral("directions_car"), VM::photoIcon, VP::accent));
        bl->addWidget(tile);
        // A separate tap area lies over the picture as a child of the frame, outside the layout.
        // The screen is held by a QPointer, so a tap that arrives after the screen is destroyed
        // does nothing.
        tap = new HoverTapRow(
            [screen = QPointer<QWidget>(screen), url] {
                if (!screen) return;
                PhotoViewerDialog::Params params;
                params.sources = {url};
                params.fileName = QStringLiteral("vehicle_photo");
                PhotoViewerDialog::open(screen, params);
            },
            frame);
        tap->setObjectName(QStringLiteral("vehiclePhotoTap"));
        // Must lie above the clipped body, or the body would take the clicks.
        tap->raise();
    }
    // Each step fixes the frame to a square of side s. No layout manages the tap area, so it has
    // to be given the same size by hand or part of the photo would stop reacting.
    tween.follow(frame, side, [frame, tap](int s) {
        frame->setFixedSize(s, s);
        if (tap) tap->setGeometry(0, 0, s, s);
    });
    return frame;
}

// The vehicle card, its record number kept at the top right corner as it resizes.
class VehicleCard : public CardFrame {
public:
    explicit VehicleCard(QWidget* parent = nullptr)
        : CardFrame(Palette::surface, Palette::border, Radius::panel, parent) {}
    // The corner must be a child of this card, because place() moves it in the card's own
    // coordinates. It is placed at once and then again on each resize.
    void setCorner(QWidget* corner) {
        corner_ = corner;
        place();
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        CardFrame::resizeEvent(e);
        place();
    }

private:
    // Sits the corner at its natural size against the top right edge. With an inset of 10, a card
    // 400 wide and a corner 80 wide give x = 400 - 80 - 10 = 310 and y = 10. Raising it keeps it
    // above widgets added to the card later or earlier.
    void place() {
        if (!corner_) return;
        corner_->adjustSize();
        corner_->move(width() - corner_->width() - VehicleMetrics::recordBadgeInset, VehicleMetrics::recordBadgeInset);
        corner_->raise();
    }
    // Goes null by itself when the widget is destroyed, which turns place() into a no-op.
    QPointer<QWidget> corner_;
};

// An empty value shows as "-" so the row stays readable. The value label is appended to `values`,
// so the list follows the order of the calls.
DetailInfoRow* keyRow(const QString& icon, const QString& label, const QString& value, QList<AppText*>& values) {
    auto* row = new DetailInfoRow(icon, label, value.isEmpty() ? QStringLiteral("-") : value);
    values << row->valueText();
    return row;
}

}  // namespace

// A missing note and a blank one both end as empty text; only a note with content, trimmed first,
// reaches describeHistoryText().
QString vehicleHistoryNoteText(const std::optional<QString>& note) {
    if (!note) return {};
    const QString text = note->trimmed();
    if (text.isEmpty()) return text;
    return describeHistoryText(text);
}

// The first string of each row is the history type the entry is matched by. The two pdf types
// share an icon, as do the two file types, so colour and label alone tell an addition from a
// removal there.
HistoryEntryStyles vehicleHistoryStyles() {
    return historyStylesFrom(
        {
            {"created", "add_circle_outline", &VP::historyAdded, QW_TR_KEY("vehicles.history_created"), false},
            {"updated", "edit", &VP::historyEdited, QW_TR_KEY("vehicles.history_updated"), false},
            {"photo_added", "add_photo_alternate", &VP::historyAdded, QW_TR_KEY("attachments.photo_added"), true},
            {"photo_removed", "hide_image", &VP::historyRemoved, QW_TR_KEY("attachments.photo_removed"), true},
            {"pdf_added", "picture_as_pdf", &VP::historyAdded, QW_TR_KEY("attachments.pdf_added"), true},
            {"pdf_removed", "picture_as_pdf", &VP::historyRemoved, QW_TR_KEY("attachments.pdf_removed"), true},
            {"file_added", "insert_drive_file", &VP::historyAdded, QW_TR_KEY("attachments.file_added"), true},
            {"file_removed", "insert_drive_file", &VP::historyRemoved, QW_TR_KEY("attachments.file_removed"), true},
        },
        HistoryCount::asStored);
}

// ---- VehicleJobsSection ----

VehicleJobsSection::VehicleJobsSection(QString vehicleId, VehicleRepo repo, std::function<void(const QString&)> open,
                                       QWidget* parent)
    : VehicleJobHistorySection(repo.watchVehicleJobs(std::move(vehicleId)), std::move(open), parent) {}

// ---- VehicleDetailScreen ----

namespace {

// The arguments are taken by value because a coroutine keeps its parameters in its own frame: they
// stay valid while the form is open. The router is a plain pointer and must outlive that wait.
QCoro::Task<void> editVehicle(AppRouter* router, VehicleRepo repo, QString vehicleId) {
    auto edit = AddVehicleScreen::open(*router, vehicleId, std::nullopt, nullptr, repo);
    co_await std::move(edit);
}

// Turns a failed delete into a specific message where there is one. Rethrowing is the way to get
// the type back out of an exception_ptr, which must not be null. A vehicle still used by 3 jobs
// gives the refusal text with "3" filled in; any other error gives nullopt, meaning no special
// wording.
std::optional<QString> deleteRefusal(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VehicleHasJobsException& e) {
        return translateArgs(QStringLiteral("vehicles.cannot_delete_has_jobs"), {QString::number(e.count())});
    } catch (...) {}
    return std::nullopt;
}

// Runs while the base class is being constructed, before deps_ exists, so it works from the `deps`
// passed in. The callbacks stored in the setup outlive this call and therefore capture copies, not
// references.
RecordDetailSetup detailSetup(const QString& vehicleId, const VehicleDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, vehicleId,
        {QStringLiteral("vehicleDetailScreen"), QStringLiteral("VehicleDetail"), QStringLiteral("vehicles")},
        linkedTasksBannerSlot(deps.todos), vehicleHistoryStyles,
        [](const QString& note) { return vehicleHistoryNoteText(note); });
    // The entries are matched by position, as are those of the layout below, so a reordering would
    // compile and still put the wrong text or measure in place.
    s.texts = {QW_TR_KEY("vehicles.details"),        QW_TR_KEY("vehicles.not_found"),
               QW_TR_KEY("vehicles.delete_vehicle"), QW_TR_KEY("vehicles.delete_title"),
               QW_TR_KEY("vehicles.delete_confirm"), QW_TR_KEY("vehicles.history"),
               QW_TR_KEY("vehicles.no_history"),     QW_TR_KEY("vehicles.full_history")};
    s.layout = {VM::sectionGap, VM::cardGap, Spacing::md, VM::pagePadding, VM::maxWidth, Qt::AlignLeft};
    s.edit = deps.edit;
    // An edit callback from the caller wins; the vehicle form is the fallback and needs a router.
    // With neither, s.edit stays empty. The lambda only forwards to editVehicle(), whose
    // parameters are copies, so its captures need not last until the form closes.
    if (!s.edit && deps.router)
        s.edit = [router = deps.router, repo = deps.repo](QString id) { return editVehicle(router, repo, id); };
    s.confirmDelete = deps.confirmDelete;
    s.remove = [repo = deps.repo, vehicleId] { return repo.deleteVehicle(vehicleId); };
    // deleteRefusal is asked for a message of its own when the delete throws.
    s.deleteHow = {QStringLiteral("vehicles.delete_success"), QStringLiteral("Delete vehicle error: "),
                   QStringLiteral("VehicleDetailScreen::deleteVehicle"), deleteRefusal};
    return s;
}

}  // namespace

// Bases are initialised before members, so detailSetup() reads `deps` before it is moved into
// deps_. After that `deps` is spent and the body has to use deps_. The id is copied, not moved,
// since it is used twice in one argument list.
VehicleDetailScreen::VehicleDetailScreen(QString vehicleId, VehicleDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<Vehicle>(vehicleId, detailSetup(vehicleId, deps), parent), deps_(std::move(deps)) {
    // Both calls belong in this body: virtual calls made from the base constructor would not reach
    // this class's overrides, and the members those overrides fill would not be initialised yet.
    openPage();
    // A failed watch ends the loading: the page shows what it has instead of spinning on.
    startWatch({.stream = deps_.repo.watchVehicle(recordId()), .endLoadingOnError = true});
}

VehicleDetailScreen::~VehicleDetailScreen() = default;

// Without a `go` callback the job and owner taps are silently ignored.
void VehicleDetailScreen::go(const QString& location) const {
    if (deps_.go) deps_.go(location);
}

QString VehicleDetailScreen::bannerName() const { return vehicle() ? vehicleName(*vehicle()) : QString(); }

// Needs a loaded vehicle, since it reads the record without a test; bannerName() is the one that
// copes with none.
QString VehicleDetailScreen::deleteLabel() const { return vehicleName(*vehicle()); }

// Passes the vehicle as it stands at the moment of the press, not as it was when the button was
// built.
void VehicleDetailScreen::openKeyHelper() {
    if (vehicle() && deps_.openKeyHelper) deps_.openKeyHelper(*vehicle());
}

// The section needs only the record id and follows its own query, so it does not depend on the
// vehicle's fields. A tap on job "42" goes to "/jobs/42".
void VehicleDetailScreen::buildSections(QVBoxLayout* v, QWidget* column) {
    jobs_ = new VehicleJobsSection(
        recordId(), deps_.repo, [this](const QString& jobId) { go(QStringLiteral("/jobs/") + jobId); }, column);
    v->addWidget(jobs_);
    v->addSpacing(VM::cardGap);
}

// Zero margins make the row exactly as wide as this widget, which the comparison in resizeEvent()
// relies on.
VehicleCardColumns::VehicleCardColumns(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vehicleCardColumns"));
    row_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(VM::columnGap);
}

// The least width at which the cards fit in one row: their minimum widths plus the gaps between
// them. Minimums of 300 and 280 with a gap of 16 give 596. A single card has no gap, and the clamp
// to 0 keeps an empty row from counting a negative one.
int VehicleCardColumns::sideBySideWidth() const {
    int width = 0;
    for (int i = 0; i < row_->count(); ++i)
        if (QWidget* w = row_->itemAt(i)->widget()) width += w->minimumSizeHint().width();
    return width + std::max(0, row_->count() - 1) * row_->spacing();
}

// Narrower than the two cards' minimum side by side, they stand one under the other.
QSize VehicleCardColumns::minimumSizeHint() const {
    // Reports the widest single card, not the sum. With the sum as minimum, a parent layout would
    // never make this widget narrow enough for resizeEvent() to stack the cards.
    int widest = 0, height = 0;
    for (int i = 0; i < row_->count(); ++i)
        if (QWidget* w = row_->itemAt(i)->widget()) {
            widest = std::max(widest, w->minimumSizeHint().width());
            height = std::max(height, w->minimumSizeHint().height());
        }
    return {widest, height};
}

// With a side by side width of 596, a width of 595 stacks the cards and 596 keeps them in a row.
// The direction is set only when it changes, so ordinary resizes do not trigger another layout
// pass.
void VehicleCardColumns::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QBoxLayout::Direction wanted =
        width() < sideBySideWidth() ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (row_->direction() != wanted) row_->setDirection(wanted);
}

// Needs a loaded vehicle. The pointers are cleared first because they refer to the previous
// build's widgets, and a card left out this time must read as null. jobs_ is not touched, as
// buildSections() sets it.
void VehicleDetailScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    ownerCard_ = ownerRow_ = infoCard_ = vinRow_ = plate_ = attachments_ = photo_ = nullptr;
    keyHelper_ = nullptr;
    notes_ = nullptr;
    keyValues_.clear();
    const Vehicle& ve = *vehicle();

    auto* columns = new VehicleCardColumns(group);
    // The name decides whether there is an owner card; a client id without a name shows none.
    const bool owner = !ve.clientName.value_or(QString()).isEmpty();
    // With neither card to show, the side column is left out and the vehicle card gets the whole
    // row.
    if (deps_.openKeyHelper || owner) {
        auto* side = new QWidget(columns);
        auto* sv = bareColumn(side, VM::cardGap);
        if (deps_.openKeyHelper) sv->addWidget(buildKeyHelperCard());
        if (owner) sv->addWidget(buildOwnerCard());
        // Takes up the spare height, so the side cards stay at the top beside a taller vehicle
        // card.
        sv->addStretch(1);
        columns->row()->addWidget(side, 1);
    }
    // Equal stretch shares the width evenly with the side column. Top alignment keeps the card at
    // its own height when the side column is taller.
    columns->row()->addWidget(buildVehicleCard(), 1, Qt::AlignTop);
    v->addWidget(columns);
    // Added for every vehicle, unlike the cards below, which appear only when they have something
    // to show.
    v->addWidget(buildKeyCard());

    if (!ve.vin.isEmpty() || !ve.color.isEmpty()) {
        QList<QWidget*> rows;
        if (!ve.vin.isEmpty()) {
            // A copy for the tap handler, because `ve` refers to the screen's current record,
            // which may have changed by the time of the tap.
            const QString vin = ve.vin;
            auto* vinRow = new DetailInfoRow(QStringLiteral("qr_code"), tx("common.vin"), vin,
                                             [this, vin] { copyWithNotice(this, vin, tx("common.vin")); });
            vinRow->valueText()->setStyle(monospaceTextStyle());
            vinRow_ = vinRow;
            rows << vinRow;
        }
        if (!ve.color.isEmpty()) rows << new DetailInfoRow(QStringLiteral("palette"), tx("common.color"), ve.color);
        infoCard_ = new DetailSectionCard(tx("vehicles.vehicle_info"), QStringLiteral("directions_car"), rows, group);
        v->addWidget(infoCard_);
    }
    if (!ve.notes.isEmpty()) {
        auto* notes = new QWidget;
        auto* nl = new QVBoxLayout(notes);
        nl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        // Notes often hold codes and part numbers the user copies out.
        notes_ = selectableText(ve.notes, AppTextStyles::bodyMedium());
        nl->addWidget(notes_);
        v->addWidget(new DetailSectionCard(tx("common.notes"), QStringLiteral("note"), {notes}, group));
    }
    if (!ve.images.isEmpty() || !ve.pdfs.isEmpty()) {
        // The plate names the attachments; a vehicle without one falls back to make and model.
        const QString name = ve.licensePlate.isEmpty() ? vehicleName(ve) : ve.licensePlate;
        attachments_ = new AttachmentSection(ve.images, ve.pdfs, name, group);
        v->addWidget(attachments_);
    }
}

// The card is created without a parent; adding it to the row's layout in buildCards() gives it
// one.
QWidget* VehicleDetailScreen::buildVehicleCard() {
    const Vehicle& ve = *vehicle();
    auto* card = new VehicleCard;
    card->setObjectName(QStringLiteral("vehicleCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(0);
    // photoSide_ belongs to the screen and outlives each card, which lets a rebuilt photo start
    // from the size the last one had.
    photo_ = photoTile(ve, this, card, photoSide_);
    v->addWidget(photo_, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* name = new AppText(vehicleName(ve), AppTextStyles::headlineSmall(), 0, card);
    name->setAlignment(Qt::AlignHCenter);
    v->addWidget(name);
    if (ve.year) {
        v->addSpacing(Spacing::xs);
        auto* year = new AppText(QString::number(*ve.year), AppTextStyles::bodyMediumSecondary(), 1, card);
        year->setAlignment(Qt::AlignHCenter);
        v->addWidget(year);
    }
    if (!ve.licensePlate.isEmpty()) {
        v->addSpacing(Spacing::md);
        auto* badge = new CardFrame(Palette::raised, Palette::border, DisplayMetrics::plateRadius, card);
        badge->setObjectName(QStringLiteral("vehiclePlateBadge"));
        auto* bl = new QHBoxLayout(badge);
        bl->setContentsMargins(Spacing::md, Spacing::xs, Spacing::md, Spacing::xs);
        TextStyle plateStyle = monospaceTextStyle().withWeight(700);
        plateStyle.size = VM::plateTextSize;
        plateStyle.letterSpacing = VM::plateLetterSpacing;
        // Upper case is for display only; the stored plate keeps its spelling.
        bl->addWidget(new AppText(ve.licensePlate.toUpper(), plateStyle, 1, badge));
        plate_ = badge;
        v->addWidget(badge, 0, Qt::AlignHCenter);
    }
    // The number is not part of the layout: it floats over the corner and takes no room from the
    // photo or name. Without a number the corner stays unset.
    if (ve.recordNo) card->setCorner(new VehicleNumberPlate(ve.recordNo, card));
    return card;
}

// The row leads to the client only when the vehicle has a client id. Otherwise it gets an empty
// handler and no chevron, so both tests on clientId must stay in step.
QWidget* VehicleDetailScreen::buildOwnerCard() {
    const Vehicle& ve = *vehicle();
    const QString clientId = ve.clientId.value_or(QString());
    auto* row = new HoverTapRow(
        clientId.isEmpty() ? std::function<void()>() : [this, clientId] { go(QStringLiteral("/clients/") + clientId); },
        nullptr);
    row->setObjectName(QStringLiteral("vehicleOwnerRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(QStringLiteral("person"), IconSize::lg, VP::accent, row));
    // The stretch gives the name all free width and pushes the chevron to the right edge.
    h->addWidget(new AppText(ve.clientName.value_or(QString()), AppTextStyles::bodyMediumStrong(), 1, row), 1);
    if (!clientId.isEmpty())
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
    ownerRow_ = row;
    ownerCard_ = new DetailSectionCard(tx("common.owner"), QStringLiteral("person"), {row});
    ownerCard_->setObjectName(QStringLiteral("vehicleOwnerCard"));
    return ownerCard_;
}

// Called only when deps_.openKeyHelper is set, so the button always has a page to open. keyHelper_
// is cleared again by recordHidden() and at the start of each buildCards().
QWidget* VehicleDetailScreen::buildKeyHelperCard() {
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("vehicleKeyHelperCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    v->setSpacing(0);
    auto* tile = new CardFrame(
        ColorRole{"vehicleHelperTile", withAlpha(VP::accent.dark, 0.12), withAlpha(VP::accent.light, 0.12)},
        ColorRole{"vehicleHelperTileBorder", Qt::transparent, Qt::transparent}, VM::photoRadius, card);
    tile->setFixedSize(kHelperTile, kHelperTile);
    bareColumn(tile)->addWidget(new IconView(QStringLiteral("auto_awesome"), kHelperIcon, VP::accent, tile), 0,
                                Qt::AlignCenter);
    v->addWidget(tile, 0, Qt::AlignHCenter);
    v->addSpacing(Spacing::lg);
    auto* title = new AppText(tx("vehicles.helper_title"), AppTextStyles::titleMedium(), 0, card);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    v->addSpacing(Spacing::xs);
    auto* subtitle = new AppText(tx("vehicles.helper_subtitle"), AppTextStyles::bodyMediumSecondary(), 0, card);
    subtitle->setAlignment(Qt::AlignHCenter);
    v->addWidget(subtitle);
    v->addSpacing(Spacing::lg);
    keyHelper_ = new AppButton(
        tx("vehicles.helper_open"), [this] { openKeyHelper(); }, ButtonVariant::primary, ButtonSize::medium, card);
    keyHelper_->setIcon(QStringLiteral("search"));
    keyHelper_->setFullWidth(true);
    v->addWidget(keyHelper_);
    return card;
}

// The braced list is evaluated left to right, so keyValues_ holds the key code first and the PIN
// second. keyRow() appends, which is why buildCards() has to clear the list before each build.
QWidget* VehicleDetailScreen::buildKeyCard() {
    const Vehicle& ve = *vehicle();
    QList<QWidget*> rows{keyRow(QStringLiteral("key"), tx("vehicles.key_code"), ve.keyType, keyValues_),
                         keyRow(QStringLiteral("pin"), tx("vehicles.pin_code"), ve.immobilizerType, keyValues_)};
    auto* card = new DetailSectionCard(tx("vehicles.key_immo"), QStringLiteral("vpn_key"), rows);
    card->setObjectName(QStringLiteral("vehicleKeyCard"));
    return card;
}

}  // namespace qw
