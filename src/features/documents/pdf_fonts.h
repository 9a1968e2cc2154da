#pragma once
// The faces documents are printed in: the family of the document settings
// from the font files installed with the program, the Japanese faces for
// Japanese documents, and the fallback faces for Arabic, Japanese and emoji
// that any text may need. Each file is read once per process; nothing is
// fetched while rendering.
#include <QCoroTask>
#include <QFont>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// One face registered with the application's font database.
struct PdfFont {
    QString assetPath;  // the name it is asked for, e.g. "assets/fonts/NotoSans-Regular.ttf"
    QString family;     // the family the font database knows it by
    int fontId = -1;
};

struct PdfFontSet {
    PdfFont regular;
    PdfFont bold;
    std::optional<PdfFont> italic;  // none for Japanese, for "Noto Sans" and after a failure
    std::vector<PdfFont> fallbacks;

    // A font of the set: its family first, then the fallbacks in their order
    // for what it lacks. Italic only when the set has an italic face.
    QFont font(double pointSize, bool bold = false, bool italic = false) const;
};

class PdfFontService {
public:
    // Where the file of an asset path lies (empty: none); fileFor when unset.
    using FileLocator = std::function<QString(const QString& assetPath)>;

    static PdfFontService& instance();
    explicit PdfFontService(FileLocator locate = {}) : locate_(std::move(locate)) {}

    // The faces of a document: Japanese ("ja" exactly) the Noto Sans JP
    // faces; else the family (compared exactly) or Roboto, and Noto Sans when
    // the family's faces cannot be had. Throws when an asset font cannot be read.
    QCoro::Task<PdfFontSet> fontsFor(QString family, QString language);
    // Noto Sans with every fallback: the faces of reports, whatever the language of a name in them.
    QCoro::Task<PdfFontSet> universalSet() { return fontsFor(QStringLiteral("Noto Sans"), QString()); }
    // Noto Sans regular and bold, Noto Sans Arabic regular and bold, the
    // emoji face, Noto Sans JP regular and bold, in this order.
    QCoro::Task<std::vector<PdfFont>> fallbackFonts();
    // The face of an asset path (or of a family's face, "family:<name>:<style>"),
    // read on first use and kept. Throws when it cannot be read.
    QCoro::Task<PdfFont> assetFont(QString assetPath);

    // The installed file an asset path names: the copy beside the program's
    // assets first, else the Debian font package's file; empty when unknown.
    static QString fileFor(const QString& assetPath);
    // How many font files this process has read (each at most once).
    int filesRead() const { return filesRead_; }

private:
    FileLocator locate_;
    QHash<QString, PdfFont> fonts_;
    int filesRead_ = 0;
};

// The families a document may name and the faces that print them; the ones
// without a Debian package print in a packaged stand-in.
QString pdfFamilyStandIn(const QString& family);

}  // namespace qw
