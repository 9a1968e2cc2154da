#pragma once
// The card of one vault entry in the grid: category, title, favourite mark and
// a quick panel: the credential rows to reveal and copy right on the card, else
// a preview of the notes, else the number of photos and files, else a hint that
// there is nothing to copy. The reveal flags live as long as the card.
#include "features/vault/vault_entry.h"

#include <QWidget>
#include <functional>

namespace qw {

class AppText;
class IconButtonBox;
class SurfaceCard;

// One credential row of the card: icon, label over the value (eight bullets
// while a secret is hidden), the eye of a secret and the copy button.
class VaultDetailRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString icon;
        QString label;
        QString value;
        bool secret = false;
        bool revealed = true;
        std::function<void()> onToggle;
        std::function<void()> onCopy;
    };
    explicit VaultDetailRow(Options options, QWidget* parent = nullptr);
    void setRevealed(bool revealed);
    IconButtonBox* revealButton() const { return reveal_; }
    IconButtonBox* copyButton() const { return copy_; }

private:
    void refresh();
    Options options_;
    AppText* value_;
    IconButtonBox* reveal_ = nullptr;
    IconButtonBox* copy_;
};

class VaultEntryTile : public QWidget {
    Q_OBJECT
public:
    // The panel the card shows under its title.
    enum class QuickPanel { credentials, notes, attachments, nothing };

    VaultEntryTile(VaultEntry entry, std::function<void()> onTap, std::function<void()> onLongPress,
                   QWidget* parent = nullptr);

    const VaultEntry& entry() const { return entry_; }
    QuickPanel shownPanel() const { return panel_; }
    // Which panel an entry's card shows.
    static QuickPanel quickPanelFor(const VaultEntry& entry);
    bool passwordShown() const { return showPassword_; }
    bool pinShown() const { return showPin_; }
    void togglePassword();
    void togglePin();
    // Copies one credential with the "copied" notice; an empty value does nothing.
    void copyValue(const QString& value, const QString& label);

    QList<VaultDetailRow*> rows() const { return rows_; }
    QWidget* pill() const { return pill_; }
    QWidget* favouriteMark() const { return star_; }
    AppText* titleText() const { return title_; }
    // The panel's texts (notes preview, counts, hint); null when not shown.
    AppText* notesPreview() const { return notes_; }
    AppText* photoCount() const { return photoCount_; }
    AppText* fileCount() const { return fileCount_; }
    AppText* hintText() const { return hint_; }
    SurfaceCard* card() const { return card_; }

    // Every card of the grid is one tile high, whatever it holds.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

private:
    QWidget* buildContent();
    QWidget* buildCredentials();
    // The framed box of the notes preview and the attachment counts.
    QWidget* quickPanel(QWidget* content);
    // The hint that the card has nothing to copy.
    QWidget* noQuickInfo();

    VaultEntry entry_;
    QuickPanel panel_;
    bool showPassword_ = false;
    bool showPin_ = false;
    SurfaceCard* card_;
    QList<VaultDetailRow*> rows_;
    VaultDetailRow* passwordRow_ = nullptr;
    VaultDetailRow* pinRow_ = nullptr;
    QWidget* pill_ = nullptr;
    QWidget* star_ = nullptr;
    AppText* title_ = nullptr;
    AppText* notes_ = nullptr;
    AppText* photoCount_ = nullptr;
    AppText* fileCount_ = nullptr;
    AppText* hint_ = nullptr;
};

}  // namespace qw
