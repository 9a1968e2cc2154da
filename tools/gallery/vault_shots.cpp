// Shots of the vault: the entry form with its credentials open and photos and files
// picked, the form of an edit, and the cards of each quick-panel kind.
#include "gallery_shots.h"

#include "features/vault/add_vault_entry_screen.h"
#include "features/vault/vault_entry_tile.h"
#include "ui/form_text_field.h"
#include "ui/style/vault_style.h"

#include <QBuffer>
#include <QGridLayout>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

// A JPEG with a lighter disc in the middle: 40 + 160 + 40 fills the 240 pixels of each side. RGB32
// has no transparency, which JPEG couldn't store anyway.
QByteArray samplePhoto(QColor color) {
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(color);
    QPainter p(&image);
    p.setBrush(color.lighter(150));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(40, 40, 160, 160));
    // Painting is ended before the image is encoded, so everything drawn is in it.
    p.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // The buffer uses its own internal array; the returned QByteArray shares that data and stays
    // valid after the buffer is gone.
    return buffer.data();
}

// Without an id the form is for a new entry, with one it edits that entry. w must not have a
// layout yet.
AddVaultEntryScreen* vaultForm(QWidget* w, std::optional<QString> id) {
    auto* screen = new AddVaultEntryScreen(std::move(id), VaultFormDeps{});
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

// setText replaces what a field holds, so this works on a new form as well as after a load. The
// fields must exist when it is called; the edit shot checks that first.
void fill(VaultFormState* form) {
    form->titleField()->setText(QStringLiteral("Supplier portal"));
    form->urlField()->setText(QStringLiteral("portal.example.com"));
    form->usernameField()->setText(QStringLiteral("shop@example.com"));
    form->passwordField()->setText(QStringLiteral("hunter2"));
    form->pinField()->setText(QStringLiteral("0042"));
    form->notesField()->setText(QStringLiteral("Orders of key blanks go through this account."));
    // The category is passed as its translation key, not as the text on screen.
    form->selectCategory(QStringLiteral("vault.cat_accounts"));
    // Opens the section with the user name, password and PIN, so that the values set above are
    // visible.
    form->setCredentialsExpanded(true);
}

static gallery::GalleryShotRegistration credentials(QStringLiteral("vault-form-credentials"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 900));
    return gallery::settled([w] {
        VaultFormState* form = vaultForm(w, std::nullopt)->form();
        fill(form);
        // Sample pictures of the gallery's own, not colours of the look.
        form->addAttachments({samplePhoto(QColor(0x2563EB)), samplePhoto(QColor(0x10B981))},
                             {NamedFile{"%PDF", QStringLiteral("Lishi manual.pdf")},
                              NamedFile{"doc", QStringLiteral("price list.docx")}});
        return w;
    });
});

static gallery::GalleryShotRegistration edit(QStringLiteral("vault-form-edit"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 900));
    return gallery::settled([w] {
        VaultFormState* form = vaultForm(w, QStringLiteral("gallery-entry"))->form();
        // Nobody is signed in here: the entry loads as not found and the fields are filled by hand.
        QTimer::singleShot(100, form, [form] {
            // Without a title field there is no form to fill, and the shot shows the page as it
            // is.
            if (form->titleField()) fill(form);
        });
        return w;
    });
});

static gallery::GalleryShotRegistration cards(QStringLiteral("vault-cards"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(900, 520));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(VaultMetrics::gridPadding, VaultMetrics::gridPadding, VaultMetrics::gridPadding,
                             VaultMetrics::gridPadding);
    grid->setSpacing(16);
    // The title doubles as the id, so the samples need different titles. The category is read as
    // UTF-8 because one of them contains an umlaut.
    auto entry = [](const char* title, const char* category) {
        VaultEntry e;
        e.id = QString::fromLatin1(title);
        e.title = QString::fromLatin1(title);
        e.category = QString::fromUtf8(category);
        return e;
    };
    VaultEntry creds = entry("Supplier portal", "vault.cat_accounts");
    creds.username = QStringLiteral("shop@example.com");
    creds.password = QStringLiteral("hunter2");
    creds.pin = QStringLiteral("0042");
    creds.isFavorite = true;
    VaultEntry notes = entry("Transponder tip", "vault.cat_tip_trick");
    notes.notes = QStringLiteral("Hold the key against the coil for 5 seconds before programming.");
    VaultEntry files = entry("Lishi manual", "vault.cat_article_book");
    // Only names are given; the card of this kind is about having files attached, and no such
    // files exist.
    files.imageUrls = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
    files.pdfUrls = {QStringLiteral("m.pdf")};
    // A category in free text instead of a translation key, on an entry with no credentials, notes
    // or files.
    VaultEntry none = entry("Empty note", "Schlüsseldienst");
    // The array holds copies, so the samples have to be complete before this line.
    const VaultEntry all[] = {creds, notes, files, none};
    for (int i = 0; i < 4; ++i) {
        auto* tile = new VaultEntryTile(
            all[i], [] {}, [] {}, w);
        tile->setFixedSize(VaultMetrics::tileTargetWidth + 140, VaultMetrics::tileHeight);
        // Only the first entry has a password; its card is shown with the password toggled, the
        // others as constructed.
        if (i == 0) tile->togglePassword();
        // Two cards to a row: index 2 goes to row 1, column 0.
        grid->addWidget(tile, i / 2, i % 2);
    }
    w->show();
    return w;
});

}  // namespace
