#pragma once
// The non-record rows of the search overlay: commands (add forms, list screens and other
// screens) and settings anchors (a section or field of the document settings, of the
// point-of-sale settings sheet or of the settings screen), the label rule they are matched
// by, and the route-to-module map that hides what belongs to a switched-off module.
#include "features/records/spark_target.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

struct SparkCommandDeps {
    // qw::translate when unset.
    std::function<QString(const QString&)> translate;
    // AppModules when unset.
    std::function<bool(const QString&)> moduleEnabled;
    // The document settings' "pos_invoice_only"; the signed-in user's when unset.
    std::function<bool()> posInvoiceOnly;
};

// One row of the document and settings anchor table.
struct SparkAnchor {
    QString target;
    QString sectionKey;
    QString labelKey;
};

class SparkCommands {
public:
    static constexpr int kCommandCount = 32;

    explicit SparkCommands(SparkCommandDeps deps = {});

    // The optional module a route or target belongs to ("/pos/history" gives "pos"), or none.
    static std::optional<QString> routeModule(const QString& route);
    bool isRouteEnabled(const QString& route) const;
    // The folded label holds the folded word, or the compact label the compact word.
    static bool labelMatches(const QString& label, const QString& word);

    std::vector<SparkTarget> commands(const QString& query) const;
    std::vector<SparkTarget> posAnchors(const QString& query) const;
    std::vector<SparkTarget> settingsAnchors(const QString& query) const;

    // The document and settings anchor table, in order.
    static const std::vector<SparkAnchor>& anchorTable();
    // Makes the row of an anchor whose label is `label`.
    SparkTarget anchorRow(const QString& target, const QString& sectionKey, const QString& labelKey) const;
    QString tr(const QString& key) const;
    bool moduleOn(const QString& module) const;

private:
    SparkCommandDeps deps_;
};

class SparkFieldRegistry;

// The settings fields of the registry whose label holds every word of the query, as rows; a
// field whose place is off is left out (placeEnabled: SparkCommands::isRouteEnabled when unset).
std::vector<SparkTarget> searchSettingsFields(SparkFieldRegistry& registry, const QString& query,
                                              const std::function<bool(const QString& place)>& placeEnabled = {});

}  // namespace qw
