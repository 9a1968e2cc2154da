// The photos and files of vehicles in the "vehicle-files" bucket: uploads
// (queued as local copies while offline), removal of objects the user owns,
// and the re-parenting of uploads queued before the vehicle had an id.
#include "backend/supabase_call.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/stored_file_name.h"
#include "features/vehicles/vehicle_repo.h"
#include "sync/backend_calls.h"
#include "sync/file_upload_service.h"

#include <QUrl>
#include <stdexcept>

namespace qw {

namespace {
// Both upload methods and the delete pass this one name, so an object is looked for in the bucket
// it was put in.
const QString kVehicleBucket = QStringLiteral("vehicle-files");
}  // namespace

// Fails in two ways that a caller must tell apart: without a signed-in user it throws, since that
// check stands before the try, while a failed upload is logged and comes back as nullopt.
QCoro::Task<std::optional<QString>> VehicleRepo::uploadVehicleImage(QString fileName, QByteArray bytes,
                                                                    std::optional<QString> vehicleId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    try {
        // The object path starts with the user's id: user u1 and front.jpg give u1/front.jpg. A
        // vehicle without an id yet is passed as an empty parent id.
        QCoro::Task<QString> stored = FileUploadService::instance().upload(
            kVehicleBucket, bytes, QStringLiteral("image/jpeg"), QStringLiteral("image_url"),
            vehicleId.value_or(QString()), QStringLiteral("vehicles"), *user + QLatin1Char('/') + fileName);
        // The await has to stay inside the try, because a failure during the upload is rethrown
        // here and would otherwise reach the caller.
        const QString url = co_await std::move(stored);
        co_return url;
    } catch (...) {
        debugLog(QStringLiteral("[VehicleRepo] Vehicle image upload error: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

// Builds the same path as uploadVehicleImage but has no try, so upload failures reach the caller
// as exceptions. The caller also picks the content type and the column.
QCoro::Task<QString> VehicleRepo::uploadFile(QString fileName, QByteArray bytes, QString contentType, QString column,
                                             std::optional<QString> vehicleId) const {
    const std::optional<QString> user = currentUserId();
    if (!user) throw std::runtime_error("Not authenticated");
    QCoro::Task<QString> stored =
        FileUploadService::instance().upload(kVehicleBucket, bytes, contentType, column, vehicleId.value_or(QString()),
                                             QStringLiteral("vehicles"), *user + QLatin1Char('/') + fileName);
    const QString url = co_await std::move(stored);
    co_return url;
}

// The two texts are log prefixes, the first for a refused url and the second for a failed delete.
QCoro::Task<void> VehicleRepo::deleteStorageFile(QString url) const {
    QCoro::Task<void> removed =
        removeOwnedStorageObject(kVehicleBucket, std::move(url),
                                 QStringLiteral("[VehicleRepo] storage delete refused, not an object of this user: "),
                                 QStringLiteral("[VehicleRepo] VehicleRepo storage delete error: "));
    co_await std::move(removed);
}

QCoro::Task<void> VehicleRepo::fixUploadQueueParentId(QString localPath, QString vehicleId) const {
    QCoro::Task<void> link = linkQueuedUpload(std::move(localPath), std::move(vehicleId),
                                              QStringLiteral("[VehicleRepo] fixUploadQueueParentId error: "));
    co_await std::move(link);
}

}  // namespace qw
