/*
 * Turns the two stored versions of a synced record into the text, cards and flags shown by the
 * conflict, renumbering and duplicate-invoice sheets. For a conflict, diffs flagged autoKept are
 * set aside, and the rest become rows whose two cards both get their text from
 * formatConflictValue. That function picks a format by field kind and leaves wording, money and
 * dates to a ConflictValueLabels set; when the label function it needs is unset, it shows the raw
 * text. The builders return values and do not write to the records. State outlives a call in two
 * places: the shared label set behind ConflictValueLabels::current(), and the choice a
 * RenumberSheetState holds.
 */
#include "sync/conflicts/conflict_sheet_content.h"

#include "core/json.h"

#include "core/invoice_settings.h"
#include "core/translations.h"
#include "data/extra_phones.h"
#include "sync/conflicts/conflict_baseline.h"

#include <cmath>

namespace qw {

namespace {

using K = CakismaAlanTuru;

// Identity mapper, the default for labels that turn a stored key into wording: until a real mapper
// is set, the key itself is shown.
QString same(const QString& text) { return text; }

QString numberText(double d) {
    // Whole numbers print without a decimal point or exponent, so 3.0 gives "3". The finite and
    // size tests must come before the cast, because converting NaN, infinity or an out-of-range
    // double to qint64 is undefined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(qint64(d));
    // Uses the fewest digits that still read back as the same double, so 0.1 stays "0.1" with no
    // rounding noise.
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Strings come back without JSON quotes and null as empty text. Everything else is its JSON form,
// so true gives "true" and an array its bracketed text.
QString rawText(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return QString::fromStdString(v.dump());
}

// Looked up on each call and also compared against in buildConflictFieldRow, where a card showing
// this text counts as having no value and is not masked.
QString emptyText() { return translate(QStringLiteral("sync.conflict_empty")); }

ConflictValueLabels defaults() {
    ConflictValueLabels l;
    l.humanizeKey = same;
    l.jobTitleLabel = same;
    l.translateIfTodoKey = same;
    l.paymentMethodLabel = same;
    l.jobStatusLabel = same;
    l.invoiceStatusLabel = same;
    l.fileNameFromStorageUrl = [](const QString& url) {
        // The query is cut first, so a slash inside it cannot be taken for a path separator:
        // "a/b/c.jpg?t=x/y" gives "c.jpg". A path ending in a slash has no last part, and the
        // whole URL is kept.
        const QString path = url.section(QLatin1Char('?'), 0, 0);
        const QString name = path.section(QLatin1Char('/'), -1);
        return name.isEmpty() ? url : name;
    };
    l.todoPriorityLabel = [](int p) { return QString::number(p); };
    l.formatMoney = [](double amount) { return currentInvoiceSettings()->formatMoney(amount); };
    l.formatTaxRate = [](double rate) { return numberText(rate) + QLatin1Char('%'); };
    l.formatShortDate = [](const Instant& t) { return t.toLocal().date().toString(Qt::ISODate); };
    l.shortDateTimeText = [](const Instant& t) {
        const Instant local = t.toLocal();
        return local.date().toString(Qt::ISODate) + QLatin1Char(' ') + local.time().toString(QStringLiteral("HH:mm"));
    };
    l.vehicleLabel = [](const QString& make, const QString& model, const QString& plate, const QString& year) {
        QStringList parts;
        // The display order differs from the parameter order: the year comes before the plate.
        // Blank parts are dropped, so no double spaces appear.
        for (const QString& p : {make, model, year, plate})
            if (!p.trimmed().isEmpty()) parts << p.trimmed();
        return parts.join(QLatin1Char(' '));
    };
    return l;
}

// An unset mapper leaves the text as it is; calling an empty std::function would throw.
QString mapped(const TextMapper& f, const QString& text) { return f ? f(text) : text; }

}  // namespace

ConflictValueLabels& ConflictValueLabels::current() {
    // Built from the defaults on first use and then shared. The reference is mutable, so a label
    // replaced here is seen by every later caller of current().
    static ConflictValueLabels labels = defaults();
    return labels;
}

// Null, blank text, an empty array and the text "[]" are empty. Zero and false are real values and
// are not, so a price of 0 still shows as a price.
bool isEmptyConflictValue(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) {
        const QString t = QString::fromStdString(value.get<std::string>());
        return t.trimmed().isEmpty() || t == u"[]";
    }
    return value.is_array() && value.empty();
}

// Accepts JSON numbers and numeric text such as " 12.5 ". Null, booleans, and text that does not
// parse in full give none, which lets callers fall back to the raw text instead of showing 0.
std::optional<double> toDoubleOrNull(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (value.is_null()) return std::nullopt;
    bool ok = false;
    const double d = rawText(value).trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

QString translateOr(const QString& key, const QString& fallback) {
    const QString text = translate(key);
    // A lookup that returns the key itself counts as untranslated, so an unknown status shows its
    // stored text rather than an internal key.
    return text == key ? fallback : text;
}

// Builds a short text such as "Filter ×2, Oil". None means there are no entries at all; a list
// whose entries have no usable name still gives a count.
std::optional<QString> summarizeLineItems(const Json& value, const ConflictValueLabels& labels) {
    const Json list = asJsonList(value);
    if (list.empty()) return std::nullopt;
    QStringList named;
    for (const Json& e : list) {
        if (!e.is_object()) continue;
        QString name;
        for (const char* key : {"name", "description", "product_name"}) {
            const Json v = mapValue(e, QString::fromLatin1(key));
            // The first key that is not null settles the name and ends the search, even if its
            // text is blank; such an entry is then skipped below.
            if (!v.is_null()) {
                name = rawText(v);
                break;
            }
        }
        if (name.trimmed().isEmpty()) continue;
        name = mapped(labels.humanizeKey, name.trimmed()).trimmed();
        if (name.isEmpty()) continue;
        const std::optional<double> qty = toDoubleOrNull(mapValue(e, QStringLiteral("quantity")));
        // A quantity of 1, or one that is missing or unreadable, adds nothing to the name.
        if (qty && *qty != 1.0) name += QStringLiteral(" ×") + numberText(*qty);
        named << name;
    }
    // The count covers the whole list, including entries that were skipped for having no name or
    // not being objects.
    if (named.isEmpty()) return translateArgs(QStringLiteral("sync.conflict_items"), {QString::number(list.size())});
    QString text = named.mid(0, 4).join(QStringLiteral(", "));
    // At most four names are written out and the rest counted: six named entries give four names
    // and " +2". Unnamed entries are not part of that number.
    if (named.size() > 4) text += QStringLiteral(" +") + QString::number(named.size() - 4);
    return text;
}

QString formatConflictValue(const ConflictFieldSpec& spec, const Json& value, const ConflictValueLabels& labels) {
    // Testing for empty first means no case below sees null or blank text, so an unset yes/no
    // field shows as empty rather than "no".
    if (isEmptyConflictValue(value)) return emptyText();
    const QString text = rawText(value).trimmed();
    switch (spec.kind) {
    case K::metin:
    case K::gizli: return text;
    case K::para:
        if (const auto n = toDoubleOrNull(value); n && labels.formatMoney) return labels.formatMoney(*n);
        return text;
    case K::yuzde:
        if (const auto n = toDoubleOrNull(value); n && labels.formatTaxRate) return labels.formatTaxRate(*n);
        return text;
    case K::sayi:
        if (const auto n = toDoubleOrNull(value)) return numberText(*n);
        return text;
    case K::tarih:
    case K::tarihSaat: {
        const auto t = parseLocalDateTime(text);
        const auto& f = spec.kind == K::tarih ? labels.formatShortDate : labels.shortDateTimeText;
        // Text that does not parse as a date is shown as stored, so the user still sees what
        // differs.
        return t && f ? f(*t) : text;
    }
    case K::evetHayir: {
        // Boolean true, the number 1 and the text "true" in any case mean yes. Other numbers, such
        // as 0 or 2, mean no.
        const bool yes =
            (value.is_boolean() && value.get<bool>()) || (value.is_number() && value.get<double>() == 1.0) ||
            (value.is_string() && rawText(value).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0);
        return yes ? translate(QStringLiteral("common.yes")) : translate(QStringLiteral("common.no"));
    }
    case K::anahtar: return mapped(labels.humanizeKey, text);
    case K::isBasligi: return mapped(labels.jobTitleLabel, text);
    case K::gorev: return mapped(labels.translateIfTodoKey, text);
    case K::odemeYontemi: return mapped(labels.paymentMethodLabel, text);
    case K::oncelik:
        if (const auto n = toDoubleOrNull(value); n && labels.todoPriorityLabel)
            return labels.todoPriorityLabel(int(std::trunc(*n)));
        return text;
    // The key uses the lowercased value, so "Monthly" and "monthly" find the same translation,
    // while the fallback keeps the stored spelling.
    case K::yineleme: return translateOr(QStringLiteral("expenses.frequency_") + text.toLower(), text);
    case K::indirimTuru: return translateOr(QStringLiteral("invoices.discount_type_") + text.toLower(), text);
    case K::alisTabani: return translateOr(QStringLiteral("settings.purchase_basis_") + text.toLower(), text);
    case K::siparisDurumu: return translateOr(QStringLiteral("inbound.status_") + text.toLower(), text);
    case K::kalemler: return summarizeLineItems(value, labels).value_or(emptyText());
    case K::metinListesi: {
        QStringList parts;
        for (const Json& e : asJsonList(value)) {
            const QString s = rawText(e).trimmed();
            if (!s.isEmpty()) parts << s;
        }
        return parts.isEmpty() ? emptyText() : parts.join(QStringLiteral(", "));
    }
    case K::telefonListesi: {
        QStringList phones;
        for (const ExtraPhone& p : parseExtraPhones(value)) phones << p.phone;
        return phones.isEmpty() ? emptyText() : phones.join(QStringLiteral(", "));
    }
    case K::dosya: return mapped(labels.fileNameFromStorageUrl, text);
    case K::dosyaListesi: {
        int count = 0;
        // Only entries with text are counted; a file list shows as a number, not as names.
        for (const Json& e : asJsonList(value)) count += rawText(e).trimmed().isEmpty() ? 0 : 1;
        return count == 0 ? emptyText() : QString::number(count);
    }
    case K::isDurumu: return mapped(labels.jobStatusLabel, text);
    case K::faturaDurumu: return mapped(labels.invoiceStatusLabel, text);
    }
    // Reached only when kind holds a value outside the listed enumerators.
    return text;
}

// Names the record from the remote row. Vehicles and properties combine several columns; other
// tables use the first title column that is not blank, and a table without an entry gives empty
// text.
QString conflictRecordLabel(const QString& table, const Json& remote, const ConflictValueLabels& labels) {
    auto col = [&remote](const char* c) { return rawText(mapValue(remote, QString::fromLatin1(c))).trimmed(); };
    if (table == u"vehicles")
        return labels.vehicleLabel ? labels.vehicleLabel(col("make"), col("model"), col("license_plate"), col("year"))
                                   : QString();
    if (table == u"properties") {
        const QString name = col("name");
        const QString address = col("address");
        if (!name.isEmpty() && !address.isEmpty()) return name + QStringLiteral(" - ") + address;
        return name.isEmpty() ? address : name;
    }
    const ConflictEntitySpec* e = conflictEntitySpec(table);
    if (!e) return {};
    for (const QString& c : e->titleColumns) {
        const Json v = mapValue(remote, c);
        if (v.is_null() || rawText(v).trimmed().isEmpty()) continue;
        // A title column that is also a conflict field is formatted by its kind, so a coded job
        // title is worded as it is in the rows.
        if (const ConflictFieldSpec* f = e->field(c)) return formatConflictValue(*f, v, labels);
        return rawText(v).trimmed();
    }
    return {};
}

// ---- conflict sheet ----

ConflictFieldRow buildConflictFieldRow(const ConflictFieldDiff& diff, bool revealed,
                                       const ConflictValueLabels& labels) {
    ConflictFieldRow row;
    row.diff = diff;
    row.labelKey = diff.field.labelKey;
    // Must be set before card() runs, since the lambda reads row.secret to decide on masking.
    row.secret = diff.field.kind == K::gizli;
    row.revealed = revealed;
    auto card = [&](const Json& value, bool thisDevice) {
        ConflictValueCard c;
        c.labelKey = thisDevice ? QStringLiteral(QW_TR_KEY("sync.conflict_this_device"))
                                : QStringLiteral(QW_TR_KEY("sync.conflict_other_device"));
        c.isThisDevice = thisDevice;
        c.value = formatConflictValue(diff.field, value, labels);
        // Only a secret that has a value is masked. An empty one keeps the empty text, so the user
        // can tell that a side has none without revealing anything.
        if (row.secret && !revealed && c.value != emptyText()) c.value = kMaskedSecret;
        if (diff.field.kind == K::dosya) {
            const QString url = rawText(value).trimmed();
            if (!url.isEmpty()) c.imageUrl = url;
        }
        return c;
    };
    row.thisDevice = card(diff.localValue, true);
    row.otherDevice = card(diff.remoteValue, false);
    if (!diff.applicable)
        row.lockNote = ConflictLockNote{QStringLiteral(QW_TR_KEY("sync.conflict_locked_field")), true};
    return row;
}

ConflictFieldRow ConflictFieldRow::withRevealed(bool flag, const ConflictValueLabels& labels) const {
    // Rebuilds the row from its stored diff, which keeps the raw values, so hiding and revealing
    // can be repeated without loss. The current row is unchanged.
    return buildConflictFieldRow(diff, flag, labels);
}

bool conflictCardsSideBySide(int width) { return width >= kSideBySideMinWidth; }

ConflictSheetBody buildConflictSheetBody(const SyncConflict& conflict, const std::vector<ConflictFieldDiff>& diffs,
                                         int position, int total, const ConflictValueLabels& labels) {
    ConflictSheetBody s;
    for (const auto& d : diffs) {
        // An autoKept diff gets no row and only marks the sheet as partial; the flags below are
        // worked out from the remaining diffs.
        if (d.autoKept)
            s.partial = true;
        else
            s.diffs.push_back(d);
    }
    const ConflictEntitySpec* entity = conflictEntitySpec(conflict.table);
    for (const auto& d : s.diffs) s.anyApplicable = s.anyApplicable || d.applicable;
    // Also true when no diffs remain, for example when every one was autoKept.
    s.infoOnly = !s.anyApplicable;
    bool anyNotFixed = false;
    for (const auto& d : s.diffs)
        anyNotFixed = anyNotFixed || !(entity && entity->fixedColumns.contains(d.field.column));
    // The note needs at least one remaining diff on a column that is not fixed. If only fixed
    // columns differ, or some diffs were autoKept, it is left out. A table without an entry has no
    // fixed columns.
    s.showNothingApplicable = s.infoOnly && !s.partial && anyNotFixed;
    s.position = position;
    s.total = total;
    if (total > 1)
        s.counter = TextKey{QStringLiteral(QW_TR_KEY("sync.conflict_counter")),
                            {QString::number(position), QString::number(total)}};
    if (!s.infoOnly) {
        s.bodyKeys << QStringLiteral(QW_TR_KEY("sync.conflict_body"));
    } else {
        s.bodyKeys << QStringLiteral(QW_TR_KEY("sync.conflict_info_body"));
        if (s.partial) s.bodyKeys << QStringLiteral(QW_TR_KEY("sync.conflict_info_partial"));
    }
    s.thisDeviceTime = conflict.localEditedAt;
    const Json stamp = mapValue(conflict.remote, QStringLiteral("updated_at"));
    if (stamp.is_string())
        if (const auto t = parseLocalDateTime(QString::fromStdString(stamp.get<std::string>())))
            s.otherDeviceTime = t->toLocal();
    // One known time is enough to show both cards; the side without a time gets a card with none.
    s.showVersionCards = s.thisDeviceTime.has_value() || s.otherDeviceTime.has_value();
    if (s.showVersionCards) {
        s.versionCards.push_back({QStringLiteral(QW_TR_KEY("sync.conflict_this_device")), s.thisDeviceTime, true});
        s.versionCards.push_back({QStringLiteral(QW_TR_KEY("sync.conflict_other_device")), s.otherDeviceTime, false});
    }
    if (s.showNothingApplicable)
        s.nothingApplicableNote =
            ConflictLockNote{QStringLiteral(QW_TR_KEY("sync.conflict_nothing_applicable")), false};
    // Rows start with secrets masked; withRevealed gives the open form.
    for (const auto& d : s.diffs) s.rows.push_back(buildConflictFieldRow(d, false, labels));
    s.titleKey = entity ? entity->titleKey : QString();
    s.recordLabel = conflictRecordLabel(conflict.table, conflict.remote, labels);
    return s;
}

// No choice enables both buttons. Once one is made, both are disabled and only the chosen one
// shows as busy, because an empty optional equals neither true nor false.
ConflictActionState conflictActionState(std::optional<bool> choice) {
    ConflictActionState a;
    a.useThisEnabled = a.useOtherEnabled = !choice.has_value();
    a.useThisBusy = choice == true;
    a.useOtherBusy = choice == false;
    return a;
}

// ---- renumbering and duplicate-invoice sheets ----

QString documentKindLabel(const RenumberDocumentSummary& document) {
    if (document.documentType == u"receipt") return translate(QStringLiteral(QW_TR_KEY("pos.receipt")));
    if (document.documentType == u"credit_note") return translate(QStringLiteral(QW_TR_KEY("pos.refund_action")));
    return translate(QStringLiteral(QW_TR_KEY("invoices.invoice")));
}

std::optional<QString> renumberStatusLabel(const RenumberDocumentSummary& document) {
    // Sold is tested first, so a document both sold and sent is labelled sold.
    if (document.sold) return translate(QStringLiteral(QW_TR_KEY("sync.renumber_sold")));
    if (document.sent) return translate(QStringLiteral(QW_TR_KEY("invoices.status_sent")));
    return std::nullopt;
}

RenumberSheetState::RenumberSheetState(QString clashingNumber, QString candidateNumber,
                                       RenumberDocumentSummary thisDocument, RenumberDocumentSummary otherDocument,
                                       bool online)
    : clashing_(std::move(clashingNumber)),
      candidate_(std::move(candidateNumber)),
      this_(std::move(thisDocument)),
      other_(std::move(otherDocument)),
      online_(online) {}

bool RenumberSheetState::choose(bool thisDeviceKeeps) {
    // A refused choice returns false and leaves the earlier selection in place. While online and
    // not busy, the choice can still be changed.
    if (busy_ || !online_) return false;
    selection_ = thisDeviceKeeps;
    return true;
}

TextKey RenumberSheetState::bodyText() const {
    return TextKey{QStringLiteral(QW_TR_KEY("sync.renumber_choose_body")), {clashing_, candidate_}};
}

RenumberChoiceCard RenumberSheetState::card(bool thisDevice) const {
    RenumberChoiceCard c;
    c.thisDevice = thisDevice;
    c.document = thisDevice ? this_ : other_;
    // Exactly one side keeps the clashing number. With this device chosen, its card says it keeps
    // that number and the other card says it becomes the candidate number.
    c.selected = selection_ == thisDevice;
    c.keepsNumber = c.selected;
    if (selection_) {
        c.outcome = c.selected ? TextKey{QStringLiteral(QW_TR_KEY("sync.renumber_keeps")), {clashing_}}
                               : TextKey{QStringLiteral(QW_TR_KEY("sync.renumber_becomes")), {candidate_}};
    }
    // Follows the connection alone; choose() is what turns down a tap while busy.
    c.tappable = online_;
    c.sideLabelKey = thisDevice ? QStringLiteral(QW_TR_KEY("sync.conflict_this_device"))
                                : QStringLiteral(QW_TR_KEY("sync.conflict_other_device"));
    return c;
}

DuplicateJobSheetBody buildDuplicateJobSheetBody(const std::vector<DuplicateInvoiceSummary>& documents, int width) {
    DuplicateJobSheetBody s;
    s.bodyKey = documents.size() == 2 ? QStringLiteral(QW_TR_KEY("sync.duplicate_job_body_two"))
                                      : QStringLiteral(QW_TR_KEY("sync.duplicate_job_body_many"));
    // Only a pair can sit side by side, and only from the minimum width up; three or more
    // documents never do, however wide the sheet.
    s.sideBySide = documents.size() == 2 && width >= kSideBySideMinWidth;
    for (const auto& d : documents) s.tiles.push_back(DuplicateJobTile{d, d.openable, d.sent});
    return s;
}

QString duplicateInvoiceRoute(const QString& invoiceId) { return QStringLiteral("/invoices/") + invoiceId; }

}  // namespace qw
