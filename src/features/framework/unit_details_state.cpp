/*
 * Keeps the state of a unit's detail sheet: it listens to the property and to a job list, lets a
 * guard choose the record to show, and signals changed on each delivery. sheetRoute builds the
 * kind of route that guard takes, as callbacks that test, uncover or close a sheet.
 */
#include "features/framework/unit_details_state.h"

#include "core/log.h"
#include "core/startup_pieces.h"
#include "ui/bottom_sheet.h"
#include "ui/inputs/app_dropdown.h"
#include "ui/overlay_host.h"

#include <QPointer>

namespace qw {

GuardedRoute sheetRoute(BottomSheet* sheet) {
    // The callbacks may outlive the sheet; this pointer turns null when it is destroyed, and each
    // of them tests it first.
    QPointer<BottomSheet> s(sheet);
    GuardedRoute route;
    route.present = [s] { return s && !s->isClosing(); };
    route.isTop = [s] { return s && !s->isClosing() && topSheet(s->window()) == s; };
    route.clearAbove = [s] {
        if (!s || s->isClosing()) return false;
        OverlayHost* host = OverlayHost::of(s);
        if (!host) return false;
        // Entries after the sheet lie above it.
        const QList<OverlayEntry*> entries = host->entries();
        // If the sheet is not in the list, indexOf gives -1, i starts at 0 and nothing is closed;
        // with the sheet at index 1, closing starts at entry 2.
        for (qsizetype i = entries.indexOf(s.data()) + 1; i > 0 && i < entries.size(); ++i) {
            if (auto* above = qobject_cast<BottomSheet*>(entries[i])) {
                if (!above->isClosing()) above->closeWithoutValue();
            } else if (auto* menu = qobject_cast<DropdownPopover*>(entries[i])) {
                menu->close(std::nullopt);
            }
        }
        return true;
    };
    route.pop = [s] {
        if (s) s->closeWithoutValue();
    };
    return route;
}

// Being a child of the sheet, this object is deleted with it.
UnitDetailsState::UnitDetailsState(QWidget* sheet, QString propertyId, QString unitName, GuardedRoute route)
    : QObject(sheet),
      unitName_(std::move(unitName)),
      guard_(
          new DetailRecordGuard(sheet, recordKey(QStringLiteral("properties"), propertyId), std::move(route), false)) {}

void UnitDetailsState::start(ListStream<Property> property, ListStream<Job> jobs) {
    propertyStream_ = std::move(property);
    jobsStream_ = std::move(jobs);
    QPointer<UnitDetailsState> self(this);
    propertyStream_.listen([self](const std::vector<Property>& rows) {
        if (!self) return;
        std::optional<Property> next;
        if (!rows.empty()) next = rows.front();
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
            // A failed read counts as loaded, or loading_ would stay true; jobs_ keeps its earlier
            // value.
            self->jobsLoaded_ = true;
            self->checkLoading();
        });
}

void UnitDetailsState::checkLoading() {
    if (propertyLoaded_ && jobsLoaded_) loading_ = false;
    // Emitted on later deliveries too, as it also tells of new rows.
    emit changed();
}

}  // namespace qw
