/*
 * Builds the licence texts shown to the user from two fixed tables, one for assets and one for
 * linked libraries. registerAssetLicences stores a single named producer in the process-wide
 * registry and reads nothing itself. When entries() is called, that producer resolves the assets
 * folder, walks both tables in order and turns the readable, non-empty files into entries.
 */
#include "app/asset_licences.h"

#include "core/log.h"
#include "core/translations.h"

#include <QDir>
#include <QFile>

namespace qw {

LicenceRegistry& LicenceRegistry::instance() {
    static LicenceRegistry registry;
    return registry;
}

void LicenceRegistry::addProducerOnce(const QString& name, Producer producer) {
    // An empty function is turned away because calling it in entries() would throw
    // std::bad_function_call. Both lists grow together, so a name in names_ always has its
    // producer.
    if (!producer || names_.contains(name)) return;
    names_.append(name);
    producers_.append(std::move(producer));
}

QList<LicenceEntry> LicenceRegistry::entries() const {
    QList<LicenceEntry> out;
    for (const Producer& p : producers_) out += p();
    return out;
}

void LicenceRegistry::clear() {
    // Clearing the names as well lets the same name be registered again afterwards.
    producers_.clear();
    names_.clear();
}

const QList<LicenceSource>& assetLicenceSources() {
    static const QList<LicenceSource> sources = [] {
        QList<LicenceSource> list;
        list.append({QStringLiteral("Twemoji (flag emoji)"), QStringLiteral("licenses/twemoji.txt")});
        list.append({QStringLiteral("Noto Sans / Noto Sans Arabic"), QStringLiteral("licenses/noto_sans.txt")});
        const QStringList fonts = {"Outfit", "Manrope",   "JetBrains Mono", "Noto Sans JP", "Lato",  "Montserrat",
                                   "Nunito", "Open Sans", "Poppins",        "Raleway",      "Roboto"};
        for (const QString& font : fonts) {
            // The label keeps the spaces and the file name loses them: "JetBrains Mono" becomes
            // "JetBrains Mono (font)" with fonts/JetBrainsMono-LICENSE.txt.
            QString stem = font;
            stem.remove(QLatin1Char(' '));
            list.append(
                {font + QStringLiteral(" (font)"), QStringLiteral("fonts/") + stem + QStringLiteral("-LICENSE.txt")});
        }
        list.append(
            {QStringLiteral("Segment Anything 2.1 (base plus)"), QStringLiteral("licenses/sam2_1_base_plus.txt")});
        list.append({QStringLiteral("Segment Anything 2.1 (Core ML)"), QStringLiteral("licenses/sam2_1_coreml.txt")});
        list.append({QStringLiteral("MobileSAM (Android)"), QStringLiteral("licenses/mobile_sam.txt")});
        list.append(
            {QStringLiteral("MobileSAM ONNX conversion (Android)"), QStringLiteral("licenses/mobile_sam_onnx.txt")});
        list.append({QStringLiteral("ONNX Runtime"), QStringLiteral("licenses/onnxruntime.txt")});
        list.append({QStringLiteral("BiRefNet (Windows, Linux)"), QStringLiteral("licenses/birefnet.txt")});
        return list;
    }();
    return sources;
}

const QList<LicenceSource>& libraryLicenceSources() {
    static const QList<LicenceSource> sources{
        {QStringLiteral("libxlsxwriter"), QStringLiteral("licenses/libxlsxwriter.txt")},
        {QStringLiteral("minizip"), QStringLiteral("licenses/minizip.txt")},
        {QStringLiteral("rlottie"), QStringLiteral("licenses/rlottie.txt")}};
    return sources;
}

namespace {

QList<LicenceEntry> readLicences(const QList<LicenceSource>& sources, const QString& assetsDir) {
    QList<LicenceEntry> out;
    const QDir dir(assetsDir);
    for (const LicenceSource& source : sources) {
        QFile file(dir.filePath(source.relativePath));
        // A missing file is skipped silently, while one that exists but cannot be opened is logged
        // below.
        if (!file.exists()) continue;
        if (!file.open(QIODevice::ReadOnly)) {
            debugLog(QStringLiteral("[Licences] cannot read ") + file.fileName());
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll()).trimmed();
        // A file holding nothing but white space counts as having no text and gives no entry.
        if (text.isEmpty()) continue;
        out.append({{source.package}, text});
    }
    return out;
}

}  // namespace

void registerAssetLicences(const QString& assetsDirOverride) {
    // The folder is captured by value because the producer runs long after this call returns. The
    // fixed name is the key for duplicates, so a second call is ignored even with another folder.
    LicenceRegistry::instance().addProducerOnce(QStringLiteral("assets"), [assetsDirOverride] {
        const QString dir = assetsDirOverride.isEmpty() ? assetsDir() : assetsDirOverride;
        // The libraries linked into the program follow the assets' own entries.
        return readLicences(assetLicenceSources(), dir) + readLicences(libraryLicenceSources(), dir);
    });
}

}  // namespace qw
