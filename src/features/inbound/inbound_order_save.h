#pragma once
// The save of the inbound order form, apart from its widgets: the checks, the
// receipt and reversal confirmations, photo uploads, the field map, the three
// ways an edit goes (reverse, receive, plain), a new order (received before
// its "created" entry), the history entry naming what changed, the toast and
// the close after a short pause.
#include "core/json.h"
#include "core/timestamps.h"
#include "features/inbound/inbound_repo.h"
#include "features/records/inbound_order.h"

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

// What the form holds when the user presses save.
struct InboundOrderFormValues {
    QString orderNumber;
    QString supplier;
    QString trackingNumber;
    QString notes;
    QString carrier;
    bool customCarrierMode = false;
    QString customCarrier;
    QString selectedStatus = QStringLiteral("pending");
    QString loadedStatus = QStringLiteral("pending");
    bool receivedToInventory = false;
    std::optional<Instant> expectedDate;
    std::vector<InboundItemDraft> lines;
    bool editing = false;
    std::optional<QString> orderId;
    // The order's map as the form loaded it.
    std::optional<Json> baseCopy;
};

// The columns the save writes, in order.
Json inboundFieldMap(const InboundOrderFormValues& values);

// The entry an edit writes: type, note and the status change.
struct InboundEditEntry {
    QString type;
    QString note;
    std::optional<QString> oldStatus;
    std::optional<QString> newStatus;
};
// `before` is the stored order's map (none: a plain "updated"). The expected
// date counts by calendar day and shows in the user's short date; the total
// cost shows as money (`money`).
InboundEditEntry inboundEditEntry(const std::optional<Json>& before, const Json& fieldMap,
                                  const std::function<QString(double)>& money, const QString& datePattern);

class InboundOrderFormState {
public:
    struct Hooks {
        // The form's own field checks; false stops the save.
        std::function<bool()> validate;
        // A confirmation sheet (title, message, confirm button); true when confirmed.
        std::function<QCoro::Task<bool>(QString, QString, QString)> askConfirmation;
        std::function<void(QString)> errorToast;
        std::function<void(QString)> successToast;
        std::function<bool()> isOpen;
        std::function<void()> close;
        // Waits the pause before the form closes (a driven timer in tests).
        std::function<QCoro::Task<void>(std::chrono::milliseconds)> wait;
        std::function<QString(double)> money;
        QString datePattern = QStringLiteral("dd/MM/yyyy");
    };

    InboundOrderFormState(InboundRepo repo, Hooks hooks) : repo_(std::move(repo)), hooks_(std::move(hooks)) {}

    InboundOrderFormValues values;
    bool busy = false;
    bool orderNumberInvalid = false;

    // The save button: nothing while a save runs.
    QCoro::Task<void> save();

private:
    QCoro::Task<void> run();
    bool open() const { return !hooks_.isOpen || hooks_.isOpen(); }

    InboundRepo repo_;
    Hooks hooks_;
};

}  // namespace qw
