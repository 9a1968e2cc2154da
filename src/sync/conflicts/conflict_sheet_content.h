#pragma once
// What the conflict, renumbering and duplicate-invoice sheets show, as plain
// values: the screens draw them and translate the keys. Display helpers that
// live in feature code (status labels, key humanising, date texts) come in
// through ConflictValueLabels so this layer stays below the features.
#include "core/json_fwd.h"
#include "core/timestamps.h"
#include "sync/conflicts/conflict_detection.h"
#include "sync/conflicts/renumber_pieces.h"
#include "sync/conflicts/sync_conflict.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

inline constexpr int kSideBySideMinWidth = 440;
inline const QString kMaskedSecret = QStringLiteral("••••••••");

// A translation key with its positional arguments.
struct TextKey {
    QString key;
    QStringList args;
    bool operator==(const TextKey&) const = default;
};

using TextMapper = std::function<QString(const QString&)>;

// Label helpers owned by other layers; each defaults to showing the text as it is.
struct ConflictValueLabels {
    TextMapper humanizeKey;
    TextMapper jobTitleLabel;
    TextMapper translateIfTodoKey;
    TextMapper paymentMethodLabel;
    TextMapper jobStatusLabel;
    TextMapper invoiceStatusLabel;
    TextMapper fileNameFromStorageUrl;
    std::function<QString(int)> todoPriorityLabel;
    std::function<QString(double)> formatMoney;    // default: the current document settings
    std::function<QString(double)> formatTaxRate;  // default: the number and "%"
    std::function<QString(const Instant&)> formatShortDate;
    std::function<QString(const Instant&)> shortDateTimeText;
    // make, model, plate, year -> one line
    std::function<QString(const QString&, const QString&, const QString&, const QString&)> vehicleLabel;

    static ConflictValueLabels& current();
};

bool isEmptyConflictValue(const Json& value);
std::optional<double> toDoubleOrNull(const Json& value);
QString translateOr(const QString& key, const QString& fallback);
std::optional<QString> summarizeLineItems(const Json& value,
                                          const ConflictValueLabels& labels = ConflictValueLabels::current());
QString formatConflictValue(const ConflictFieldSpec& spec, const Json& value,
                            const ConflictValueLabels& labels = ConflictValueLabels::current());
QString conflictRecordLabel(const QString& table, const Json& remote,
                            const ConflictValueLabels& labels = ConflictValueLabels::current());

// ---- conflict sheet ----

struct ConflictValueCard {
    QString labelKey;  // "sync.conflict_this_device" / "sync.conflict_other_device"
    QString value;
    bool isThisDevice = false;
    std::optional<QString> imageUrl;  // one file: its thumbnail
};

// One side's line of when it was edited: a clock, the side and the time when known.
struct ConflictVersionCard {
    QString labelKey;  // "sync.conflict_this_device" / "sync.conflict_other_device"
    std::optional<Instant> time;
    bool isThisDevice = false;
};

// A padlock and a muted text: compact under a field that cannot take this
// device's value, full size under the rows when no field can.
struct ConflictLockNote {
    QString textKey;
    bool compact = false;
};

struct ConflictFieldRow {
    ConflictFieldDiff diff;
    QString labelKey;
    bool secret = false;  // offers the show/hide button
    bool revealed = false;
    ConflictValueCard thisDevice;
    ConflictValueCard otherDevice;
    std::optional<ConflictLockNote> lockNote;  // "sync.conflict_locked_field" when not applicable
    // Built again with the row's flag flipped by its button.
    ConflictFieldRow withRevealed(bool revealed,
                                  const ConflictValueLabels& labels = ConflictValueLabels::current()) const;
};
ConflictFieldRow buildConflictFieldRow(const ConflictFieldDiff& diff, bool revealed = false,
                                       const ConflictValueLabels& labels = ConflictValueLabels::current());
// Cards side by side from this width on, else stacked (this device first).
bool conflictCardsSideBySide(int width);

struct ConflictSheetBody {
    std::vector<ConflictFieldDiff> diffs;  // the ones asked about (auto-kept left out)
    bool partial = false;
    bool anyApplicable = false;
    bool infoOnly = false;
    bool showNothingApplicable = false;
    int position = 1;
    int total = 1;
    std::optional<TextKey> counter;  // only when total > 1
    QStringList bodyKeys;            // joined with one space when shown
    std::optional<Instant> thisDeviceTime;
    std::optional<Instant> otherDeviceTime;
    bool showVersionCards = false;
    std::vector<ConflictVersionCard> versionCards;  // this device first; none when neither time is known
    std::vector<ConflictFieldRow> rows;
    std::optional<ConflictLockNote> nothingApplicableNote;  // with showNothingApplicable
    QString titleKey;                                       // the record kind
    QString recordLabel;
};
ConflictSheetBody buildConflictSheetBody(const SyncConflict& conflict, const std::vector<ConflictFieldDiff>& diffs,
                                         int position, int total,
                                         const ConflictValueLabels& labels = ConflictValueLabels::current());

// The two buttons: enabled while no side is chosen; busy on the chosen one.
struct ConflictActionState {
    bool useThisEnabled = false;
    bool useThisBusy = false;
    bool useOtherEnabled = false;
    bool useOtherBusy = false;
};
ConflictActionState conflictActionState(std::optional<bool> choice);

// ---- renumbering and duplicate-invoice sheets ----

// "pos.receipt", "pos.refund_action" or "invoices.invoice", translated.
QString documentKindLabel(const RenumberDocumentSummary& document);
// "sync.renumber_sold" when sold, else "invoices.status_sent" when sent, translated; else none.
std::optional<QString> renumberStatusLabel(const RenumberDocumentSummary& document);

struct RenumberChoiceCard {
    bool thisDevice = false;
    RenumberDocumentSummary document;
    bool selected = false;
    bool keepsNumber = false;
    std::optional<TextKey> outcome;
    bool tappable = false;
    QString sideLabelKey;
};

// The state the renumbering host keeps while its sheet is open.
class RenumberSheetState {
public:
    RenumberSheetState(QString clashingNumber, QString candidateNumber, RenumberDocumentSummary thisDocument,
                       RenumberDocumentSummary otherDocument, bool online);
    // A pick while the renumbering runs is ignored; false then.
    bool choose(bool thisDeviceKeeps);
    void setBusy(bool busy) { busy_ = busy; }
    bool busy() const { return busy_; }
    bool online() const { return online_; }
    std::optional<bool> selection() const { return selection_; }
    bool applyEnabled() const { return online_ && selection_.has_value() && !busy_; }

    TextKey bodyText() const;
    bool showOfflineLine() const { return !online_; }
    RenumberChoiceCard card(bool thisDevice) const;

private:
    QString clashing_;
    QString candidate_;
    RenumberDocumentSummary this_;
    RenumberDocumentSummary other_;
    bool online_ = false;
    bool busy_ = false;
    std::optional<bool> selection_;
};

struct DuplicateJobTile {
    DuplicateInvoiceSummary document;
    bool tappable = false;  // shows the open line
    bool showSentPill = false;
};
struct DuplicateJobSheetBody {
    QString bodyKey;
    bool sideBySide = false;
    std::vector<DuplicateJobTile> tiles;
};
DuplicateJobSheetBody buildDuplicateJobSheetBody(const std::vector<DuplicateInvoiceSummary>& documents, int width);
// Where opening a document leads.
QString duplicateInvoiceRoute(const QString& invoiceId);

}  // namespace qw
