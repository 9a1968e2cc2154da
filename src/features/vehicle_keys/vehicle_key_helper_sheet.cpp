/*
 * Loads the key records of one vehicle and shows a single view for the current state: loading,
 * offline, no match, or records under a region bar. loadFor sets the loading state and starts
 * runLoad, which stores the records, picks the next state and calls rebuild to draw it. Choosing a
 * region replaces only the area under the bar, from the records already held. Language, region and
 * generation number live in members, so after a wait a coroutine checks that the page still exists
 * and that its load is the newest.
 */
#include "features/vehicle_keys/vehicle_key_helper_sheet.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/vehicle_keys/key_helper_views.h"
#include "features/vehicle_keys/key_suggestion_sheets.h"
#include "features/vehicle_keys/vehicle_key_detail_screen.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/notice_banner.h"
#include "ui/theme_service.h"

#include <QVBoxLayout>

namespace qw {

namespace {
const QString kNoticeFlag = QStringLiteral("vehicle_db_notice_acked");
const QString kTag = QStringLiteral("KeyHelper");
}  // namespace

VehicleKeyHelperSheet::VehicleKeyHelperSheet(KeyHelperVehicle vehicle, Deps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("vehicles.helper_title")), new QWidget, parent),
      vehicle_(std::move(vehicle)),
      deps_(std::move(deps)) {
    setObjectName(QStringLiteral("vehicleKeyHelperSheet"));
    // Read before the banner is made and before refreshActions runs, since both take their
    // starting state from it.
    acknowledged_ = SettingsService::instance().noticeFlag(kNoticeFlag);
    content_ = new QWidget;
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(0);
    notice_ = new NoticeBanner(
        content_, QStringLiteral("vehicles.db_notice_title"), QStringLiteral("vehicles.db_notice_body"),
        QStringLiteral("common.understood"), acknowledged_, [this]() { return acknowledgeNotice(); },
        QStringLiteral("info"), body());
    auto* bl = new QVBoxLayout(body());
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(notice_);
    // A theme change only redraws from the records already held; a language change has to load
    // again, because the texts are fetched per language.
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { rebuild(); });
    connect(&Translations::instance(), &Translations::languageChanged, this,
            [this](const QString& code) { loadFor(code); });
    refreshActions();
    // language_ is still unset here, so this first call cannot take the early return in loadFor.
    loadFor(currentLanguage());
}

VehicleKeyHelperSheet::~VehicleKeyHelperSheet() { closed_ = true; }

void VehicleKeyHelperSheet::loadFor(const QString& language) {
    // The same language is not loaded twice, not even while its load is still running. The offline
    // state is let through, which is what makes retry work with an unchanged language.
    if (language_ == language && view_ != View::offline) return;
    language_ = language;
    view_ = View::loading;
    rebuild();
    // Raising the number makes a load still running out of date: if load 1 is waiting when load 2
    // starts, load 1 later compares 1 with 2 and drops its result.
    detach(runLoad(language, ++generation_), this, kTag);
}

void VehicleKeyHelperSheet::retry() { loadFor(language_.value_or(QStringLiteral("en"))); }

QCoro::Task<void> VehicleKeyHelperSheet::runLoad(QString language, int generation) {
    QPointer<VehicleKeyHelperSheet> self(this);
    std::vector<VehicleKeyRecord> loaded;
    bool failed = false;
    try {
        if (deps_.load) {
            QCoro::Task<std::vector<VehicleKeyRecord>> task = deps_.load(vehicle_, language);
            loaded = co_await std::move(task);
        } else {
            std::optional<int> year = vehicle_.year;
            QCoro::Task<std::vector<VehicleKeyRecord>> task =
                loadKeyRecords(vehicle_.make, vehicle_.model, year, language);
            loaded = co_await std::move(task);
        }
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[KeyHelper] load failed: ") + errorText(e));
        failed = true;
    }
    // A closed page, or a newer load, drops this result.
    if (!self || self->closed_ || generation != self->generation_) co_return;
    // After a failure loaded is still empty, so the records of an earlier load go as well.
    self->records_ = std::move(loaded);
    // Failure is tested first, because a failed load also has no records and would otherwise pass
    // for noMatch. With a region still chosen, rebuild may turn results into filterEmpty.
    self->view_ = failed ? View::offline : self->records_.empty() ? View::noMatch : View::results;
    self->rebuild();
}

void VehicleKeyHelperSheet::selectRegion(std::optional<QString> region) {
    region_ = std::move(region);
    // Without a bar there are no cards to swap; the choice stays in region_ and applies once
    // records are shown.
    if (!regionBar_ || !resultsLayout_) {
        rebuild();
        return;
    }
    // Header and chips stay, so the chips fade to the new choice; only the cards change.
    regionBar_->setSelected(region_);
    showRecordsOfRegion();
}

void VehicleKeyHelperSheet::showRecordsOfRegion() {
    // Hidden at once but deleted later, because the call may come from a button inside this very
    // area, such as the one that clears the filter.
    if (resultsArea_) {
        resultsLayout_->removeWidget(resultsArea_);
        resultsArea_->hide();
        resultsArea_->deleteLater();
    }
    results_ = nullptr;
    // The new area is parented to current_, so rebuild has to set that before calling here.
    QWidget* view = current_;
    std::vector<VehicleKeyRecord> shown = keyHelperFilteredRecords(records_, region_);
    if (shown.empty()) {
        view_ = View::filterEmpty;
        resultsArea_ = makeKeyHelperFilterEmpty([this] { selectRegion(std::nullopt); }, view);
    } else {
        view_ = View::results;
        results_ = new KeyHelperResultList(
            std::move(shown), [this](const VehicleKeyRecord& r) { openDetail(r); }, view);
        resultsArea_ = results_;
    }
    resultsLayout_->addWidget(resultsArea_, 1);
}

QCoro::Task<void> VehicleKeyHelperSheet::acknowledgeNotice() {
    QPointer<VehicleKeyHelperSheet> self(this);
    QCoro::Task<void> storing = SettingsService::instance().acknowledgeVehicleDbNotice();
    // If storing fails, the exception leaves from here and the notice stays unacknowledged.
    co_await std::move(storing);
    if (!self || self->closed_) co_return;
    self->acknowledged_ = true;
    self->refreshActions();
}

void VehicleKeyHelperSheet::refreshActions() {
    // Until the notice is acknowledged there is no suggest button, and suggestButton() returns
    // null.
    if (!acknowledged_) {
        setActions({});
        suggest_ = nullptr;
        return;
    }
    suggest_ = new AppButton(
        translate(QStringLiteral("vehicles.suggest")), [this] { detach(openSuggestion(), this, kTag); },
        ButtonVariant::ghost, ButtonSize::medium);
    suggest_->setIcon(QStringLiteral("add_circle_outline"));
    suggest_->setObjectName(QStringLiteral("keyHelperSuggest"));
    setActions({suggest_});
}

void VehicleKeyHelperSheet::rebuild() {
    if (current_) {
        contentLayout_->removeWidget(current_);
        current_->hide();
        current_->deleteLater();
    }
    // These point into the view being removed. Null also tells selectRegion that no records are on
    // display.
    regionBar_ = nullptr;
    results_ = nullptr;
    resultsArea_ = nullptr;
    resultsLayout_ = nullptr;
    auto* view = new QWidget(content_);
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    switch (view_) {
    case View::loading: v->addWidget(makeKeyHelperLoading(view)); break;
    case View::offline: v->addWidget(makeKeyHelperOffline([this] { retry(); }, view)); break;
    case View::noMatch: v->addWidget(makeKeyHelperNoMatch(vehicle_, view)); break;
    // Both states build the same header and bar; showRecordsOfRegion then decides between them
    // again from region_. The header counts the records of all regions.
    case View::results:
    case View::filterEmpty: {
        v->addWidget(makeKeyHelperHeader(keyHelperHeaderText(vehicle_, int(records_.size())), view));
        regionBar_ = new RegionFilterBar(
            keyHelperRegionsOf(records_), region_, [this](std::optional<QString> r) { selectRegion(std::move(r)); },
            view);
        v->addWidget(regionBar_);
        resultsLayout_ = v;
        break;
    }
    }
    current_ = view;
    if (resultsLayout_) showRecordsOfRegion();
    contentLayout_->addWidget(view);
}

void VehicleKeyHelperSheet::openDetail(const VehicleKeyRecord& record) {
    AppRouter* router = deps_.router ? deps_.router : rootNavigatorKey().router.data();
    if (!router) return;
    // The lambda holds its own copy of the record, so the detail page does not depend on the list
    // that passed the reference.
    detach(router->pushRoute(appPageRoute([record](AppRouter&) { return new VehicleKeyDetailScreen(record); })), this,
           kTag);
}

QCoro::Task<void> VehicleKeyHelperSheet::openSuggestion() {
    // An unset year goes to the sheet as an empty string.
    const QString year = vehicle_.year ? QString::number(*vehicle_.year) : QString();
    QCoro::Task<void> sheet = showSuggestVariantSheet(this, vehicle_.make, vehicle_.model, year);
    co_await std::move(sheet);
}

void openVehicleKeyHelper(AppRouter& router, KeyHelperVehicle vehicle) {
    // load stays unset, so the page uses loadKeyRecords.
    VehicleKeyHelperSheet::Deps deps;
    deps.router = &router;
    detach(router.pushRoute(
               appPageRoute([vehicle, deps](AppRouter&) { return new VehicleKeyHelperSheet(vehicle, deps); })),
           &router, kTag);
}

}  // namespace qw
