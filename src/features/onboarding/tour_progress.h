#pragma once
// What the user has seen of one guided tour, and the fixed order in which the tour flow
// visits the modules.
#include "core/enums.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qw {

struct TourProgress {
    bool optedIn = false;
    bool completed = false;
    std::optional<QString> lastStep;  // the step the user is about to see next
    bool skipped = false;

    // Anything that is not an object reads as the defaults; a field of another type reads false.
    static TourProgress fromJson(const Json& value);
    // All four keys, always.
    Json toJson() const;
    bool finished() const { return completed || skipped; }
    bool operator==(const TourProgress&) const = default;
};

struct TourModule {
    QString id;
    QString route;
    QString labelKey;
};

// The modules in menu order: the order the tour flow visits them in.
const QList<TourModule>& tourModules();
// The tours of the add and form screens the flow opens after a module's tour.
const QStringList& addScreenTourIds();

}  // namespace qw
