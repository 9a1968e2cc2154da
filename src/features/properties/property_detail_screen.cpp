/*
 * Shows one property with its units, owner, address, notes, attachments and job history, and
 * offers editing and deleting. The base class follows the property's stream and has the page
 * filled through buildSections and buildCards. A separate jobs stream fills jobs_ and raises
 * jobsChanged, on which an open units sheet regroups the jobs by unit name. Taps leave through the
 * callbacks in the dependencies or the router, and the sheet closes itself before it opens a unit
 * or a job.
 */
#include "features/properties/property_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/attachments/attachment_section.h"
#include "features/clients/client_contact_actions.h"
#include "features/framework/record_history_styles.h"
#include "features/lists/job_history_section.h"
#include "features/properties/add_property_screen.h"
#include "features/properties/property_list_query.h"
#include "features/properties/property_tile.h"
#include "features/properties/unit_details_screen.h"
#include "features/records/job_row.h"
#include "features/records/record_titles.h"
#include "features/todos/linked_tasks_banner.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/hover_tap_row.h"
#include "ui/display/record_number.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/history/history_tile.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/sheet_drag_handle.h"
#include "ui/sheets/draggable_sheet.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/property_style.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace PM = PropertyMetrics;
namespace PP = PropertyPalette;

namespace {

// Meant for literal keys in the source, which are read as Latin-1; a text from the data, such as
// the property type, goes to translate directly.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The page's and the sheet's title: the name, else the address.
QString propertyTitle(const Property& p) { return p.name.isEmpty() ? p.address : p.name; }

// Points the way the text runs, so a right-to-left layout gets the left-pointing icon. The
// direction is read when a row is built, so a later change shows once the row is built again.
QString chevron() {
    return QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left")
                                                              : QStringLiteral("chevron_right");
}

// A card whose corner holds the record number, kept at the top right as it resizes.
class CornerCard : public CardFrame {
public:
    explicit CornerCard(QWidget* parent = nullptr)
        : CardFrame(Palette::surface, Palette::border, Radius::panel, parent) {}
    // The widget is placed in the card's own coordinates, so it must be the card's child, which
    // also settles who deletes it; the card itself keeps just a weak pointer. A corner set earlier
    // is not removed.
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
    void place() {
        if (!corner_) return;
        // The size has to be settled first, as the position depends on it: with a card 300 wide, a
        // badge 40 wide and an inset of 8, say, the badge lands at x = 252. Raising it last keeps
        // it above the card's other children.
        corner_->adjustSize();
        corner_->move(width() - corner_->width() - PM::recordBadgeInset, PM::recordBadgeInset);
        corner_->raise();
    }
    QPointer<QWidget> corner_;
};

// Wraps a colour computed from the data for widgets that take a ColorRole; both colours of the
// role are the same.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }

// A job of the units sheet: the hover fill of a tappable row inside a border of its dot colour.
class UnitJobChip : public HoverTapRow {
public:
    UnitJobChip(QColor border, std::function<void()> onTap) : HoverTapRow(std::move(onTap)), border_(border) {
        setObjectName(QStringLiteral("propertyUnitJobChip"));
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::sm); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so the half-pixel inset keeps a border 1 px wide inside
        // the box; on the box's edge itself, its outer half would fall outside.
        const QRectF r = box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(border_, Layout::hairline));
        p.setBrush(underMouse() ? QBrush(Palette::raised()) : QBrush(Qt::NoBrush));
        p.drawRoundedRect(r, Radius::sm, Radius::sm);
    }

private:
    QColor border_;
};

// The units sheet's body: one card per unit name with its jobs, rebuilt when the jobs change.
class PropertyUnitsSheet : public QWidget {
public:
    // The unit names are a copy from the moment the sheet opened, so a unit renamed or added
    // meanwhile does not appear here; only the jobs stay live.
    PropertyUnitsSheet(PropertyDetailScreen* screen, BottomSheet& sheet, QStringList units)
        : screen_(screen), sheet_(&sheet), units_(std::move(units)) {
        setObjectName(QStringLiteral("propertyUnitsSheet"));
        list_ = bareColumn(this, Spacing::sm);
        rebuild();
        // With this sheet as the context object, Qt drops the connection when the sheet is
        // destroyed, so no rebuild reaches a dead widget.
        connect(screen, &PropertyDetailScreen::jobsChanged, this, [this] { rebuild(); });
    }

private:
    void rebuild() {
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately; the closing stretch has no widget, hence the check. deleteLater keeps an old
        // card valid until control is back in the event loop, in case one of its own events is
        // still being handled.
        while (QLayoutItem* item = list_->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        if (!screen_) return;
        // There is one group per unit in the same order, empty groups included, so a single index
        // serves both lists.
        const QList<std::vector<Job>> groups = jobsByUnit(units_, screen_->jobs());
        for (int i = 0; i < int(units_.size()); ++i) list_->addWidget(unitCard(units_[i], groups[i]));
        list_->addStretch(1);
    }

    QWidget* unitCard(const QString& unit, const std::vector<Job>& jobs) {
        // The taps below hold weak pointers and not this widget: they first close the sheet and
        // then use the screen, and either may be gone by then.
        QPointer<PropertyDetailScreen> screen = screen_;
        QPointer<BottomSheet> sheet = sheet_;
        auto* card = new CardFrame(Palette::surface, Palette::border, Radius::card);
        card->setObjectName(QStringLiteral("propertyUnitCard"));
        auto* v = bareColumn(card, Spacing::sm);
        auto* head = new HoverTapRow([screen, sheet, unit] {
            // The sheet is closed before the unit's page opens, so that it is not left standing
            // beneath that page.
            if (sheet) sheet->closeWithoutValue();
            if (screen) screen->openUnit(unit);
        });
        auto* h = new QHBoxLayout(head);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::md);
        // A unit without jobs is drawn muted, without a count or chips, but its head row still
        // opens the unit.
        const bool muted = jobs.empty();
        const ColorRole& tone = muted ? Palette::textSecondary : PP::unitsAccent;
        h->addWidget(new IconView(QStringLiteral("meeting_room"), IconSize::lg, tone, head));
        h->addWidget(new AppText(unit, muted ? AppTextStyles::bodyMediumSecondary() : AppTextStyles::bodyMediumStrong(),
                                 1, head),
                     1);
        if (!muted) {
            auto* chip = new StatusPill(QString::number(jobs.size()), Palette::primary(), QStringLiteral("work"), head);
            chip->setObjectName(QStringLiteral("propertyUnitJobCount"));
            h->addWidget(chip);
        }
        h->addWidget(new IconView(chevron(), IconSize::lg, Palette::textMuted, head));
        v->addWidget(head);
        if (!muted) {
            // The wrap lays out edge to edge, so the padding is the box's around it.
            auto* chipsBox = new QWidget(card);
            auto* pad = new QVBoxLayout(chipsBox);
            pad->setContentsMargins(Spacing::md, 0, Spacing::md, Spacing::md);
            auto* chips = new QWidget(chipsBox);
            pad->addWidget(chips);
            auto* flow = new WrapLayout(Spacing::sm, chips);
            for (const Job& job : jobs) {
                // The id is copied for the tap because the job belongs to the groups, which are
                // local to rebuild and vanish when it returns.
                const QString jobId = job.id;
                const QColor dot = unitJobDotColor(job.status);
                auto* chip = new UnitJobChip(dot, [screen, sheet, jobId] {
                    if (sheet) sheet->closeWithoutValue();
                    if (screen) screen->openJob(jobId);
                });
                auto* ch = new QHBoxLayout(chip);
                ch->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
                ch->setSpacing(Spacing::xs);
                ch->addWidget(new IconView(QStringLiteral("circle"), IconSize::xs, fixedRole("unitJobDot", dot), chip));
                ch->addWidget(new AppText(labelOrUnknown(job.title), AppTextStyles::caption(), 1, chip));
                flow->addWidget(chip);
            }
            v->addWidget(chipsBox);
        }
        return card;
    }

    QPointer<PropertyDetailScreen> screen_;
    QPointer<BottomSheet> sheet_;
    QStringList units_;
    QVBoxLayout* list_;
};

}  // namespace

HistoryEntryStyles propertyHistoryStyles() {
    // The colours go in as pointers to the palette's roles, so a new row must name a role that
    // outlives the styles, not a temporary.
    return historyStylesFrom(
        {
            {"created", "add_circle_outline", &PP::historyAdded, QW_TR_KEY("properties.history_created"), false},
            {"updated", "edit", &PP::historyEdited, QW_TR_KEY("properties.history_updated"), false},
            {"photo_added", "add_photo_alternate", &PP::historyAdded, QW_TR_KEY("attachments.photo_added"), true},
            {"photo_removed", "hide_image", &PP::historyRemoved, QW_TR_KEY("attachments.photo_removed"), true},
            {"pdf_added", "picture_as_pdf", &PP::historyAdded, QW_TR_KEY("attachments.pdf_added"), true},
            {"pdf_removed", "picture_as_pdf", &PP::historyRemoved, QW_TR_KEY("attachments.pdf_removed"), true},
        },
        HistoryCount::number);
}

QString propertyUnitsLabel(qint64 count) {
    // Exactly 1 takes the singular text; 0 and 2 both take the plural one.
    return translateArgs(count == 1 ? QStringLiteral("properties.unit_label_singular")
                                    : QStringLiteral("properties.units_label"),
                         {QString::number(count)});
}

// The share of the height the units sheet opens at grows by a tenth per unit: 1 unit gives 0.4 and
// 5 give 0.8. 6 units would give 0.9 and are held at 0.85, while 0 would give 0.3 and is lifted to
// 0.34.
double unitsSheetFraction(int units) { return std::clamp(0.3 + 0.1 * units, 0.34, 0.85); }

QColor unitJobDotColor(const QString& status) {
    // Compared in upper case, so the stored spelling may vary in case. Any other status, an empty
    // one included, falls through to the secondary text colour.
    const QString s = status.toUpper();
    if (s == QLatin1String("ACTIVE")) return PP::jobActive();
    if (s == QLatin1String("PENDING")) return PP::jobPending();
    if (s == QLatin1String("DONE")) return PP::jobDone();
    return Palette::textSecondary();
}

// Names are matched exactly, case included. For the units "A", "" and "A" with one job in "A", the
// groups hold 1, 0 and 1 jobs: a repeated name gets the same jobs again. A job naming a unit
// outside the list appears in no group.
QList<std::vector<Job>> jobsByUnit(const QStringList& units, const std::vector<Job>& jobs) {
    QList<std::vector<Job>> groups;
    for (const QString& unit : units) {
        std::vector<Job> mine;
        // A job without a unit compares as empty text, so without this check an unnamed unit would
        // collect every job that has no unit.
        if (!unit.isEmpty())
            for (const Job& j : jobs)
                if (j.unit.value_or(QString()) == unit) mine.push_back(j);
        groups << mine;
    }
    return groups;
}

// ---- PropertyDetailScreen ----

namespace {

// The parameters are taken by value and so live in the coroutine's frame: the repository and the
// id stay usable even if the detail screen goes away while the form is open. The router is
// dereferenced at once and must not be null. The form's result is ignored, as the page learns of
// changes from its own stream.
QCoro::Task<void> editProperty(AppRouter* router, PropertyRepo repo, QString propertyId) {
    auto edit = AddPropertyScreen::open(*router, propertyId, std::nullopt, nullptr, repo);
    co_await std::move(edit);
}

// Jobs still using the property are an expected answer, not a fault to trace.
std::optional<QString> deleteRefusal(const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is found out. The job refusal gets its
    // own text; for other errors the empty result leaves the answer to the caller.
    try {
        std::rethrow_exception(error);
    } catch (const PropertyHasJobsException&) {
        return tx("properties.cannot_delete_with_jobs");
    } catch (...) {}
    return std::nullopt;
}

// Runs while the base class is being initialised, before deps_ exists, so it works on the
// constructor's parameter. The edit and remove actions made here outlive this call, which is why
// they capture copies and not references.
RecordDetailSetup detailSetup(const QString& propertyId, const PropertyDetailDeps& deps) {
    RecordDetailSetup s = recordDetailSetup(
        deps, propertyId,
        {QStringLiteral("propertyDetailScreen"), QStringLiteral("PropertyDetail"), QStringLiteral("properties")},
        linkedTasksBannerSlot(deps.todos), propertyHistoryStyles,
        [](const QString& note) { return formatPropertyHistoryNote(note); });
    // The texts and the layout values are filled in by position, so their order must match the
    // fields of the setup's structs.
    s.texts = {QW_TR_KEY("properties.details"),         QW_TR_KEY("properties.not_found"),
               QW_TR_KEY("properties.delete_property"), QW_TR_KEY("properties.delete_title"),
               QW_TR_KEY("properties.delete_confirm"),  QW_TR_KEY("properties.history"),
               QW_TR_KEY("properties.no_history"),      QW_TR_KEY("properties.full_history")};
    s.layout = {PM::sectionGap, PM::cardGap, PM::cardGap, PM::pagePadding, PM::maxWidth};
    s.edit = deps.edit;
    // An edit action from the dependencies wins; otherwise the form is opened on the router. With
    // neither, the setup's edit action stays empty.
    if (!s.edit && deps.router)
        s.edit = [router = deps.router, repo = deps.repo](QString id) { return editProperty(router, repo, id); };
    s.confirmDelete = deps.confirmDelete;
    s.remove = [repo = deps.repo, propertyId] { return repo.deleteProperty(propertyId); };
    s.deleteHow = {QStringLiteral("properties.delete_success"), QStringLiteral("Delete property error: "),
                   QStringLiteral("PropertyDetailScreen::deleteProperty"), deleteRefusal, false};
    return s;
}

}  // namespace

PropertyDetailScreen::PropertyDetailScreen(QString propertyId, PropertyDetailDeps deps, QWidget* parent)
    : RecordDetailScreen<Property>(propertyId, detailSetup(propertyId, deps), parent), deps_(std::move(deps)) {
    // The page is opened before the two streams start, so that what they deliver finds it in
    // place.
    openPage();
    // A missing property leaves the shown one in place until the screen closes.
    startWatch({.stream = deps_.repo.watchProperty(recordId()), .keepWhileMissing = true});
    QPointer<PropertyDetailScreen> self(this);
    // A failure of this stream is only logged, so jobs_ then keeps the last list received.
    jobsStream_ = deps_.repo.watchJobs(recordId());
    jobsStream_.listen(
        [self](const std::vector<Job>& jobs) {
            // A list can still arrive once the screen is closing or gone; the weak pointer has to
            // be tested before closed() is called through it.
            if (!self || self->closed()) return;
            // Stored before the signal goes out, because the units sheet reads jobs() from within
            // its handler.
            self->jobs_ = jobs;
            emit self->jobsChanged();
        },
        [](std::exception_ptr e) { debugLog(QStringLiteral("[PropertyDetail] jobs: ") + errorText(e)); });
}

PropertyDetailScreen::~PropertyDetailScreen() {
    // Marking the screen closed first makes the jobs handler drop anything delivered while the
    // stream is being cancelled.
    markClosed();
    jobsStream_.cancel();
}

void PropertyDetailScreen::go(const QString& location) const {
    // Navigation is optional: with no callback set, taps on the owner or on a job lead nowhere.
    if (deps_.go) deps_.go(location);
}

// Gives an empty name for as long as no property has been loaded.
QString PropertyDetailScreen::bannerName() const { return property() ? property()->name : QString(); }

// Needs a loaded property, which it reads without a check. The address is passed ahead of the
// name, and a missing client name goes in as empty text.
QString PropertyDetailScreen::deleteLabel() const {
    return propertyLabel(property()->address, property()->name, property()->clientName.value_or(QString()));
}

void PropertyDetailScreen::buildSections(QVBoxLayout* v, QWidget* column) {
    // The section gets a jobs stream of its own, apart from the one that fills jobs_, so the
    // history and the units sheet may update at different moments.
    jobsSection_ = new PropertyJobHistorySection(
        deps_.repo.watchJobs(recordId()), [this](const QString& jobId) { openJob(jobId); }, column);
    v->addWidget(jobsSection_);
    v->addSpacing(PM::cardGap);
}

void PropertyDetailScreen::buildCards(QVBoxLayout* v, QWidget* group) {
    // The pointers are cleared because the cards are made anew here and the owner card is not made
    // in every case; without this, ownerCard_ could still point at a card from an earlier build.
    unitsCard_ = ownerCard_ = infoCard_ = nullptr;
    unitsLabel_ = nullptr;
    const Property& p = *property();

    auto* columns = new QWidget(group);
    auto* row = new QHBoxLayout(columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(PM::columnGap);
    auto* left = new QWidget(columns);
    auto* lv = bareColumn(left, PM::cardGap);
    lv->addWidget(buildUnitsCard());
    // The owner's name decides, not the id: a property with a client id but no client name shows
    // no owner card.
    if (!p.clientName.value_or(QString()).isEmpty()) lv->addWidget(buildOwnerCard());
    lv->addStretch(1);
    // Both columns have the stretch factor 1, so they share the width evenly; the stretch inside
    // the left one keeps its cards at the top.
    row->addWidget(left, 1);
    row->addWidget(buildInfoCard(), 1);
    v->addWidget(columns);

    if (!p.notes.isEmpty()) {
        auto* notes = new QWidget;
        auto* nl = new QVBoxLayout(notes);
        nl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        // Notes often hold codes and numbers worth copying.
        nl->addWidget(selectableText(p.notes, AppTextStyles::bodyMedium()));
        v->addWidget(new DetailSectionCard(tx("common.notes"), QStringLiteral("note"), {notes}, group));
    }
    if (!p.images.isEmpty() || !p.pdfs.isEmpty()) v->addWidget(new AttachmentSection(p.images, p.pdfs, p.name, group));
}

QWidget* PropertyDetailScreen::buildInfoCard() {
    const Property& p = *property();
    const QString type = p.propertyType;
    const QColor colour = propertyTypeColor(type);
    auto* card = new CornerCard;
    card->setObjectName(QStringLiteral("propertyInfoCard"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xxl);
    v->setSpacing(Spacing::md);
    v->addWidget(new GradientIconTile(propertyTypeIcon(type), colour,
                                      {PM::typeIconLarge, PM::typeTileLarge, Radius::panel}, card),
                 0, Qt::AlignHCenter);
    auto* title = new AppText(propertyTitle(p), AppTextStyles::headlineSmall(), 0, card);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    v->addWidget(new StatusPill(translate(type), colour, QString(), card), 0, Qt::AlignHCenter);
    // Empty parts are skipped so that no stray commas appear: address "A", no city, state "C" and
    // no zip code give "A, C". With all four empty the address row is left out.
    QStringList parts;
    for (const QString& part : {p.address, p.city, p.state, p.zipCode})
        if (!part.isEmpty()) parts << part;
    const QString line = parts.join(QStringLiteral(", "));
    if (!line.isEmpty()) {
        auto* address = new HoverTapRow([this, line] { copyWithNotice(this, line, tx("common.address")); });
        address->setObjectName(QStringLiteral("propertyAddressRow"));
        auto* h = new QHBoxLayout(address);
        h->setContentsMargins(Spacing::sm, Spacing::xs, Spacing::sm, Spacing::xs);
        h->setSpacing(Spacing::sm);
        h->addStretch(1);
        h->addWidget(new IconView(QStringLiteral("location_on"), IconSize::md, Palette::textSecondary, address));
        h->addWidget(new AppText(line, AppTextStyles::bodyMediumSecondary(), 2, address));
        h->addStretch(1);
        v->addWidget(address);
    }
    // The map search uses the form given by formatAddressLine, not the line shown above. If it
    // comes out empty, the button is still there but a tap does nothing.
    const QString maps = formatAddressLine({p.address, p.city, p.state, p.zipCode});
    auto* open = new AppButton(
        tx("common_actions.open_in_maps"),
        [maps] {
            if (!maps.isEmpty()) openInMaps(maps);
        },
        ButtonVariant::outline, ButtonSize::medium, card);
    open->setObjectName(QStringLiteral("propertyMapsButton"));
    open->setIcon(QStringLiteral("map"));
    v->addWidget(open, 0, Qt::AlignHCenter);
    v->addStretch(1);
    // A record without a number gets no badge. The badge is the card's child and sits outside the
    // layout, so the card positions it itself.
    if (p.recordNo)
        card->setCorner(new PropertyNumberBadge(p.recordNo, ColorRole{"propertyType", colour, colour}, card));
    infoCard_ = card;
    return card;
}

QWidget* PropertyDetailScreen::buildUnitsCard() {
    const Property& p = *property();
    const qint64 count = p.unitCount;
    const bool active = count > 0;
    // Made without a parent; the caller's layout takes the card over when it is added.
    auto* card = new CardFrame(Palette::surface, Palette::border, Radius::panel);
    card->setObjectName(QStringLiteral("propertyUnitsCard"));
    auto* cl = bareColumn(card);
    // With a count of zero the row gets an empty action, the muted tone and no arrow.
    auto* row = new HoverTapRow(active ? std::function<void()>([this] { openUnitsSheet(); }) : std::function<void()>());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    h->setSpacing(Spacing::md);
    const ColorRole& tone = active ? PP::unitsAccent : Palette::textSecondary;
    h->addWidget(new IconView(QStringLiteral("meeting_room"), IconSize::xl, tone, row));
    // The label takes the colour the role gives at this moment, while the icons are handed the
    // role itself.
    unitsLabel_ = new AppText(propertyUnitsLabel(count), AppTextStyles::titleMedium().withColor(tone()), 1, row);
    h->addWidget(unitsLabel_, 1);
    if (active)
        h->addWidget(new IconView(QApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("arrow_back")
                                                                                     : QStringLiteral("arrow_forward"),
                                  IconSize::lg, tone, row));
    cl->addWidget(row);
    unitsCard_ = card;
    return card;
}

QWidget* PropertyDetailScreen::buildOwnerCard() {
    const Property& p = *property();
    const QString clientId = p.clientId.value_or(QString());
    // An owner known by name only has no client page to open, so the row gets neither a tap action
    // nor a chevron. The id is captured by value because the tap can come long after this method
    // has returned.
    auto* row = new HoverTapRow(clientId.isEmpty() ? std::function<void()>()
                                                   : [this, clientId] { go(QStringLiteral("/clients/") + clientId); });
    row->setObjectName(QStringLiteral("propertyOwnerRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    h->setSpacing(Spacing::md);
    h->addWidget(new IconView(QStringLiteral("person"), IconSize::lg, PP::owner, row));
    h->addWidget(new AppText(p.clientName.value_or(QString()), AppTextStyles::bodyMediumStrong(), 1, row), 1);
    if (!clientId.isEmpty()) h->addWidget(new IconView(chevron(), IconSize::lg, Palette::textMuted, row));
    ownerCard_ = new DetailSectionCard(tx("common.owner"), QStringLiteral("person"), {row});
    ownerCard_->setObjectName(QStringLiteral("propertyOwnerCard"));
    return ownerCard_;
}

void PropertyDetailScreen::openUnit(const QString& unit) {
    // An opener from the dependencies replaces the built-in page; with neither it nor a router,
    // the call does nothing.
    if (deps_.openUnit) {
        deps_.openUnit(recordId(), unit);
        return;
    }
    if (!deps_.router) return;
    UnitDetailsDeps unitDeps;
    unitDeps.repo = deps_.repo;
    unitDeps.router = deps_.router;
    unitDeps.go = deps_.go;
    // The route's builder captures the id, the unit and the dependencies by value and not this
    // screen, so building the page does not rely on the screen still being there.
    detach(deps_.router->pushRoute(appPageRoute([id = recordId(), unit, unitDeps](AppRouter&) -> QWidget* {
        return new UnitDetailsScreen(id, unit, unitDeps);
    })),
           this, QStringLiteral("PropertyDetail"));
}

void PropertyDetailScreen::openJob(const QString& jobId) { go(QStringLiteral("/jobs/") + jobId); }

void PropertyDetailScreen::openUnitsSheet() {
    // The sheet is built from the unit names and not from unitCount, so without names there is
    // nothing to open.
    if (!property() || property()->units.isEmpty()) return;
    // The names and the title are copied because the stream may replace the property while the
    // sheet is open.
    const QStringList units = property()->units;
    const QString title = propertyTitle(*property());
    QPointer<PropertyDetailScreen> self(this);
    // The opening share follows the number of names, so three units ask for 0.6; the limits for
    // dragging come from the metrics.
    const SheetExtent extent{unitsSheetFraction(int(units.size())), PM::unitsSheetMinFraction,
                             PM::unitsSheetMaxFraction};
    SheetOptions options;
    options.maxHeightFactor = PM::unitsSheetMaxFraction;
    // The body follows the pointer itself, between its least and greatest share.
    options.enableDrag = false;
    auto builder = [self, units, title, extent](BottomSheet& sheet) -> QWidget* {
        auto* body = new DraggableSheetBody(extent);
        body->setObjectName(QStringLiteral("propertyUnitsSheetBody"));
        auto* header = new QWidget(body);
        auto* top = bareColumn(header, 0);
        top->addWidget(new SheetDragHandle(header));
        auto* headRow = new QWidget(header);
        auto* head = new QHBoxLayout(headRow);
        head->setContentsMargins(Spacing::xl, Spacing::sm, Spacing::xl, Spacing::md);
        head->setSpacing(Spacing::md);
        head->addWidget(new IconView(QStringLiteral("apartment"), IconSize::xl, Palette::primary, headRow));
        auto* texts = new QWidget(headRow);
        auto* tv = bareColumn(texts, Spacing::xxs);
        tv->addWidget(new AppText(title, AppTextStyles::titleMedium(), 1, texts));
        // Counts the names listed below, not the stored unitCount.
        tv->addWidget(new AppText(propertyUnitsLabel(units.size()), AppTextStyles::bodyMediumSecondary(), 1, texts));
        head->addWidget(texts, 1);
        top->addWidget(headRow);
        body->addHeader(header);
        // If the screen is gone by the time the sheet is built, the header still shows, but the
        // body stays without a list.
        if (self) {
            auto* list = new PropertyUnitsSheet(self, sheet, units);
            CenteredScrollBodyOptions scrollOptions;
            scrollOptions.padding = QMargins(Spacing::xl, 0, Spacing::xl, Spacing::lg);
            body->setBody(new CenteredScrollBody({list}, scrollOptions, body));
        }
        return body;
    };
    // The lambda captures nothing and takes its state as parameters on purpose: a coroutine's
    // parameters are kept in its frame, while captures would live in the lambda object, a
    // temporary that is gone once this statement ends. The sheet's result is dropped, since its
    // rows act through their own taps.
    detach(
        [](auto b, QWidget* ctx, SheetOptions o) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(std::move(b), ctx, o);
            co_await std::move(shown);
        }(builder, this, options),
        this, QStringLiteral("PropertyDetail"));
}

}  // namespace qw
