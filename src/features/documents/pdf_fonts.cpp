/*
 * Finds, reads and registers the font faces a PDF is printed with, and combines them into a set
 * for one family and language. A request names a face by a key, which is resolved to a file, read
 * on a worker thread, registered with Qt's font database and then kept in the service's map, so
 * later requests need no file. fontsFor builds a set on top of that: a regular and a bold face, an
 * italic one where there is one, and the fallback faces for other scripts. PdfFontSet::font
 * finally turns such a set into a QFont, which works only while those faces stay registered.
 */
#include "features/documents/pdf_fonts.h"

#include "core/translations.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QtConcurrent>
#include <stdexcept>

namespace qw {

namespace {

const QString kFonts = QStringLiteral("/usr/share/fonts/");

// Where each face lives when the program has no copy of its own: the Debian
// font packages of tools/deps.txt.
const QHash<QString, QString>& packagedFiles() {
    static const QHash<QString, QString> files = {
        {"assets/fonts/NotoSans-Regular.ttf", kFonts + "truetype/noto/NotoSans-Regular.ttf"},
        {"assets/fonts/NotoSans-Bold.ttf", kFonts + "truetype/noto/NotoSans-Bold.ttf"},
        {"assets/fonts/NotoSansArabic-Regular.ttf", kFonts + "truetype/noto/NotoSansArabic-Regular.ttf"},
        {"assets/fonts/NotoSansArabic-Bold.ttf", kFonts + "truetype/noto/NotoSansArabic-Bold.ttf"},
        // Colour emoji fonts carry bitmaps a PDF cannot hold as text; Symbola draws emoji as outlines.
        {"assets/fonts/TwemojiMozilla.ttf", kFonts + "truetype/ancient-scripts/Symbola_hint.ttf"},
        {"assets/fonts/NotoSansJP-Regular.ttf", kFonts + "opentype/noto/NotoSansCJK-Regular.ttc"},
        {"assets/fonts/NotoSansJP-Bold.ttf", kFonts + "opentype/noto/NotoSansCJK-Bold.ttc"},
        {"family:Open Sans:regular", kFonts + "truetype/open-sans/OpenSans-Regular.ttf"},
        {"family:Open Sans:bold", kFonts + "truetype/open-sans/OpenSans-Bold.ttf"},
        {"family:Open Sans:italic", kFonts + "truetype/open-sans/OpenSans-Italic.ttf"},
        {"family:Lato:regular", kFonts + "truetype/lato/Lato-Regular.ttf"},
        {"family:Lato:bold", kFonts + "truetype/lato/Lato-Bold.ttf"},
        {"family:Lato:italic", kFonts + "truetype/lato/Lato-Italic.ttf"},
        {"family:Roboto:regular", kFonts + "truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"},
        {"family:Roboto:bold", kFonts + "truetype/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf"},
        {"family:Roboto:italic", kFonts + "truetype/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf"},
    };
    return files;
}

// The order matters: fallbackFonts keeps it, and font() lists the families in the same order, so
// an earlier face is preferred for a character that several of them have.
const QStringList& fallbackAssets() {
    static const QStringList assets = {
        "assets/fonts/NotoSans-Regular.ttf",       "assets/fonts/NotoSans-Bold.ttf",
        "assets/fonts/NotoSansArabic-Regular.ttf", "assets/fonts/NotoSansArabic-Bold.ttf",
        "assets/fonts/TwemojiMozilla.ttf",         "assets/fonts/NotoSansJP-Regular.ttf",
        "assets/fonts/NotoSansJP-Bold.ttf",
    };
    return assets;
}

QString faceKey(const QString& family, const char* style) {
    return QStringLiteral("family:") + family + QLatin1Char(':') + QLatin1String(style);
}

// A collection file holds several families; the Japanese faces are the JP ones.
QString familyOf(const QString& assetPath, const QStringList& families) {
    if (assetPath.contains(QLatin1String("NotoSansJP")))
        for (const QString& f : families)
            if (f.endsWith(QLatin1String(" JP"))) return f;
    return families.value(0);
}

}  // namespace

// Whatever it returns needs regular, bold and italic entries in packagedFiles(); without them
// fontsFor gives up the family and uses Noto Sans. Names it does not know become Roboto.
QString pdfFamilyStandIn(const QString& family) {
    // No Debian package has these; each prints in a packaged face of like build.
    if (family == u"Montserrat" || family == u"Raleway") return QStringLiteral("Lato");
    if (family == u"Poppins" || family == u"Nunito") return QStringLiteral("Open Sans");
    if (family == u"Open Sans" || family == u"Lato") return family;
    return QStringLiteral("Roboto");
}

QFont PdfFontSet::font(double pointSize, bool boldFace, bool italicFace) const {
    QStringList families;
    // Italic wins over bold when both are asked for and an italic face exists; the weight set
    // below still asks for bold. Without an italic face the text stays upright, in bold or
    // regular.
    const PdfFont& face = italicFace && italic ? *italic : boldFace ? bold : regular;
    families << face.family;
    for (const PdfFont& f : fallbacks)
        if (!families.contains(f.family)) families << f.family;
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(pointSize);
    f.setWeight(boldFace ? QFont::Bold : QFont::Normal);
    f.setItalic(italicFace && italic.has_value());
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

// Created on first use and shared from then on, so faces loaded for one document serve the next.
PdfFontService& PdfFontService::instance() {
    static PdfFontService service;
    return service;
}

QString PdfFontService::fileFor(const QString& assetPath) {
    if (assetPath.startsWith(QLatin1String("assets/"))) {
        // Drops the 7 characters of "assets/", so "assets/fonts/X.ttf" is looked up as
        // "fonts/X.ttf" in the assets directory. The program's own copy comes before the packaged
        // one, whose existence is not checked here; a missing file shows up when it is read.
        const QString own = QDir(assetsDir()).filePath(assetPath.mid(7));
        if (QFileInfo(own).isFile()) return own;
    }
    return packagedFiles().value(assetPath);
}

// Takes the key by value because a coroutine may outlive the caller's string while it waits.
// Failures are thrown and not remembered, so a later request tries again.
QCoro::Task<PdfFont> PdfFontService::assetFont(QString assetPath) {
    if (auto it = fonts_.constFind(assetPath); it != fonts_.constEnd()) co_return *it;
    const QString file = locate_ ? locate_(assetPath) : fileFor(assetPath);
    if (file.isEmpty()) throw std::runtime_error("no font file for " + assetPath.toStdString());
    // The worker only reads bytes, from its own copy of the path. The map, the counter and the
    // font database are left to the code outside the lambda. An unreadable file comes back as an
    // empty array, which is treated as an error below.
    QFuture<QByteArray> reading = QtConcurrent::run([file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    });
    const QByteArray bytes = co_await std::move(reading);
    ++filesRead_;
    if (bytes.isEmpty()) throw std::runtime_error("cannot read the font " + file.toStdString());
    const int id = QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) throw std::runtime_error("not a font: " + file.toStdString());
    PdfFont font{assetPath, familyOf(assetPath, QFontDatabase::applicationFontFamilies(id)), id};
    if (font.family.isEmpty()) throw std::runtime_error("a font without a family: " + file.toStdString());
    // Two overlapping first requests both read; the first kept face serves both.
    if (auto it = fonts_.constFind(assetPath); it != fonts_.constEnd()) {
        QFontDatabase::removeApplicationFont(id);
        co_return *it;
    }
    fonts_.insert(assetPath, font);
    co_return font;
}

QCoro::Task<std::vector<PdfFont>> PdfFontService::fallbackFonts() {
    std::vector<QCoro::Task<PdfFont>> loads;
    // A task starts running as soon as it is created, so the reads overlap. Awaiting them in list
    // order keeps the result in the order of fallbackAssets().
    for (const QString& asset : fallbackAssets()) loads.push_back(assetFont(asset));
    // Every load ends before a failure is passed on: one left running would write into this
    // service after the caller has moved on (and, for a service of its own, destroyed it).
    std::vector<PdfFont> out;
    std::exception_ptr failed;
    for (QCoro::Task<PdfFont>& load : loads) {
        try {
            out.push_back(co_await std::move(load));
        } catch (...) {
            // Only the first failure is kept; the loop still waits for the remaining loads before
            // it is thrown.
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
    co_return out;
}

// Japanese text takes its own faces whatever family is asked for, and gets no italic. A failure
// there, or in Noto Sans or the fallbacks, reaches the caller; only a failing family is replaced.
QCoro::Task<PdfFontSet> PdfFontService::fontsFor(QString family, QString language) {
    PdfFontSet set;
    if (language == u"ja") {
        QCoro::Task<PdfFont> regular = assetFont(QStringLiteral("assets/fonts/NotoSansJP-Regular.ttf"));
        set.regular = co_await std::move(regular);
        QCoro::Task<PdfFont> bold = assetFont(QStringLiteral("assets/fonts/NotoSansJP-Bold.ttf"));
        set.bold = co_await std::move(bold);
    } else {
        bool loaded = false;
        if (family != u"Noto Sans") {
            // The three faces count as a unit: if the bold or the italic one fails, the family is
            // given up even though its regular face has loaded.
            try {
                const QString face = pdfFamilyStandIn(family);
                QCoro::Task<PdfFont> regular = assetFont(faceKey(face, "regular"));
                set.regular = co_await std::move(regular);
                QCoro::Task<PdfFont> bold = assetFont(faceKey(face, "bold"));
                set.bold = co_await std::move(bold);
                QCoro::Task<PdfFont> italic = assetFont(faceKey(face, "italic"));
                set.italic = co_await std::move(italic);
                loaded = true;
            } catch (const std::exception&) {
                // The document prints in Noto Sans.
            }
        }
        // Regular and bold are both loaded anew, overwriting what a half-loaded family left in the
        // set, so that one document does not mix two families.
        if (!loaded) {
            set.italic.reset();
            QCoro::Task<PdfFont> regular = assetFont(QStringLiteral("assets/fonts/NotoSans-Regular.ttf"));
            set.regular = co_await std::move(regular);
            QCoro::Task<PdfFont> bold = assetFont(QStringLiteral("assets/fonts/NotoSans-Bold.ttf"));
            set.bold = co_await std::move(bold);
        }
    }
    QCoro::Task<std::vector<PdfFont>> fallbacks = fallbackFonts();
    set.fallbacks = co_await std::move(fallbacks);
    co_return set;
}

}  // namespace qw
