#pragma once
// The actions of the vehicle form that fill it from outside: the VIN and plate
// search buttons and the main-photo pick, over the fields they read and fill,
// their busy flags and where their messages go. The form owns one of these
// and binds its fields to it; a closed form marks it closed, and an answer
// that comes back later then changes nothing.
#include "features/vehicles/vehicle_service.h"
#include "ui/toast.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

namespace qw {

struct VehicleFormFields {
    QString vin;
    QString plate;
    QString make;
    QString model;
    QString year;
    QString color;
    // The fields above an action has filled since the form last took them; the
    // form copies only these, so what is typed while a request runs stays.
    enum Filled : unsigned { makeFilled = 1, modelFilled = 2, yearFilled = 4, colorFilled = 8 };
    unsigned filled = 0;
    bool vinDecodeBusy = false;
    bool plateLookupBusy = false;
    // A save is running: the photo pick waits for it.
    bool saving = false;
    // The main photo picked (compressed) and not yet stored.
    std::optional<QByteArray> newMainPhoto;
    // The form, over which the photo compression shows its progress.
    QPointer<QWidget> screen;
    // The form has closed: no field, flag or message changes any more.
    bool closed = false;

    // The message of an outcome (already translated).
    std::function<void(ToastType kind, const QString& text)> toast;
    // After any change of the fields or flags: the form redraws.
    std::function<void()> changed;
    // Before a request goes out the keyboard focus leaves the fields.
    std::function<void()> clearFocus;
    // The connectivity monitor's answer; online when unset.
    std::function<bool()> isOnline;
    // The translation lookup with positional arguments; qw::translateArgs when unset.
    std::function<QString(const QString& key, const QStringList& args)> translate;
    VehicleService* service = nullptr;  // VehicleService::instance() when unset
    std::chrono::milliseconds timeout = kRegistryTimeout;
};

// The VIN field's search: the maker and year read from the VIN at once, then
// (online) make, model and year from the registry, which win.
QCoro::Task<void> decodeVin(std::shared_ptr<VehicleFormFields> form);
// The plate field's search in the Dutch register (six letters and digits).
QCoro::Task<void> lookupPlate(std::shared_ptr<VehicleFormFields> form);

// Photos are taken up to this size each (60 MiB), then compressed.
inline constexpr qint64 kMaxPickedPhotoBytes = 62914560;
// One image from the picker becomes the new main photo, at most 1200 px at
// JPEG quality 85; a larger file is refused before any compression.
QCoro::Task<void> pickMainPhoto(std::shared_ptr<VehicleFormFields> form);

}  // namespace qw
