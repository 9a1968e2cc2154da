/*
 * Runs the vehicle form's slow actions as coroutines: filling fields from a VIN, filling them from
 * a Dutch plate, and picking the main photo. Each works on a shared VehicleFormFields, checks its
 * input, awaits the slow part and writes the result back. The two lookups store through fill(),
 * which also marks the field as filled, then ask for a redraw and report with a toast. The form
 * can close during any wait, so `closed` is tested again before its callbacks are used.
 */
#include "features/vehicles/vehicle_form_actions.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/records/vin_rules.h"
#include "platform/file_picker.h"
#include "ui/attachment_picking.h"
#include "ui/photos/photo_compressor.h"

namespace qw {

namespace {

// A service set on the form takes precedence over the shared instance.
VehicleService& serviceOf(const VehicleFormFields& f) { return f.service ? *f.service : VehicleService::instance(); }

QString lookupText(const VehicleFormFields& f, const QString& key, const QStringList& args = {}) {
    return f.translate ? f.translate(key, args) : qw::translateArgs(key, args);
}

// Without a toast handler the text is not even looked up.
void say(const VehicleFormFields& f, ToastType kind, const QString& key, const QStringList& args = {}) {
    if (f.toast) f.toast(kind, lookupText(f, key, args));
}

void redraw(const VehicleFormFields& f) {
    if (f.changed) f.changed();
}

// A form with no connectivity check counts as online.
bool online(const VehicleFormFields& f) { return !f.isOnline || f.isOnline(); }

// Gives nullopt for a non-object, a missing key or a null. A string comes back as it is, and any
// other value as its JSON text, so the number 2015 becomes "2015". An empty string is still a
// value, so callers test for that themselves. The contains() test must come before the indexing.
std::optional<QString> jsonText(const Json& map, const char* key) {
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return std::nullopt;
    return map[key].is_string() ? QString::fromStdString(map[key].get<std::string>())
                                : QString::fromStdString(map[key].dump());
}

// Writes the field and its bit together so the two cannot drift apart. Bits only add up here;
// nothing in these actions clears one.
void fill(VehicleFormFields& f, QString VehicleFormFields::*field, VehicleFormFields::Filled bit, QString value) {
    f.*field = std::move(value);
    f.filled |= bit;
}

// Measured on what rdwPlate() returns, not on the typed text.
int lettersAndDigits(const QString& plate) { return int(VehicleService::rdwPlate(plate).size()); }

}  // namespace

// Works in two stages: maker and year are first read from the VIN itself, without a network, then
// the online reply refines them and adds the model. The shared_ptr is taken by value so the
// coroutine keeps the fields alive, and `f` valid, across the wait.
QCoro::Task<void> decodeVin(std::shared_ptr<VehicleFormFields> form) {
    VehicleFormFields& f = *form;
    if (f.vinDecodeBusy || f.closed) co_return;
    const QString vin = f.vin.trimmed();
    const TranslateFn keyText = [&f](const QString& key) { return lookupText(f, key); };
    if (const std::optional<QString> error = vinValidationError(vin, keyText)) {
        // The validation error is already translated, so it goes straight to the toast and not
        // through say().
        if (f.toast) f.toast(ToastType::error, *error);
        co_return;
    }
    VehicleService& service = serviceOf(f);
    bool filled = false;
    if (const std::optional<QString> maker = vinMaker(vin)) {
        fill(f, &VehicleFormFields::make, VehicleFormFields::makeFilled, service.canonicalMake(*maker));
        filled = true;
    }
    if (const std::optional<int> year = vinModelYear(vin)) {
        fill(f, &VehicleFormFields::year, VehicleFormFields::yearFilled, QString::number(*year));
        filled = true;
    }
    // Shows the local result at once, before the request starts.
    if (filled) redraw(f);

    // Offline, whatever the VIN alone yielded counts as success; only an empty result is reported
    // as an error.
    if (!online(f)) {
        if (filled)
            say(f, ToastType::success, QStringLiteral(QW_TR_KEY("vehicles.vin_decoded")));
        else
            say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.vin_decode_offline")));
        co_return;
    }

    if (f.clearFocus) f.clearFocus();
    // Set before the wait, so a second press during the request is turned away by the test at the
    // top.
    f.vinDecodeBusy = true;
    redraw(f);
    try {
        QCoro::Task<std::optional<Json>> request = service.decodeVinOnline(vin, f.timeout);
        const std::optional<Json> reply = co_await std::move(request);
        if (!f.closed) {
            // No reply is reported as a failure even if the first stage filled fields; those
            // values stay in the form.
            if (!reply) {
                say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.vin_decode_failed")));
            } else {
                bool success = false;
                const QString year = jsonText(*reply, "ModelYear").value_or(QString()).trimmed();
                // A blank year leaves the one derived from the VIN in place.
                if (!year.isEmpty()) {
                    fill(f, &VehicleFormFields::year, VehicleFormFields::yearFilled, year);
                    filled = true;
                }
                const std::optional<QString> make = jsonText(*reply, "Make");
                const std::optional<QString> model = jsonText(*reply, "Model");
                // Either name is enough, with the missing one passed as empty. Each half is
                // written only when it is not empty, so a reply without a model keeps the model
                // already in the form.
                if (make || model) {
                    const auto [canonical, rest] =
                        service.canonicalMakeModel(make.value_or(QString()), model.value_or(QString()));
                    if (!canonical.isEmpty()) {
                        fill(f, &VehicleFormFields::make, VehicleFormFields::makeFilled, canonical);
                        filled = true;
                    }
                    if (!rest.isEmpty()) {
                        fill(f, &VehicleFormFields::model, VehicleFormFields::modelFilled, rest);
                        success = true;
                    }
                }
                redraw(f);
                // `filled` may still be true from the first stage, so a reply that adds nothing
                // new is reported as success as long as the VIN gave a maker or year.
                if (success || filled)
                    say(f, ToastType::success, QStringLiteral(QW_TR_KEY("vehicles.vin_decoded")));
                else
                    say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.vin_decode_failed")));
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("[VehicleForm] VIN decode error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("[VehicleForm] Stack trace: decodeVin"));
        if (!f.closed) say(f, ToastType::error, QStringLiteral(QW_TR_KEY("common.error")));
    }
    // Reached after success and after a caught error alike, so an open form always gets its button
    // back.
    if (f.closed) co_return;
    f.vinDecodeBusy = false;
    redraw(f);
}

// Follows the same course as decodeVin(), but has no local stage: without a connection nothing is
// filled. An empty plate ends it without a message.
QCoro::Task<void> lookupPlate(std::shared_ptr<VehicleFormFields> form) {
    VehicleFormFields& f = *form;
    if (f.plateLookupBusy || f.closed) co_return;
    const QString plate = f.plate.trimmed();
    if (plate.isEmpty()) co_return;
    const int count = lettersAndDigits(plate);
    // Exactly six characters are accepted; a plate that comes to five is refused with "5" in the
    // message.
    if (count != 6) {
        say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.plate_invalid_length")), {QString::number(count)});
        co_return;
    }
    if (!online(f)) {
        say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.vin_decode_offline")));
        co_return;
    }
    if (f.clearFocus) f.clearFocus();
    f.plateLookupBusy = true;
    redraw(f);
    VehicleService& service = serviceOf(f);
    try {
        QCoro::Task<std::optional<Json>> request = service.lookupDutchPlate(plate, f.timeout);
        const std::optional<Json> row = co_await std::move(request);
        if (!f.closed) {
            if (!row) {
                say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.plate_not_found")));
            } else {
                const std::optional<QString> admitted = jsonText(*row, "datum_eerste_toelating");
                // The year is the first four characters of the date, so "20150312" gives "2015". A
                // shorter value is ignored.
                if (admitted && admitted->size() >= 4)
                    fill(f, &VehicleFormFields::year, VehicleFormFields::yearFilled, admitted->left(4));
                const std::optional<QString> merk = jsonText(*row, "merk");
                const std::optional<QString> name = jsonText(*row, "handelsbenaming");
                if (merk || name) {
                    const auto [make, model] =
                        service.canonicalMakeModel(merk.value_or(QString()), name.value_or(QString()));
                    if (!make.isEmpty()) {
                        fill(f, &VehicleFormFields::make, VehicleFormFields::makeFilled, make);
                        // A new make empties the model first, so a model of the previous make
                        // cannot remain beside it. The next step fills in the new model if the
                        // reply had one.
                        fill(f, &VehicleFormFields::model, VehicleFormFields::modelFilled, QString());
                    }
                    if (!model.isEmpty()) fill(f, &VehicleFormFields::model, VehicleFormFields::modelFilled, model);
                }
                if (const std::optional<QString> colour = jsonText(*row, "eerste_kleur"))
                    fill(f, &VehicleFormFields::color, VehicleFormFields::colorFilled, *colour);
                redraw(f);
                // Any row counts as found, whichever of its fields were usable.
                say(f, ToastType::success, QStringLiteral(QW_TR_KEY("vehicles.plate_found")));
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("[VehicleForm] Plate search error: ") + errorText(std::current_exception()));
        debugLog(QStringLiteral("[VehicleForm] Stack trace: lookupPlate"));
        if (!f.closed) say(f, ToastType::error, QStringLiteral(QW_TR_KEY("common.error")));
    }
    if (f.closed) co_return;
    f.plateLookupBusy = false;
    redraw(f);
}

// Only stages the compressed photo in the form; nothing is stored or sent here. Saving blocks a
// new pick at the start.
QCoro::Task<void> pickMainPhoto(std::shared_ptr<VehicleFormFields> form) {
    VehicleFormFields& f = *form;
    if (f.saving || f.closed) co_return;
    try {
        QCoro::Task<QList<PickedFile>> pick = FilePicker::instance().pickImages(false, std::nullopt);
        const QList<PickedFile> picked = co_await std::move(pick);
        // Nothing was picked, so it ends without a message.
        if (picked.isEmpty()) co_return;
        // The size is tested before compression, so an oversized file is never handed to the
        // compressor.
        if (picked.front().size > kMaxPickedPhotoBytes) {
            if (!f.closed) say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.image_too_large")));
            co_return;
        }
        // Compression is given f.screen, so a form that closed during the pick has to stop before
        // it.
        if (f.closed) co_return;
        QCoro::Task<PhotoCompression> compress =
            PhotoCompressor::compressWithProgress(f.screen, {picked.front().bytes}, 1200, 85);
        const PhotoCompression done = co_await std::move(compress);
        if (f.closed) co_return;
        // No image back from the compressor gets the same message as a file over the limit.
        if (done.images.isEmpty()) {
            say(f, ToastType::error, QStringLiteral(QW_TR_KEY("vehicles.image_too_large")));
            co_return;
        }
        f.newMainPhoto = done.images.front();
        redraw(f);
        say(f, ToastType::success, QStringLiteral(QW_TR_KEY("vehicles.images_added")));
    } catch (...) {
        // Taken once, because both the log line and the toast need the same error.
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("[VehicleForm] Pick main photo error: ") + errorText(error));
        // A refused photo names its problem; anything else is "common.error".
        const auto text = [&f](const QString& key) { return lookupText(f, key); };
        if (!f.closed && f.toast)
            f.toast(ToastType::error,
                    refusedFileMessage(error, text).value_or(text(QStringLiteral(QW_TR_KEY("common.error")))));
    }
}

}  // namespace qw
