#pragma once
// Licence texts of the fonts and models we ship, for the licences page. Each
// entry's text is a data file among the assets; an entry whose file is not
// delivered with this build is left out, so the page never claims a licence
// for something we do not ship.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qw {

struct LicenceEntry {
    QStringList packages;  // one name per entry here
    QString text;
    bool operator==(const LicenceEntry&) const = default;
};

// Process-wide registry the licences page reads. Producers run on each read,
// so nothing is loaded before the page asks.
class LicenceRegistry {
public:
    using Producer = std::function<QList<LicenceEntry>()>;
    static LicenceRegistry& instance();

    // Adds it unless a producer of that name is there already.
    void addProducerOnce(const QString& name, Producer producer);
    QList<LicenceEntry> entries() const;
    void clear();  // tests

private:
    QList<Producer> producers_;
    QStringList names_;
};

// Where each entry's text lives below the assets folder, in the order the
// licences page lists them: the flag emoji, the Noto pair, the eleven fonts
// ("<Name> (font)", text in fonts/<NameWithoutSpaces>-LICENSE.txt), then the
// segmentation and cut-out models and their runtime (licenses/<file>).
struct LicenceSource {
    QString package;
    QString relativePath;
};
const QList<LicenceSource>& assetLicenceSources();
// The notices of libraries linked into the program; listed after the assets' entries.
const QList<LicenceSource>& libraryLicenceSources();

// Registers one producer over the app's assets folder (or the given one): the asset
// entries whose text files exist, in the order above, then the linked libraries'. A second
// call changes nothing. Returns at once:
// the files are read when the page asks.
void registerAssetLicences(const QString& assetsDirOverride = {});

}  // namespace qw
