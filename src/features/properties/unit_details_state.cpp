/*
 * Feeds the unit page from two live streams, the property and its jobs, and reports every delivery
 * through one signal. Each property result passes through the deletion guard, which decides what
 * stays on show.
 */
#include "features/properties/unit_details_state.h"

#include "core/log.h"
#include "core/startup_pieces.h"

#include <QPointer>

namespace qw {

// The guard watches the property's record, as a unit has none of its own here. Being a child of
// the screen, this object is destroyed with it.
UnitDetailsState::UnitDetailsState(QWidget* screen, QString propertyId, QString unitName, GuardedRoute route)
    : QObject(screen),
      unitName_(std::move(unitName)),
      guard_(new DetailRecordGuard(screen, recordKey(QStringLiteral("properties"), propertyId), std::move(route),
                                   false)) {}

void UnitDetailsState::start(ListStream<Property> property, ListStream<Job> jobs) {
    // Kept as members so that the streams last beyond this call.
    propertyStream_ = std::move(property);
    jobsStream_ = std::move(jobs);
    QPointer<UnitDetailsState> self(this);
    propertyStream_.listen([self](const std::vector<Property>& rows) {
        if (!self) return;
        std::optional<Property> next;
        if (!rows.empty()) next = rows.front();
        // No rows means the property is gone, which the guard is told as nullopt. It hears this
        // before it is asked which record to show.
        self->guard_->onWatchedRecord(next ? std::optional<QString>(self->unitName_) : std::nullopt);
        self->property_ = self->guard_->chooseShownRecord(next, self->property_);
        self->propertyLoaded_ = true;
        self->checkLoading();
    });
    jobsStream_.listen(
        [self](const std::vector<Job>& list) {
            if (!self) return;
            self->jobs_ = list;
            self->jobsLoaded_ = true;
            self->checkLoading();
        },
        [self](std::exception_ptr error) {
            debugLog(QStringLiteral("[UnitDetail] işler okunamadı: ") + exceptionText(error));
            if (!self) return;
            // A failed read also counts as arrived, otherwise the page would wait on the spinner.
            // The jobs received earlier, if any, stay.
            self->jobsLoaded_ = true;
            self->checkLoading();
        });
}

void UnitDetailsState::checkLoading() {
    // Never set back to true, so later updates do not bring the spinner back.
    if (propertyLoaded_ && jobsLoaded_) loading_ = false;
    emit changed();
}

}  // namespace qw
