/*
 * Turns errors from the file, photo and camera pickers into translated messages and toasts. An
 * exception is first narrowed to a PickError, its code then selects a translation key, and the
 * error's arguments fill the placeholders. showPickError builds on this and offers a button to the
 * system settings when access was denied. That button needs an opener registered beforehand
 * through setSystemSettingsOpener.
 */
#include "ui/attachment_picking.h"

#include "core/tr_key.h"
#include "core/translations.h"
#include "ui/toast.h"

namespace qw {

namespace {

std::function<void()>& settingsOpener() {
    static std::function<void()> opener;
    return opener;
}

// The pickers' own error, or none for anything else.
std::optional<PickError> pickErrorOf(const std::exception_ptr& error) {
    // std::rethrow_exception must not be given a null pointer, so an empty error ends here.
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PickError& e) {
        return e;
    } catch (...) {}
    return std::nullopt;
}

QString pickText(const std::function<QString(const QString&)>& translate, const QString& key,
                 const QMap<QString, QString>& args = {}) {
    // The parameter hides the function of the same name, hence the qualified call.
    if (!translate) return qw::translate(key, args);
    QString text = translate(key);
    // A translator passed in takes only the key, so placeholders are filled here: with name set to
    // "a.pdf", "{name}" in the text becomes "a.pdf".
    for (auto it = args.cbegin(); it != args.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());
    return text;
}

// The message of a picked file that was refused, naming the file and its problem; none for other errors.
std::optional<QString> refusalKey(const PickError& e) {
    if (e.code() == QLatin1String("file_too_large")) return QStringLiteral(QW_TR_KEY("common.file_too_large"));
    if (e.code() == QLatin1String("image_too_many_pixels"))
        return QStringLiteral(QW_TR_KEY("common.image_too_many_pixels"));
    if (e.code() == QLatin1String("not_pdf")) return QStringLiteral(QW_TR_KEY("common.not_a_pdf"));
    // A file the picker read and could not decode; other decoders' failures carry no name.
    if (e.code() == QLatin1String("invalid_image") && e.args().contains(QStringLiteral("name")))
        return QStringLiteral(QW_TR_KEY("common.image_unreadable"));
    return std::nullopt;
}

}  // namespace

// A failure in the picker is thrown again at the co_await and reaches the caller, who can pass it
// to showPickError.
QCoro::Task<QList<PickedFile>> pickGalleryImages() {
    QCoro::Task<QList<PickedFile>> picked = FilePicker::instance().pickImages(true, 1920);
    co_return co_await std::move(picked);
}

QString pickErrorMessage(const std::exception_ptr& error, const std::function<QString(const QString&)>& translate) {
    const std::optional<PickError> e = pickErrorOf(error);
    if (!e) return pickText(translate, QStringLiteral(QW_TR_KEY("common.error")));
    // Joined with a space so the end of the message and the start of the details cannot form a
    // word together, and lowered so the search ignores case.
    const QString words = (e->message() + QLatin1Char(' ') + e->details().value_or(QString())).toLower();
    const bool raw = words.contains(QLatin1String("raw-image")) || words.contains(QLatin1String("dng"));
    // Has to come before the refusal check: an invalid_image error that names its file would
    // otherwise get the plain "unreadable" message.
    if (e->code() == QLatin1String("invalid_image") && raw)
        return pickText(translate, QStringLiteral(QW_TR_KEY("common.photo_format_unsupported")));
    if (const std::optional<QString> refused = refusedFileMessage(error, translate)) return *refused;
    if (e->code() == QLatin1String("camera_access_denied"))
        return pickText(translate, QStringLiteral(QW_TR_KEY("common.camera_permission_photo")));
    if (e->code() == QLatin1String("photo_access_denied"))
        return pickText(translate, QStringLiteral(QW_TR_KEY("common.photo_permission_required")));
    if (e->code() == QLatin1String("no_available_camera"))
        return pickText(translate, QStringLiteral(QW_TR_KEY("common.no_camera_available")));
    return pickText(translate, QStringLiteral(QW_TR_KEY("common.error")));
}

// None means the error is not about a refused file, for example a denied permission or a foreign
// exception, and the caller has to word it.
std::optional<QString> refusedFileMessage(const std::exception_ptr& error,
                                          const std::function<QString(const QString&)>& translate) {
    const std::optional<PickError> e = pickErrorOf(error);
    if (!e) return std::nullopt;
    const std::optional<QString> key = refusalKey(*e);
    if (!key) return std::nullopt;
    return pickText(translate, *key, e->args());
}

bool isPermissionDeniedError(const std::exception_ptr& error) {
    const std::optional<PickError> e = pickErrorOf(error);
    return e &&
           (e->code() == QLatin1String("camera_access_denied") || e->code() == QLatin1String("photo_access_denied"));
}

void showPickError(QWidget* context, const std::exception_ptr& error, const std::optional<QString>& fallback) {
    const QString message = pickErrorMessage(error);
    if (isPermissionDeniedError(error)) {
        ToastOptions options;
        options.durationMs = 5000;
        // The button appears only if there is something to open; otherwise the toast shows the
        // message alone. The fallback text is not used for denied access.
        if (settingsOpener()) {
            options.actionLabel = translate(QStringLiteral("common.open_settings"));
            options.onAction = settingsOpener();
        }
        showToast(context, message, ToastType::error, options);
        return;
    }
    // Recognises the catch-all by its translated text, which works because pickErrorMessage was
    // called above without a translator of its own. The fallback replaces only that text, so a
    // specific message wins over it.
    const bool generic = message == translate(QStringLiteral("common.error"));
    showErrorToast(context, generic && fallback ? *fallback : message);
}

// Replaces the earlier opener; an empty function takes the settings button away from later toasts.
void setSystemSettingsOpener(std::function<void()> opener) { settingsOpener() = std::move(opener); }

}  // namespace qw
