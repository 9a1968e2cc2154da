// Picking photos and files for a record: the reading of a picked file, the
// messages of a failed pick and how they are shown, and the text style of codes.
#include "core/translations.h"
#include "platform/file_picker.h"
#include "ui/app_text_styles.h"
#include "ui/attachment_picking.h"
#include "ui/theme_service.h"
#include "ui/toast_card.h"
#include "ui_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace qw {
namespace {

std::exception_ptr pickFailure(const char* code, const char* message, std::optional<QString> details = std::nullopt) {
    return std::make_exception_ptr(PickError(QString::fromLatin1(code), QString::fromLatin1(message), details));
}

TEST(PickErrors, MessagesOfAFailedPick) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        const char* key;
        bool permission;
    };
    const Case cases[] = {
        {"a raw photo by its details", pickFailure("invalid_image", "cannot decode", QStringLiteral("raw-image (dng)")),
         "common.photo_format_unsupported", false},
        {"a raw photo by its message", pickFailure("invalid_image", "Unsupported DNG file"),
         "common.photo_format_unsupported", false},
        {"an unreadable photo", pickFailure("invalid_image", "cannot decode"), "common.error", false},
        {"camera refused", pickFailure("camera_access_denied", "no"), "common.camera_permission_photo", true},
        {"photos refused", pickFailure("photo_access_denied", "no"), "common.photo_permission_required", true},
        {"no camera", pickFailure("no_available_camera", "none"), "common.no_camera_available", false},
        {"another code", pickFailure("read_failed", "disk"), "common.error", false},
        {"not a pick error", std::make_exception_ptr(std::runtime_error("photo_access_denied")), "common.error", false},
        {"no error", std::exception_ptr(), "common.error", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickErrorMessage(c.error, [](const QString& key) { return key; }), c.key);
        EXPECT_EQ(isPermissionDeniedError(c.error), c.permission);
    }
}

class PickErrorToastTest : public test::UiFixture {};

TEST_F(PickErrorToastTest, ARefusedAccessShowsLongerWithTheSettingsAction) {
    int opened = 0;
    setSystemSettingsOpener([&opened] { ++opened; });
    showPickError(window.get(), pickFailure("photo_access_denied", "no"));
    ASSERT_NE(currentToastEntry(), nullptr);
    EXPECT_EQ(currentToastEntry()->durationMs(), 5000);
    EXPECT_TRUE(currentToastEntry()->hasActionButton());
    EXPECT_EQ(currentToastEntry()->message(), translate(QStringLiteral("common.photo_permission_required")));

    showPickError(window.get(), pickFailure("read_failed", "disk"), QStringLiteral("The file could not be read"));
    EXPECT_EQ(currentToastEntry()->message(), "The file could not be read");
    EXPECT_EQ(currentToastEntry()->durationMs(), 4000);
    EXPECT_FALSE(currentToastEntry()->hasActionButton());
    showPickError(window.get(), pickFailure("no_available_camera", "none"), QStringLiteral("fallback"));
    EXPECT_EQ(currentToastEntry()->message(), translate(QStringLiteral("common.no_camera_available")));

    // A desktop without a settings page: no action that would do nothing.
    setSystemSettingsOpener({});
    showPickError(window.get(), pickFailure("camera_access_denied", "no"));
    EXPECT_FALSE(currentToastEntry()->hasActionButton());
    EXPECT_EQ(opened, 0);
}

TEST(PickedFiles, ReadScaledOrRefused) {
    QTemporaryDir dir;
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.path() + QLatin1Char('/') + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const auto imageBytes = [](int width, const char* format) {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray out;
        QBuffer b(&out);
        b.open(QIODevice::WriteOnly);
        image.save(&b, format);
        return out;
    };
    const QString wide = write(QStringLiteral("wide.png"), imageBytes(3000, "PNG"));
    const PickedFile scaled = FilePicker::readPicked(wide, 1920);
    EXPECT_EQ(QImage::fromData(scaled.bytes).width(), 1920);
    EXPECT_EQ(scaled.name, "wide.png");
    EXPECT_EQ(scaled.size, QFile(wide).size());  // the size on disk, before scaling
    const QByteArray narrowBytes = imageBytes(800, "JPEG");
    EXPECT_EQ(FilePicker::readPicked(write(QStringLiteral("narrow.jpg"), narrowBytes), 1920).bytes, narrowBytes);
    EXPECT_EQ(FilePicker::readPicked(wide, std::nullopt).size, QFile(wide).size());

    const auto codeOf = [](const QString& path, std::optional<int> width) -> QString {
        try {
            FilePicker::readPicked(path, width);
        } catch (const PickError& e) {
            return e.code() + QLatin1Char('|') + e.details().value_or(QString());
        }
        return QStringLiteral("read");
    };
    EXPECT_EQ(codeOf(write(QStringLiteral("camera.dng"), "II*\0not really a raw file"), 1920),
              "invalid_image|raw-image (dng)");
    EXPECT_EQ(codeOf(write(QStringLiteral("notes.jpg"), "plain text"), 1920), "invalid_image|");
    EXPECT_EQ(codeOf(wide, -1), "invalid_argument|");
    EXPECT_EQ(codeOf(dir.path() + QStringLiteral("/missing.jpg"), 1920).section('|', 0, 0), "read_failed");
    // What the pick error turns into for the user.
    try {
        FilePicker::readPicked(dir.path() + QStringLiteral("/camera.dng"), 1920);
    } catch (...) {
        EXPECT_EQ(pickErrorMessage(std::current_exception(), [](const QString& k) { return k; }),
                  "common.photo_format_unsupported");
    }
}

TEST(CodeTextStyle, FixedWidthInThePrimaryTextColour) {
    ThemeService::resetInstance();
    for (const ThemeMode mode : {ThemeMode::dark, ThemeMode::light}) {
        ThemeService::instance().setMode(mode);
        const TextStyle s = monospaceTextStyle();
        EXPECT_DOUBLE_EQ(s.size, 15.4);
        EXPECT_EQ(s.weight, 400);
        EXPECT_DOUBLE_EQ(s.letterSpacing, 0.5);
        EXPECT_DOUBLE_EQ(s.lineHeight, 1.5);
        EXPECT_EQ(s.color, mode == ThemeMode::dark ? QColor(0xE2E8F0) : QColor(0x334155));
        EXPECT_EQ(s.font().families().value(0), "JetBrains Mono");
        EXPECT_EQ(s.font().styleHint(), QFont::Monospace);
    }
    ThemeService::resetInstance();
}

}  // namespace
}  // namespace qw
