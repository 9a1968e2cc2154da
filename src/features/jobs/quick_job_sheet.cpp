/*
 * Collects the values for a new job in a short sheet and saves them as one job record. A plain
 * value form holds what was entered and works out price, tax and the map to store; a state object
 * owns that form, changes it on behalf of the widgets and signals when the view must be redrawn.
 * Pickers are pushed onto the surrounding flow, hand their choice to the state, and the state then
 * brings the flow back to the sheet. The page built at the end ties its buttons to the state's
 * controller, so submitting validates, saves and then either calls the caller back or closes the
 * flow. Callbacks hold the state through QPointer, since streams, saves and pickers may finish
 * after it is gone.
 */
#include "features/jobs/quick_job_sheet.h"

#include "features/records/refund_figures.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/job.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "core/translations.h"
#include "features/forms/quick_form_controls.h"
#include "features/forms/quick_record_sheet.h"
#include "features/jobs/asset_picker.h"
#include "features/jobs/job_form_blocks.h"
#include "features/jobs/job_form_save.h"
#include "features/lists/record_pickers.h"
#include "features/payments/payment_gate.h"
#include "features/payments/payment_repo.h"
#include "features/records/job_row.h"
#include "features/records/payment_text.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/amount_input_filter.h"
#include "ui/app_button.h"
#include "ui/app_switch.h"
#include "ui/app_text_styles.h"
#include "ui/box_layouts.h"
#include "ui/date_choices.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/printing/printing_pieces.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/job_form_style.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/sheet_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <set>

namespace qw {

namespace M = JobFormMetrics;
namespace SM = SheetMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Does no conversion: a number stored as text, such as "5", counts as absent just like a missing
// key, so callers choose their own default through value_or.
std::optional<double> numberIn(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// A missing key and a value of another type both come back as an empty string, which callers treat
// as no value.
QString textIn(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

// Turns an empty string into JSON null, so a blank description is stored as null and not as "".
Json textOrNull(const QString& text) {
    if (text.isEmpty()) return Json();
    return text.toStdString();
}

// The methods loadFromMemory accepts; the comparison is made after upper-casing the remembered
// text, so entries here must be in capitals.
const char* const kPaymentMethods[] = {"CASH", "CARD", "TRANSFER"};

// Being a coroutine, it keeps its own copies of the repo and the map in its frame, so both stay
// alive until the awaited insert has finished.
QCoro::Task<QString> insertJobTask(JobRepo repo, Json map) {
    QCoro::Task<QString> insert = repo.insertJob(map);
    co_return co_await std::move(insert);
}

QCoro::Task<void> updateJobTask(JobRepo repo, QString id, Json changes) {
    QCoro::Task<void> update = repo.updateJob(std::move(id), changes);
    co_await std::move(update);
}

}  // namespace

// ---------------------------------------------------------------------------
// The sheet's values

QuickJobForm QuickJobForm::init(std::optional<ClientRef> client, std::optional<AssetPreset> asset) {
    QuickJobForm f;
    f.client = std::move(client);
    if (asset) {
        // The asset takes its owner from the preset client. Without a client both owner fields are
        // empty, and syncClientFromAsset reads an empty id as owner unknown.
        const RecordRef ref{asset->id, asset->label, f.client ? f.client->id : QString(),
                            f.client ? f.client->name : QString()};
        if (asset->vehicle)
            f.vehicle = ref;
        else
            f.property = ref;
    }
    // Tax mode and decimals are read once here, so a settings change while the sheet is open does
    // not alter this form's arithmetic. The tax rates, by contrast, follow a live feed in the
    // state.
    const SettingsService& settings = SettingsService::instance();
    f.pricing.taxMode = settings.taxMode();
    f.pricing.decimals = settings.decimalPlaces();
    f.pricing.paymentMethod = QStringLiteral("CASH");
    return f;
}

// Makes a clean copy of the lines with defaults filled in: quantity 1, cost and price 0. Fractions
// of a quantity are cut off, so 2.7 becomes 2. The sheet's own "max_qty" is left out and so does
// not reach the stored job. The order is kept, which saveToMemory relies on.
Json QuickJobForm::usedItemMaps() const {
    Json out = Json::array();
    for (const Json& line : pricing.usedItems) {
        Json m = Json::object();
        m["id"] = textIn(line, "id").toStdString();
        m["name"] = textIn(line, "name").toStdString();
        m["quantity"] = qint64(numberIn(line, "quantity").value_or(1));
        m["cost_per_item"] = numberIn(line, "cost_per_item").value_or(0);
        m["price"] = numberIn(line, "price").value_or(0);
        if (const auto p2 = numberIn(line, "price_2")) m["price_2"] = *p2;
        // A line's own rate is copied only while tax is applied. The line in the form keeps it, so
        // switching tax off and on again brings it back.
        if (const auto rate = numberIn(line, "tax_rate"); rate && pricing.applyTax) m["tax_rate"] = *rate;
        out.push_back(std::move(m));
    }
    return out;
}

// Uses a temporary pricing object that holds just the lines and the user's rates. The rate chosen
// for the manual cost is left out on purpose of the result, so it cannot influence its own
// default.
double QuickJobForm::defaultCostTaxRate() const {
    JobPricing rates;
    rates.usedItems = usedItemMaps();
    rates.userTaxRates = pricing.userTaxRates;
    return rates.fallbackTaxRate();
}

// With tax on, each line leaves here with a rate. If the fallback is 10, a line that has 21 keeps
// 21 and a line without a rate gets 10. With tax off the lines carry no rate at all.
Json QuickJobForm::usedItemsForSave() const {
    Json items = usedItemMaps();
    if (!pricing.applyTax) return items;
    const double fallback = defaultCostTaxRate();
    for (Json& item : items)
        if (!item.contains("tax_rate")) item["tax_rate"] = fallback;
    return items;
}

// Fills the manual cost rate without overwriting a choice. With tax on and a fallback of 21, an
// unset rate becomes 21 while a chosen 9 stays 9; a fallback of 0 leaves it unset. With tax off
// the rate is dropped.
void QuickJobForm::refreshCostTaxRate() {
    if (!pricing.applyTax) {
        pricing.manualCostTaxRate.reset();
        return;
    }
    if (pricing.manualCostTaxRate) return;
    const double fallback = defaultCostTaxRate();
    if (fallback > 0) pricing.manualCostTaxRate = fallback;
}

namespace {

// The result holds a pointer to items, not a copy, so the caller must keep that array alive until
// the computation is done. An unset manual cost rate is passed as 0.
JobPricingInputs priceInputs(const QuickJobForm& f, const Json& items) {
    JobPricingInputs in;
    in.applyTax = f.pricing.applyTax;
    in.usedItems = &items;
    in.manualCostTaxRate = f.pricing.manualCostTaxRate.value_or(0);
    in.mode = taxModeFromString(f.pricing.taxMode);
    in.manualAmount = f.pricing.manualCost();
    in.decimals = f.pricing.decimals;
    return in;
}

}  // namespace

double QuickJobForm::price() const {
    // Held in a named local because priceInputs stores its address; a temporary would be gone
    // before computeJobPrice reads it.
    const Json items = usedItemsForSave();
    return computeJobPrice(priceInputs(*this, items));
}

double QuickJobForm::taxAmount() const {
    const Json items = usedItemsForSave();
    return computeJobTax(priceInputs(*this, items));
}

// Appends a line without looking for an existing one with the same id, so adding an item twice
// gives two lines. The quantity is raised to at least 1: 0 or -3 becomes 1. Price 2 and the tax
// rate are written only when present, so readers can tell unset from 0.
void QuickJobForm::addStockLine(const UsedItemLine& line) {
    Json m = Json::object();
    m["id"] = line.itemId.toStdString();
    m["name"] = line.name.toStdString();
    m["quantity"] = std::max<qint64>(1, line.quantity);
    m["cost_per_item"] = line.costPrice;
    m["price"] = line.price;
    if (line.price2) m["price_2"] = *line.price2;
    if (line.taxRate) m["tax_rate"] = *line.taxRate;
    // The available stock travels with the line for use in the sheet; usedItemMaps drops it again
    // before a save.
    m["max_qty"] = line.availableQuantity;
    pricing.usedItems.push_back(std::move(m));
}

// Builds the complete record for a new job, always as pending. Missing client, vehicle and
// property ids are null, while the vehicle and property texts fall back to an empty string. The
// memory is consulted last, for the keys in the carried list.
Json QuickJobForm::toJobMap() const {
    const Json items = usedItemsForSave();
    const bool tax = pricing.applyTax;
    // One rate serves both "tax_rate" and "manual_cost_tax_rate". With tax on and a chosen rate of
    // 21 both are 21; with tax off both are null, and so is "tax_amount".
    const Json rate = tax ? Json(pricing.manualCostTaxRate.value_or(defaultCostTaxRate())) : Json();
    Json m = Json::object();
    m["title"] = matchJobTitleKey(titleText.trimmed(), titleKeys).toStdString();
    m["description"] = textOrNull(descriptionText.trimmed());
    m["status"] = "PENDING";
    m["price"] = price();
    m["cost"] = usedItemsCost(items, pricing.decimals);
    m["manual_cost"] = pricing.manualCost();
    m["client_id"] = client ? Json(client->id.toStdString()) : Json();
    m["client_name"] = client ? Json(client->name.toStdString()) : Json();
    m["vehicle_id"] = vehicle ? Json(vehicle->id.toStdString()) : Json();
    m["vehicle_info"] = vehicle ? vehicle->label.toStdString() : std::string();
    m["property_id"] = property ? Json(property->id.toStdString()) : Json();
    m["property_info"] = property ? property->label.toStdString() : std::string();
    m["used_items"] = items;
    m["payment_method"] = pricing.paymentMethod.toStdString();
    m["tax_deductible"] = tax;
    m["tax_rate"] = rate;
    m["tax_amount"] = tax ? Json(taxAmount()) : Json();
    m["tax_mode"] = pricing.taxMode.toStdString();
    m["manual_cost_tax_rate"] = rate;
    // The full form's fields ("unit", "notes", "scheduled_date") come only from the memory.
    static const QSet<QString> carried = {"title",      "description",  "client_id",     "client_name",
                                          "vehicle_id", "vehicle_info", "property_id",   "property_info",
                                          "unit",       "notes",        "scheduled_date"};
    return QuickFormMemory::fillBlanks(m, memory, carried);
}

// Writes the sheet's values into the shared memory under the same keys loadFromMemory reads. Texts
// go in untrimmed, and the cost as typed, so the fields can be restored exactly as they were left.
void QuickJobForm::saveToMemory() {
    Json m = Json::object();
    m["title"] = titleText.toStdString();
    m["description"] = descriptionText.toStdString();
    m["payment_method"] = pricing.paymentMethod.toStdString();
    m["manual_cost"] = pricing.manualCostText.toStdString();
    m["manual_cost_tax_rate"] = pricing.manualCostTaxRate ? Json(*pricing.manualCostTaxRate) : Json();
    m["tax_deductible"] = pricing.applyTax;
    // Either writes both keys of a link or removes both, so an id is never left in the memory
    // beside the label of another record.
    const auto link = [&m, this](const std::optional<RecordRef>& ref, const char* idKey, const char* labelKey) {
        if (ref) {
            m[idKey] = ref->id.toStdString();
            m[labelKey] = ref->label.toStdString();
            return;
        }
        // A link taken off here must not come back from an earlier trip to the full form.
        memory.remove(QString::fromLatin1(idKey));
        memory.remove(QString::fromLatin1(labelKey));
    };
    if (client) {
        m["client_id"] = client->id.toStdString();
        m["client_name"] = client->name.toStdString();
    }
    link(vehicle, "vehicle_id", "vehicle_info");
    link(property, "property_id", "property_info");
    // The unit belongs to a property, so it goes when no property is linked; otherwise toJobMap
    // could fill it into a job on a vehicle.
    if (!property) memory.remove(QStringLiteral("unit"));
    memory.absorb(m);
    Json items = usedItemsForSave();
    // The two arrays run in parallel, because usedItemsForSave yields one entry per line in the
    // same order. That allows "max_qty", which it left out, to be put back by index. A line
    // without a limit gets its own quantity, so 3 pieces yield a limit of 3.
    for (size_t i = 0; i < items.size() && i < pricing.usedItems.size(); ++i) {
        const auto max = numberIn(pricing.usedItems[i], "max_qty");
        items[i]["max_qty"] = qint64(max.value_or(numberIn(items[i], "quantity").value_or(1)));
    }
    memory.setOrRemoveList(QStringLiteral("used_items"), items);
}

// Reads back what saveToMemory or the full form stored. Links are replaced outright, even by
// nothing, whereas payment method, cost, tax switch and rate keep their present value when the
// memory has none.
void QuickJobForm::loadFromMemory() {
    // An empty memory means nothing was remembered; going on would wipe the client and asset the
    // sheet was opened with.
    if (memory.isEmpty()) return;
    titleText = memory.textOf(QStringLiteral("title"));
    descriptionText = memory.textOf(QStringLiteral("description"));
    // The links are the full form's as it left them: one it took off is gone here too.
    const QString clientId = memory.textOf(QStringLiteral("client_id"));
    client = clientId.isEmpty() ? std::nullopt
                                : std::optional(ClientRef{clientId, memory.textOf(QStringLiteral("client_name"))});
    // The memory stores no owner for the assets, so the client just restored is taken as the owner
    // of both. This has to follow the client's own restoring.
    const QString owner = client ? client->id : QString();
    const QString ownerName = client ? client->name : QString();
    const QString vehicleId = memory.textOf(QStringLiteral("vehicle_id"));
    vehicle =
        vehicleId.isEmpty()
            ? std::nullopt
            : std::optional(RecordRef{vehicleId, memory.textOf(QStringLiteral("vehicle_info")), owner, ownerName});
    const QString propertyId = memory.textOf(QStringLiteral("property_id"));
    property =
        propertyId.isEmpty()
            ? std::nullopt
            : std::optional(RecordRef{propertyId, memory.textOf(QStringLiteral("property_info")), owner, ownerName});
    const QString method = memory.textOf(QStringLiteral("payment_method")).toUpper();
    // Accepts known methods only: "card" becomes CARD, while an unknown word leaves the current
    // method in place.
    for (const char* known : kPaymentMethods)
        if (method == QLatin1String(known)) pricing.paymentMethod = method;
    const QString cost = memory.textOf(QStringLiteral("manual_cost"));
    if (!cost.isEmpty()) pricing.manualCostText = cost;
    if (const auto tax = memory.readYesNo(QStringLiteral("tax_deductible"))) pricing.applyTax = *tax;
    if (const auto rate = memory.readNumber(QStringLiteral("manual_cost_tax_rate"))) pricing.manualCostTaxRate = rate;
    refreshCostTaxRate();
    // Emptied first because addStockLine appends; without this a second load would double the
    // lines.
    pricing.usedItems = Json::array();
    for (const Json& item : memory.readMapList(QStringLiteral("used_items")).value_or(std::vector<Json>())) {
        UsedItemLine line;
        line.itemId = textIn(item, "id");
        line.name = textIn(item, "name");
        line.quantity = qint64(numberIn(item, "quantity").value_or(1));
        line.costPrice = numberIn(item, "cost_per_item").value_or(0);
        line.price = numberIn(item, "price").value_or(0);
        line.price2 = numberIn(item, "price_2");
        line.taxRate = numberIn(item, "tax_rate");
        // If no limit was remembered, the quantity itself serves as the limit: a line of 4 gets 4.
        line.availableQuantity = qint64(numberIn(item, "max_qty").value_or(double(line.quantity)));
        addStockLine(line);
    }
}

// ---------------------------------------------------------------------------
// The sheet's state

struct QuickJobSheetState::Connections {
    ListStream<PaymentConnectionsTableData> stream;
};

QuickJobSheetState::QuickJobSheetState(QuickJobForm form, std::function<QuickAddFlow*()> flow, QWidget* context,
                                       QuickJobSheetDeps deps, QObject* parent)
    : QObject(parent),
      form_(std::move(form)),
      flow_(std::move(flow)),
      context_(context),
      deps_(std::move(deps)),
      connections_(std::make_unique<Connections>()) {
    // Changes in the controller are passed on as the state's own signal, so the sheet needs to
    // listen to one object only.
    connect(&controller_, &QuickAddSheetController::changed, this, &QuickJobSheetState::changed);
    QPointer<QuickJobSheetState> self(this);
    SettingsService& settings = SettingsService::instance();
    // Rates may arrive after the sheet is already on screen. The default for the manual cost
    // depends on them, so it is worked out again before the redraw; a rate already chosen
    // survives.
    ratesFeed_ = settings.watchTaxRates([self](const std::vector<double>& rates) {
        if (!self) return;
        self->form_.pricing.userTaxRates = rates;
        self->form_.refreshCostTaxRate();
        emit self->changed();
    });
    titlesFeed_ = watchQuickJobTitles(settings, [self](const QStringList& titles) {
        if (!self) return;
        QStringList keys, labels;
        for (const QString& key : titles) {
            const QString label = jobTitleLabel(key);
            // A key without a label is dropped from both lists, since there would be no text to
            // show for it.
            if (label.isEmpty()) continue;
            keys << key;
            // A title of a module that is off is kept for matching but not offered.
            if (quickTitleAllowed(key, [self](const QString& m) { return self && self->moduleOn(m); })) labels << label;
        }
        // Labels can be fewer than keys because of the module check, so an index into one list
        // must not be used on the other.
        self->form_.titleKeys = keys;
        self->form_.titleLabels = labels;
        emit self->changed();
    });
    // The stream's rows are not read; each delivery just triggers a fresh card check. A stream
    // error is swallowed and leaves the last known answer standing.
    connections_->stream = loadPaymentConnections(deps_.repo);
    connections_->stream.listen(
        [self](const std::vector<PaymentConnectionsTableData>&) {
            if (self) detach(self->checkCard(), self, QStringLiteral("QuickJob"));
        },
        [](std::exception_ptr) {});
    // Asks once straight away, so the answer does not depend on the stream delivering something
    // first.
    detach(checkCard(), this, QStringLiteral("QuickJob"));
}

// Defined here because the unique_ptr to Connections needs the complete type in order to delete
// it.
QuickJobSheetState::~QuickJobSheetState() = default;

// The flow is asked for anew on each call and may be null once it has gone, so callers must test
// the result.
QuickAddFlow* QuickJobSheetState::currentFlow() const { return flow_ ? flow_() : nullptr; }

bool QuickJobSheetState::moduleOn(const QString& module) const {
    return deps_.moduleOn ? deps_.moduleOn(module) : AppModules::instance().isEnabled(module);
}

// Needs a client first. A vehicle that is already chosen stays visible even with its module off,
// so it can be seen and changed instead of being saved unnoticed.
bool QuickJobSheetState::vehicleFieldShown() const {
    return form_.client && (moduleOn(QStringLiteral("vehicles")) || form_.vehicle);
}

bool QuickJobSheetState::propertyFieldShown() const {
    return form_.client && (moduleOn(QStringLiteral("properties")) || form_.property);
}

// Either one stock line or a manual cost above 0 is enough; with neither there is nothing to
// total.
bool QuickJobSheetState::totalsShown() const {
    return !form_.pricing.usedItems.empty() || form_.pricing.manualCost() > 0;
}

// Runs the three checks without stopping at the first failure, so the fields in error are marked
// together. One asset of either kind satisfies the asset check, and a title of spaces counts as
// empty.
bool QuickJobSheetState::validate() {
    titleError_.reset();
    if (form_.titleText.trimmed().isEmpty()) titleError_ = tx("jobs.title");
    clientMissing_ = !form_.client;
    assetMissing_ = !form_.vehicle && !form_.property;
    emit changed();
    return !titleError_ && !clientMissing_ && !assetMissing_;
}

QCoro::Task<void> QuickJobSheetState::checkCard() {
    QPointer<QuickJobSheetState> self(this);
    // Gives each run a number to compare after the wait. If runs 1 and 2 overlap and 2 answers
    // first, run 1 later finds the counter at 2 and drops its stale answer.
    const int check = ++cardChecks_;
    try {
        bool ready = false;
        if (deps_.canTakeCard) {
            QCoro::Task<bool> asked = deps_.canTakeCard();
            ready = co_await std::move(asked);
        } else {
            const PaymentRepo payments = deps_.repo.payments();
            QCoro::Task<bool> asked = PaymentGate::instance().canTakeCard(payments);
            ready = co_await std::move(asked);
        }
        // Checks may overlap when connections change quickly; the latest one started wins.
        if (!self || check != self->cardChecks_ || ready == self->cardReady_) co_return;
        self->cardReady_ = ready;
        emit self->changed();
    } catch (...) {
        // The payment method choice keeps its visibility.
    }
}

// An index of -1 means no picker was opened from here, so the flow is left alone. It is reset
// afterwards so that a second call does not move the flow again.
void QuickJobSheetState::backToSheet() {
    QuickAddFlow* flow = flow_ ? flow_() : nullptr;
    if (flow && sheetIndex_ >= 0) flow->goBackTo(sheetIndex_);
    sheetIndex_ = -1;
}

// Does nothing when the flow is gone or a save is running, since the values being saved should not
// change underneath it. Vehicle and property pickers also need a client, as they are opened for
// that client.
void QuickJobSheetState::openPicker(JobPick kind) {
    QuickAddFlow* flow = flow_ ? flow_() : nullptr;
    if (!flow || saving()) return;
    if ((kind == JobPick::vehicle || kind == JobPick::property) && !form_.client) return;
    QPointer<QuickJobSheetState> self(this);
    QuickJobPicks picks;
    picks.client = [self](ClientRef c) {
        if (self) self->pickClient(c);
    };
    // The kind is captured because the asset callback receives the same type for vehicles and
    // properties and could not tell them apart.
    picks.asset = [self, kind](RecordRef r) {
        if (self) self->pickAsset(kind, r);
    };
    picks.stock = [self](UsedItemLine line) {
        if (self) self->addStock(line);
    };
    QuickAddPage page = deps_.openPicker ? deps_.openPicker(kind, form_, picks)
                                         : quickJobPickerPage(flow, context_, kind, form_, picks);
    // Must be read before the push: it marks the flow as it stands with this sheet in front, and
    // backToSheet returns to that mark.
    sheetIndex_ = flow->depth();
    flow->push(std::move(page));
}

void QuickJobSheetState::pickClient(const ClientRef& client) {
    // Assets belong to a client, so another client clears them. Picking the same client again,
    // judged by id, keeps them.
    if (!form_.client || form_.client->id != client.id) {
        form_.vehicle.reset();
        form_.property.reset();
    }
    form_.client = client;
    clientMissing_ = false;
    emit changed();
    backToSheet();
}

void QuickJobSheetState::syncClientFromAsset(const RecordRef& asset) {
    // An asset without an owner leaves the client as it is. Otherwise the owner replaces a
    // different client, directly and not through pickClient, which would clear the asset that was
    // just picked.
    if (asset.clientId.isEmpty() || (form_.client && form_.client->id == asset.clientId)) return;
    form_.client = ClientRef{asset.clientId, asset.clientName};
    clientMissing_ = false;
}

// A job here is for one asset: choosing a vehicle clears the property and the other way round. The
// client is brought into line before the signal, so the redraw sees a matching pair.
void QuickJobSheetState::pickAsset(JobPick kind, const RecordRef& asset) {
    if (kind == JobPick::vehicle) {
        form_.vehicle = asset;
        form_.property.reset();
    } else {
        form_.property = asset;
        form_.vehicle.reset();
    }
    syncClientFromAsset(asset);
    assetMissing_ = false;
    emit changed();
    backToSheet();
}

void QuickJobSheetState::addStock(const UsedItemLine& line) {
    form_.addStockLine(line);
    emit changed();
    backToSheet();
}

void QuickJobSheetState::setTitle(const QString& text) {
    form_.titleText = text;
    // Signals only when an error mark has to go. Ordinary typing therefore does not trigger
    // refresh, which rebuilds the rate and stock rows.
    if (titleError_ && !text.trimmed().isEmpty()) {
        titleError_.reset();
        emit changed();
    }
}

// No signal, because nothing else in the sheet depends on this text.
void QuickJobSheetState::setDescription(const QString& text) { form_.descriptionText = text; }

void QuickJobSheetState::setManualCost(const QString& text) {
    form_.pricing.manualCostText = text;
    // The totals, and whether they are shown, depend on this amount, so each edit needs a redraw.
    emit changed();
}

// Switching off forgets the manual cost rate. A hand-picked 9 is therefore not restored by
// switching off and on again; the default takes its place if it is above 0.
void QuickJobSheetState::setApplyTax(bool on) {
    form_.pricing.applyTax = on;
    if (on)
        form_.refreshCostTaxRate();
    else
        form_.pricing.manualCostTaxRate.reset();
    emit changed();
}

void QuickJobSheetState::setCostTaxRate(double rate) {
    form_.pricing.manualCostTaxRate = rate;
    emit changed();
}

// The stock list works on the form's own lines through a pointer, so there is nothing to copy
// here; this only makes the totals follow.
void QuickJobSheetState::linesChanged() { emit changed(); }

void QuickJobSheetState::choosePaymentMethod(const QString& method) {
    form_.pricing.paymentMethod = method;
    emit changed();
}

void QuickJobSheetState::toggleDescription() {
    form_.descriptionShown = !form_.descriptionShown;
    emit changed();
}

// Yields the saved record, or nullopt when nothing was attempted because a save is running or a
// required value is missing. Errors thrown by the writes are not caught here; the page's submit
// action turns them into messages.
QCoro::Task<std::optional<Json>> QuickJobSheetState::create() {
    // The saving test comes first, so a second press during a save neither starts another job nor
    // redraws the error marks.
    if (controller_.saving() || !validate()) co_return std::nullopt;
    const JobRepo repo = deps_.repo;
    QuickRecordWrites writes;
    // The closures copy the repo, so they do not depend on this state while the controller runs
    // them.
    writes.insert = [repo](Json map) { return insertJobTask(repo, std::move(map)); };
    writes.update = [repo](QString id, Json changes) { return updateJobTask(repo, std::move(id), std::move(changes)); };
    writes.upload = [repo](QString name, QByteArray bytes, QString type, QString column, QString parent) {
        return repo.uploadFile(std::move(name), std::move(bytes), std::move(type), std::move(column),
                               std::move(parent));
    };
    QCoro::Task<std::optional<Json>> saved = controller_.save(form_.toJobMap(), form_.titleText.trimmed(),
                                                              jobAttachmentKind(), form_.memory, std::move(writes));
    co_return co_await std::move(saved);
}

// ---------------------------------------------------------------------------
// The picker pages

QuickAddPage quickJobPickerPage(QuickAddFlow* flow, QWidget* context, JobPick kind, const QuickJobForm& form,
                                const QuickJobPicks& picks, QuickJobPickerRepos repos, AssetFullForms fullForms) {
    QuickAddPage page;
    switch (kind) {
    case JobPick::client: {
        page.icon = QStringLiteral("people");
        page.title = tx("selection.select_client");
        const ClientRepo clients = repos.clients;
        // The body is built later, when the page is shown, so the closure takes copies and does
        // not refer to picks, which may be gone by then.
        const auto onPick = picks.client;
        QPointer<QuickAddFlow> f(flow);
        page.body = [f, clients, onPick]() -> QWidget* {
            RecordPickArgs args;
            args.repo = clients;
            return recordPickBody(
                RecordPickKind::client, f,
                [onPick](const QVariantMap& c) {
                    if (onPick) onPick(clientRefOf(c));
                },
                std::move(args));
        };
        return page;
    }
    case JobPick::vehicle:
    case JobPick::property: {
        AssetPickerState::Deps deps;
        deps.vehicles = repos.vehicles;
        deps.properties = repos.properties;
        deps.fullForms = std::move(fullForms);
        return assetPickerPage(flow, context, kind == JobPick::vehicle ? AssetKind::vehicle : AssetKind::property,
                               form.client.value_or(ClientRef()), picks.asset, deps);
    }
    case JobPick::stock: {
        StockPickerState::Deps deps;
        deps.inventory = repos.jobs.inventory();
        deps.jobs = repos.jobs;
        // The ids of lines already on the job are taken when the page is made, so the picker
        // starts out knowing what is in use.
        auto* state = new StockPickerState(usedItemIds(form.pricing.usedItems), deps, flow);
        page = stockPickerPage(state, picks.stock);
        // Set after the call because the whole page is assigned there; a title set earlier would
        // be lost.
        page.title = tx("inventory.select_stock");
        return page;
    }
    }
    return page;
}

// ---------------------------------------------------------------------------
// The sheet's body

QuickJobSheet::QuickJobSheet(QuickJobSheetState* state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("quickJobSheet"));
    auto* v = bareColumn(this, M::rowGap);
    const QuickJobForm& f = state->form();
    QPointer<QuickJobSheetState> s(state);
    // Makes one click handler per kind of record, each of which does nothing once the state is
    // gone.
    const auto opener = [s](JobPick kind) {
        return [s, kind] {
            if (s) s->openPicker(kind);
        };
    };

    client_ = new ClientPickerField(QStringLiteral("quickJobClient"), tx("jobs.client_required"),
                                    opener(JobPick::client), this);
    vehicle_ = new ClientPickerField(QStringLiteral("quickJobVehicle"), tx("jobs.asset_required"),
                                     opener(JobPick::vehicle), this, QStringLiteral("directions_car"));
    property_ = new ClientPickerField(QStringLiteral("quickJobProperty"), tx("jobs.asset_required"),
                                      opener(JobPick::property), this, QStringLiteral("business"));
    v->addWidget(client_);
    v->addWidget(vehicle_);
    v->addWidget(property_);

    {
        SuggestionTextFieldOptions o;
        o.label = tx("jobs.title");
        o.icon = QStringLiteral("work");
        o.capitalisation = FieldCapitalisation::sentences;
        o.suggest = [s](const QString& typed) {
            QStringList out;
            if (!s) return out;
            // Matches anywhere in the label and ignores case, so "oil" finds "Change Oil". An
            // empty field gives an empty needle, which every label contains, so the full list is
            // offered.
            const QString needle = typed.trimmed();
            for (const QString& label : s->form().titleLabels)
                if (label.contains(needle, Qt::CaseInsensitive)) out << label;
            return out;
        };
        o.onChanged = [s](const QString& t) {
            if (s) s->setTitle(t);
        };
        title_ = new SuggestionTextField(o, this);
        title_->setObjectName(QStringLiteral("quickJobTitle"));
        title_->field()->setText(f.titleText);
        v->addWidget(title_);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.manual_cost");
        o.hint = QStringLiteral("0.00");
        o.prefixIcon = QStringLiteral("payments");
        o.keyboard = FieldKeyboard::decimal;
        o.inputFilter = amountInputFilter(this);
        o.onChanged = [s](const QString& t) {
            if (s) s->setManualCost(t);
        };
        manualCost_ = new FormTextField(o, this);
        manualCost_->setObjectName(QStringLiteral("quickJobManualCost"));
        manualCost_->setText(f.pricing.manualCostText);
        v->addWidget(manualCost_);
    }
    costRates_ = new CardFrame(tinted(Palette::primary, M::statusTint), Palette::border, Radius::card, this);
    costRates_->setObjectName(QStringLiteral("quickJobCostRates"));
    costRatesLayout_ = bareColumn(costRates_, 0, QMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm));
    v->addWidget(costRates_);

    stockRows_ = new QWidget(this);
    stockRowsLayout_ = bareColumn(stockRows_, 0);
    v->addWidget(stockRows_);

    totals_ = new CardFrame(Palette::background, Palette::border, Radius::card, this);
    {
        auto* tv = bareColumn(totals_, 0, QMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md));
        // Starts with empty values; the refresh at the end of the constructor supplies the real
        // ones.
        payment_ = new QuickJobPaymentMethod(
            {},
            [s] {
                if (s) s->setApplyTax(!s->form().pricing.applyTax);
            },
            [s](const QString& method) {
                if (s) s->choosePaymentMethod(method);
            },
            totals_);
        tv->addWidget(payment_);
    }
    v->addWidget(totals_);

    extra_ = new QuickFormExtra(
        f.descriptionShown,
        [s] {
            if (s) s->toggleDescription();
        },
        this);
    extra_->setObjectName(QStringLiteral("quickJobMore"));
    v->addWidget(extra_, 0, Qt::AlignLeft);
    {
        FormTextFieldOptions o;
        o.label = tx("jobs.description");
        o.prefixIcon = QStringLiteral("notes");
        o.maxLines = 3;
        o.capitalisation = FieldCapitalisation::sentences;
        o.onChanged = [s](const QString& t) {
            if (s) s->setDescription(t);
        };
        description_ = new FormTextField(o);
        description_->setObjectName(QStringLiteral("quickJobDescription"));
        description_->setText(f.descriptionText);
    }
    // Takes a collapsed flag, the opposite of descriptionShown, here and again in refresh.
    more_ = new CollapsibleSection(description_, !f.descriptionShown, this);
    v->addWidget(more_);

    // The signal reports later changes only, so the first drawing needs the direct call after it.
    // Using this as context ends the connection together with the sheet.
    connect(state, &QuickJobSheetState::changed, this, [this] { refresh(); });
    refresh();
}

// Brings the widgets in line with the form. It leaves the texts of the title, cost and description
// fields alone, so a redraw caused by typing does not disturb the cursor.
void QuickJobSheet::refresh() {
    if (!state_) return;
    const QuickJobForm& f = state_->form();
    client_->display(f.client ? f.client->name : tx("selection.select_client"), state_->clientMissing());
    vehicle_->setVisible(state_->vehicleFieldShown());
    // The missing mark is shared by both asset fields, so either can show it until one asset has
    // been picked.
    vehicle_->display(f.vehicle ? f.vehicle->label : tx("selection.select_vehicle"),
                      state_->assetMissing() && !f.vehicle);
    property_->setVisible(state_->propertyFieldShown());
    property_->display(f.property ? f.property->label : tx("selection.select_property"),
                       state_->assetMissing() && !f.property);
    title_->field()->setErrorText(state_->titleError().value_or(QString()));

    refreshRates();
    refreshStock();

    const InvoiceSettings money = SettingsService::instance().invoiceSettings();
    totals_->setVisible(state_->totalsShown());
    QuickJobPaymentMethod::Values values;
    values.taxDeductible = f.pricing.applyTax;
    values.taxText = money.formatMoney(f.taxAmount());
    values.totalText = money.formatMoney(f.price());
    values.paymentMethod = f.pricing.paymentMethod;
    // The picker for the payment method is offered only while card payment is not available.
    values.showPicker = !state_->cardReady();
    payment_->setValues(values);

    extra_->setOpen(f.descriptionShown);
    more_->setCollapsed(!f.descriptionShown);
    updateGeometry();
}

void QuickJobSheet::refreshRates() {
    // Choosing a rate leads through setCostTaxRate and the changed signal back to this point,
    // while the row's own callback is still running. The old row must therefore not be destroyed
    // on the spot.
    clearLayoutLater(costRatesLayout_);
    const QuickJobForm& f = state_->form();
    // Without tax, or without rates to choose from, the card is hidden and stays empty.
    const bool shown = f.pricing.applyTax && !f.pricing.userTaxRates.empty();
    costRates_->setVisible(shown);
    if (!shown) return;
    QPointer<QuickJobSheetState> s(state_);
    costRatesLayout_->addWidget(
        new QuickJobStockLine(f.pricing.userTaxRates, f.pricing.manualCostTaxRate, [s](double rate) {
            if (s) s->setCostTaxRate(rate);
        }));
}

// Makes a new list on each refresh, because the tax switch, the rates and the default rate are
// handed over at construction.
void QuickJobSheet::refreshStock() {
    clearLayoutLater(stockRowsLayout_);
    QuickJobForm& f = state_->form();
    QPointer<QuickJobSheetState> s(state_);
    QuickJobStockList::Options o;
    o.onAdd = [s] {
        if (s) s->openPicker(JobPick::stock);
    };
    o.onChanged = [s] {
        if (s) s->linesChanged();
    };
    o.taxDeductible = f.pricing.applyTax;
    o.taxRates = f.pricing.userTaxRates;
    o.defaultRate = f.defaultCostTaxRate();
    // Gets the address of the form's own array, not a copy, so edits land directly in the form.
    // The state must outlive the list's use of it.
    stockList_ = new QuickJobStockList(&f.pricing.usedItems, o);
    stockRowsLayout_->addWidget(stockList_);
}

// ---------------------------------------------------------------------------
// The page

QuickAddPage quickJobSheetPage(QuickJobSheetState* state, std::function<void(Json)> onSaved,
                               std::function<void(QuickJobSheetState*)> onAllFields) {
    QPointer<QuickJobSheetState> s(state);
    std::function<void()> submit = [s, onSaved] {
        if (!s) return;
        // The lambda captures nothing and takes its values as parameters. A coroutine copies
        // parameters into its frame, whereas captures would vanish with the temporary lambda at
        // the first suspension.
        detach(
            [](QPointer<QuickJobSheetState> s, std::function<void(Json)> onSaved) -> QCoro::Task<void> {
                // Fetched before the wait, because the error handlers below may need a place for
                // the message after the state has gone.
                QPointer<QWidget> ctx = s->context();
                try {
                    QCoro::Task<std::optional<Json>> made = s->create();
                    const std::optional<Json> job = co_await std::move(made);
                    // No record means that validation failed or a save was already running; the
                    // fields carry their own marks, so no message is shown.
                    if (!job || !s) co_return;
                    // A given callback replaces the default ending: the flow is then not closed
                    // here, and that is left to the caller.
                    if (onSaved) {
                        onSaved(*job);
                    } else if (QuickAddFlow* flow = s->currentFlow()) {
                        flow->close(QVariant(quickRecordMap(*job)));
                    }
                } catch (const InsufficientStockException& e) {
                    // Caught ahead of the general handler so the user reads which stock is short
                    // instead of a plain error text.
                    debugLog(QStringLiteral("Quick job stock guard: ") + e.message());
                    if (ctx)
                        showErrorToast(ctx,
                                       translateArgs(QStringLiteral("jobs.insufficient_stock_warning"), {e.message()}));
                } catch (...) {
                    debugLog(QStringLiteral("Quick job create error: ") + errorText(std::current_exception()));
                    if (ctx) showErrorToast(ctx, tx("common.error"));
                }
            }(s, onSaved),
            s, QStringLiteral("QuickJob"));
    };
    // The buttons below reach both actions through the controller. Without an onAllFields callback
    // the second action does nothing.
    state->controller().registerActions(submit, [s, onAllFields] {
        if (s && onAllFields) onAllFields(s);
    });
    QuickAddPage page;
    page.icon = QStringLiteral("work");
    page.title = tx("jobs.new_job");
    page.subtitle = tx("quick_add.required_only");
    // Makes a new sheet on each call; the entries survive because they live in the state. If that
    // has gone, an empty widget stands in, so the page still gets a valid one.
    page.body = [s]() -> QWidget* { return s ? new QuickJobSheet(s) : new QWidget; };
    const auto button = [s](const QString& label, const QString& icon, const QString& name, bool primary,
                            bool submits) -> QWidget* {
        return detail::quickSheetButton(
            label, icon, name, primary,
            [s, submits] {
                if (!s) return;
                if (submits)
                    s->controller().submit();
                else
                    s->controller().allFields();
            },
            s ? &s->controller() : nullptr);
    };
    page.primary = [button]() {
        return button(tx("quick_add.create"), QStringLiteral("check"), QStringLiteral("quickJobCreate"), true, true);
    };
    page.secondary = [button]() {
        return button(tx("quick_add.all_fields"), QStringLiteral("open_in_new"), QStringLiteral("quickJobFullForm"),
                      false, false);
    };
    return page;
}

// Creates the state and its page together. The state belongs to owner if one is given and to the
// flow otherwise, so its lifetime is not tied to a single sheet widget.
QuickAddPage quickAddJobSheet(QuickAddFlow* flow, QWidget* context, std::function<void(Json)> onSaved,
                              std::optional<ClientRef> client, std::optional<AssetPreset> asset, QuickJobSheetDeps deps,
                              std::function<void(QuickJobSheetState*)> onAllFields, QObject* owner) {
    QPointer<QuickAddFlow> f(flow);
    // The flow is wrapped in a weak pointer, so after its destruction the state gets null and
    // skips its navigation.
    auto* state = new QuickJobSheetState(
        QuickJobForm::init(std::move(client), std::move(asset)), [f]() -> QuickAddFlow* { return f.data(); }, context,
        std::move(deps), owner ? owner : flow);
    return quickJobSheetPage(state, std::move(onSaved), std::move(onAllFields));
}

}  // namespace qw
