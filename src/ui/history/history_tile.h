#pragma once
// A record's history on its detail screen: one tile per entry, the section with the latest
// entry, and the sheet with all of them.
#include "data/queries/list_stream.h"
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "ui/history/history_entry.h"
#include "ui/sheets/draggable_sheet.h"

namespace qw {

class AppButton;
class AppText;
class BottomSheet;
class SurfaceCard;

// Builds the row of an entry in place of the default tile; the flag says whether its details
// are shown (true in the full list).
using HistoryItemBuilder = std::function<QWidget*(const HistoryEntry& entry, bool showDetails)>;

// The author of an entry: its user name when not empty or when there is no e-mail, else a name
// made from the e-mail.
QString historyUserDisplayName(const HistoryEntry& entry);

// What a screen may change in the tile. By default the note is shown whole and "name - e-mail"
// stands under the time.
struct HistoryTileLook {
    int noteMaxLines = 0;     // 0: as many lines as the note needs
    bool personLine = false;  // the author alone with a person icon, below the note, in place of that line
    // A block of the screen's own inside the card, below the note and above the person line;
    // none when it gives no builder or the builder returns none.
    std::function<QWidget*(QWidget* parent)> belowNote;

    // The note cut with an ellipsis after six lines, and the person line.
    static HistoryTileLook cappedNoteWithPerson();
};

class HistoryEntryTile : public QWidget {
    Q_OBJECT
public:
    HistoryEntryTile(HistoryEntry entry, HistoryEntryStyles styles, HistoryDescribe describe, bool showDetails,
                     QWidget* parent = nullptr);
    HistoryEntryTile(HistoryEntry entry, HistoryEntryStyles styles, HistoryDescribe describe, bool showDetails,
                     HistoryTileLook look, QWidget* parent = nullptr);

    // A note as shown: the screen's own formatter when it gave one, else the general renderer.
    QString noteText(const QString& note) const;
    // The third line: the name (or one made from the e-mail) and the e-mail joined by " - ";
    // none when the entry names nobody.
    std::optional<QString> actorLine() const;
    static std::optional<QString> actorLineOf(const HistoryEntry& entry);

    QString icon() const;
    QColor color() const;
    QString title() const;
    // The details as display text; empty without details.
    QString describedDetails() const;

    // The entry in a sheet of its own: header, then its details (or its title when it has none).
    void openDetailsSheet();

    const HistoryEntry& entry() const { return entry_; }
    bool showsDetails() const { return showDetails_; }
    SurfaceCard* card() const { return card_; }
    // The inline details text; none unless the tile shows details and there are some.
    AppText* detailsText() const { return details_; }
    // The author's line of the person look; none otherwise or when the entry names nobody.
    QWidget* personLine() const { return person_; }

signals:
    void detailsSheetOpened(BottomSheet* sheet);

private:
    QWidget* buildContent();

    HistoryEntry entry_;
    HistoryEntryStyles styles_;
    HistoryDescribe describe_;
    bool showDetails_;
    HistoryTileLook look_;
    SurfaceCard* card_ = nullptr;
    AppText* details_ = nullptr;
    QWidget* person_ = nullptr;
};

// The full history in a sheet body: title, divider and one row per entry with its details.
class HistoryEntryList : public DraggableSheetBody {
    Q_OBJECT
public:
    struct Options {
        QList<HistoryEntry> entries;
        QString titleKey;
        QString emptyKey;
        HistoryEntryStyles styles;
        HistoryItemBuilder itemBuilder;
        HistoryDescribe describe;
    };
    explicit HistoryEntryList(Options options, QWidget* parent = nullptr);

    // The rows in order (the tiles, or what the item builder made).
    const QList<QWidget*>& rows() const { return rows_; }
    // The empty text; none when there are entries.
    AppText* emptyText() const { return empty_; }

    // Shows the list in a draggable modal sheet over the context's window.
    static void show(Options options, QWidget* context);

private:
    QList<QWidget*> rows_;
    AppText* empty_ = nullptr;
};

// The latest history entry under a title, with a button to the full history when there is
// more than one.
class RecentHistorySection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString titleKey;
        QString emptyKey;
        QString sheetTitleKey;
        HistoryEntryStyles styles;
        HistoryItemBuilder itemBuilder;
        HistoryDescribe describe;
    };
    explicit RecentHistorySection(Options options, QWidget* parent = nullptr);

    // The latest list of the record's entries, newest first; none counts as empty.
    void setEntries(const std::optional<QList<HistoryEntry>>& entries);

    bool waiting() const { return !entries_.has_value(); }
    const QList<HistoryEntry>& entries() const;
    // What the body shows now: the latest entry's row, the empty box's text, the button.
    QWidget* latestRow() const { return latest_; }
    AppText* emptyText() const { return empty_; }
    AppButton* fullHistoryButton() const { return button_; }
    void openFullHistory();

private:
    void rebuild();

    Options options_;
    std::optional<QList<HistoryEntry>> entries_;
    QWidget* body_;
    QPointer<QWidget> content_;
    QWidget* latest_ = nullptr;
    AppText* empty_ = nullptr;
    AppButton* button_ = nullptr;
};

// Feeds the section from a record's history stream; a failure is logged after `logTag`.
void followHistoryStream(RecentHistorySection* section, ListStream<HistoryEntry>& stream, const QString& logTag);

}  // namespace qw
