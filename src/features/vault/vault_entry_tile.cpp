/*
 * Builds the card for one vault entry: a header with category icon, title, favourite star and
 * category pill, and below it a single quick panel picked from what the entry holds. The
 * constructor stores the entry, settles the panel kind from it and then builds the content once;
 * later changes touch only the masked rows. A credential row does not flip its own state: its
 * reveal button calls back into the tile, which holds the shown flag and hands the new value to
 * the row through setRevealed(), and the row redraws itself. Copying also runs through the tile,
 * with the real value held by the callback.
 */
#include "features/vault/vault_entry_tile.h"

#include "core/translations.h"
#include "data/queries/vault_dao.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/marquee_text.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/vault_style.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace VM = VaultMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The icon buttons ask for a fill role, so bare icons get one that is transparent in both the dark
// and the light theme.
const ColorRole kNoFill{"vaultTileNoFill", Qt::transparent, Qt::transparent};

// Eight bullets whatever the secret, so the mask does not give away the real length: a 4-digit PIN
// and a 30-character password look the same.
QString masked() { return QString(8, QChar(0x2022)); }

TextStyle labelStyle() { return AppTextStyles::hint().withWeight(500).withColor(Palette::textSecondary()); }

// The rows of a card sit close: three credentials fit one tile.
TextStyle tight(TextStyle style) {
    // The style arrives by value, so only this copy gets the smaller line height.
    style.lineHeight = VM::rowLineHeight;
    return style;
}

// The framed box of the notes preview, the counts and the hint.
class QuickBox : public CardFrame {
public:
    // Each role carries a dark and a light colour, so the opacity is applied to both: half for the
    // fill, 0.7 for the border.
    explicit QuickBox(QWidget* parent)
        : CardFrame(ColorRole{"vaultQuickFill", withAlpha(Palette::background.dark, 0.5),
                              withAlpha(Palette::background.light, 0.5)},
                    ColorRole{"vaultQuickBorder", withAlpha(Palette::border.dark, 0.7),
                              withAlpha(Palette::border.light, 0.7)},
                    VM::quickPanelRadius, parent) {
        setObjectName(QStringLiteral("vaultQuickPanel"));
        // As tall as the card leaves room for, at most the panel height.
        setMaximumHeight(VM::quickPanelHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    }
};

}  // namespace

// ---- VaultDetailRow ----

VaultDetailRow::VaultDetailRow(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("vaultDetailRow"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(new IconView(options_.icon, VM::rowIcon, Palette::textSecondary, this));
    h->addSpacing(Spacing::sm);
    auto* texts = new QWidget(this);
    auto* v = new QVBoxLayout(texts);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    v->addWidget(new AppText(options_.label, tight(labelStyle()), 1, texts));
    // Left empty here because refresh(), called at the end of the constructor, sets both text and
    // style. The masking rule then lives in one place.
    value_ = new AppText(QString(), tight(AppTextStyles::labelMedium()), 2, texts);
    value_->setObjectName(QStringLiteral("vaultRowValue"));
    v->addWidget(value_);
    h->addWidget(texts, 1);
    // Only secret rows get a reveal button, which is why refresh() tests reveal_ before using it.
    if (options_.secret) {
        reveal_ = new IconButtonBox(QStringLiteral("visibility"), VM::rowButtonIcon, Palette::textSecondary, kNoFill,
                                    Radius::card, Spacing::xxs, options_.onToggle, this);
        reveal_->setObjectName(QStringLiteral("vaultRowReveal"));
        h->addWidget(reveal_);
    }
    h->addSpacing(Spacing::xxs);
    // The copy button is there for plain and secret rows alike and works while the value is
    // masked, since onCopy does not read the text on screen.
    copy_ = new IconButtonBox(QStringLiteral("content_copy"), VM::copyIcon, Palette::primary, kNoFill, Radius::card,
                              Spacing::xxs, options_.onCopy, this);
    copy_->setObjectName(QStringLiteral("vaultRowCopy"));
    copy_->setAccessibleName(tx("common.copy"));
    h->addWidget(copy_);
    refresh();
}

// For a row that is not secret the flag changes nothing visible, as refresh() masks only when the
// row is secret and not revealed.
void VaultDetailRow::setRevealed(bool revealed) {
    options_.revealed = revealed;
    refresh();
}

void VaultDetailRow::refresh() {
    const bool hidden = options_.secret && !options_.revealed;
    // Starts from the base style on every call, so the wide letter spacing of the mask is gone
    // again once the value is shown.
    TextStyle style = tight(AppTextStyles::labelMedium());
    if (hidden) style.letterSpacing = VM::maskLetterSpacing;
    value_->setStyle(style);
    value_->setText(hidden ? masked() : options_.value);
    if (reveal_) {
        reveal_->setIcon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                         Palette::textSecondary);
        // Icon and accessible name both tell what the next press does: a masked row offers to
        // reveal, a shown one to hide.
        reveal_->setAccessibleName(tx(hidden ? "vault.reveal" : "vault.hide"));
    }
}

// ---- VaultEntryTile ----

VaultEntryTile::QuickPanel VaultEntryTile::quickPanelFor(const VaultEntry& e) {
    // The first match wins, so an entry with a username and notes shows credentials and its notes
    // stay off the tile. An unset credential counts the same as an empty one. Credentials are not
    // trimmed but notes are: notes of blanks only, together with one photo, lead to the
    // attachments panel.
    if (!e.username.value_or(QString()).isEmpty() || !e.password.value_or(QString()).isEmpty() ||
        !e.pin.value_or(QString()).isEmpty())
        return QuickPanel::credentials;
    if (!e.notes.trimmed().isEmpty()) return QuickPanel::notes;
    if (!e.imageUrls.isEmpty() || !e.pdfUrls.isEmpty()) return QuickPanel::attachments;
    return QuickPanel::nothing;
}

// The panel is worked out from entry_, not from the parameter, which has been moved from by then.
// This relies on entry_ being declared before panel_, because members are initialised in
// declaration order.
VaultEntryTile::VaultEntryTile(VaultEntry entry, std::function<void()> onTap, std::function<void()> onLongPress,
                               QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), panel_(quickPanelFor(entry_)) {
    setObjectName(QStringLiteral("vaultEntryTile"));
    SurfaceCard::Options o;
    o.accentColor = vaultCategoryColor(entry_.category);
    o.onTap = std::move(onTap);
    o.onLongPress = std::move(onLongPress);
    o.padding = Spacing::lg;
    o.cornerRadius = VM::cardRadius;
    o.expandChild = true;
    // buildContent() reads entry_ and panel_, so both must be set before this call.
    card_ = new SurfaceCard(buildContent(), o, this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(card_, 1);
}

QWidget* VaultEntryTile::buildContent() {
    const QColor color = vaultCategoryColor(entry_.category);
    const bool credentials = panel_ == QuickPanel::credentials;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setSpacing(Spacing::smPlus);
    top->addWidget(new GradientIconTile(vaultCategoryIcon(entry_.category), color, GradientIconTile::regular, content),
                   0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    auto* line = new QHBoxLayout();
    line->setSpacing(0);
    TextStyle titleStyle = AppTextStyles::bodyMedium().withWeight(700);
    titleStyle.lineHeight = 1.2;
    title_ = new AppText(entry_.title.isEmpty() ? tx("common.unknown") : entry_.title, titleStyle, 1, content);
    // A title may have no marquee, so the pointer is checked before it is tuned.
    if (MarqueeText* marquee = title_->marquee()) {
        marquee->setGap(VM::marqueeGap);
        marquee->setSpeed(VM::marqueeSpeed);
    }
    line->addWidget(title_, 1);
    if (entry_.isFavorite) {
        star_ = new IconView(QStringLiteral("star"), VM::favouriteMark, VaultPalette::favourite, content);
        line->addWidget(star_);
        line->addSpacing(Spacing::xs);
    }
    const QString label = vaultCategoryLabel(entry_.category);
    pill_ = new StatusPill(label, color, {}, content);
    pill_->setObjectName(QStringLiteral("vaultCategoryPill"));
    // Up to three credential rows need the height, so there the pill shares the title's line; for
    // the other panels it gets its own line below the title.
    if (credentials) line->addWidget(pill_);
    titles->addLayout(line);
    if (!credentials) {
        titles->addSpacing(Spacing::sm);
        titles->addWidget(pill_, 0, Qt::AlignLeft);
    }
    top->addLayout(titles, 1);
    v->addLayout(top);
    v->addSpacing(Spacing::smPlus);

    switch (panel_) {
    case QuickPanel::credentials: v->addWidget(buildCredentials()); break;
    case QuickPanel::notes: {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::sm);
        h->addWidget(new IconView(QStringLiteral("note"), VM::rowIcon, Palette::textSecondary, row), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(Spacing::xxs);
        texts->addWidget(new AppText(tx("common.notes"), labelStyle(), 1, row));
        notes_ = new AppText(entry_.notes.trimmed(), AppTextStyles::labelMedium(), VM::notesPreviewLines, row);
        texts->addWidget(notes_);
        // Takes up the spare height of the box, so short notes stay at the top under their label.
        texts->addStretch(1);
        h->addLayout(texts, 1);
        v->addWidget(quickPanel(row));
        break;
    }
    case QuickPanel::attachments: {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, 0, Spacing::md, 0);
        h->setSpacing(Spacing::sm);
        // This stretch and the equal one at the end keep the icon and counts centred across the
        // box.
        h->addStretch(1);
        h->addWidget(new IconView(QStringLiteral("attach_file"), VM::rowIcon, Palette::textSecondary, row));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(Spacing::xs);
        texts->addWidget(new AppText(tx("common.attachments"), labelStyle(), 1, row));
        auto* counts = new QHBoxLayout();
        counts->setSpacing(Spacing::xs);
        // A count appears only when it is above zero: two photos and no files show a single "2",
        // and fileCount_ gets no label.
        if (!entry_.imageUrls.isEmpty()) {
            counts->addWidget(new IconView(QStringLiteral("image"), VM::countIcon, VaultPalette::countIcon, row));
            photoCount_ = new AppText(QString::number(entry_.imageUrls.size()), AppTextStyles::labelMedium(), 1, row);
            counts->addWidget(photoCount_);
        }
        if (!entry_.imageUrls.isEmpty() && !entry_.pdfUrls.isEmpty()) counts->addSpacing(Spacing::mdPlus);
        if (!entry_.pdfUrls.isEmpty()) {
            counts->addWidget(
                new IconView(QStringLiteral("picture_as_pdf"), VM::countIcon, VaultPalette::countIcon, row));
            fileCount_ = new AppText(QString::number(entry_.pdfUrls.size()), AppTextStyles::labelMedium(), 1, row);
            counts->addWidget(fileCount_);
        }
        texts->addLayout(counts);
        h->addLayout(texts, 0);
        h->addStretch(1);
        v->addWidget(quickPanel(row));
        break;
    }
    case QuickPanel::nothing: v->addWidget(noQuickInfo()); break;
    }
    // The other panels expand vertically up to their maximum height; the credentials get a stretch
    // below them instead, which keeps the rows up against the header.
    if (panel_ == QuickPanel::credentials) v->addStretch(1);
    return content;
}

QWidget* VaultEntryTile::buildCredentials() {
    QList<QWidget*> rows;
    // Adds a row to rows_ for the tile and to the local list for the panel, with a spacer before
    // each row but the first. Three credentials give five widgets: row, gap, row, gap, row.
    // Whichever credential is missing, no gap is left at the top or bottom.
    auto row = [this, &rows](VaultDetailRow::Options o) {
        auto* r = new VaultDetailRow(std::move(o));
        rows_ << r;
        if (!rows.isEmpty()) {
            auto* gap = new QWidget;
            gap->setFixedHeight(VM::rowGap);
            rows << gap;
        }
        rows << r;
        return r;
    };
    const QString username = entry_.username.value_or(QString());
    if (!username.isEmpty()) {
        const QString label = tx("common_actions.username");
        // Value and label are captured by copy because the callback runs long after these locals
        // are gone. The flags before it mean not secret and already revealed, so there is no
        // toggle to pass.
        row({QStringLiteral("person_outline"), label, username, false, true, {}, [this, username, label] {
                 copyValue(username, label);
             }});
    }
    const QString password = entry_.password.value_or(QString());
    if (!password.isEmpty()) {
        const QString label = tx("common.password");
        passwordRow_ = row({QStringLiteral("password"), label, password, true, false, [this] { togglePassword(); },
                            [this, password, label] { copyValue(password, label); }});
    }
    const QString pin = entry_.pin.value_or(QString());
    if (!pin.isEmpty()) {
        const QString label = tx("common_actions.pin");
        pinRow_ = row({QStringLiteral("dialpad"), label, pin, true, false, [this] { togglePin(); },
                       [this, pin, label] { copyValue(pin, label); }});
    }
    // The list holds at least one row here, since this panel is chosen only when one of the three
    // values is not empty.
    auto* panel = new InfoPanel(rows);
    panel->setObjectName(QStringLiteral("vaultCredentialsPanel"));
    return panel;
}

QWidget* VaultEntryTile::noQuickInfo() {
    hint_ = new AppText(tx("vault.no_quick_copy"), AppTextStyles::hint().withItalic(), 0);
    hint_->setAlignment(Qt::AlignCenter);
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("vaultNoQuickCopy"));
    // Follows the same height rule as QuickBox, but without fill or border.
    box->setMaximumHeight(VM::quickPanelHeight);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* bl = new QVBoxLayout(box);
    bl->addStretch(1);
    bl->addWidget(hint_);
    bl->addStretch(1);
    hint_->setParent(box);
    return box;
}

// The content comes in without a parent; adding it to the layout makes the box its owner. The box
// itself is parentless until the caller adds it to a layout.
QWidget* VaultEntryTile::quickPanel(QWidget* content) {
    auto* box = new QuickBox(nullptr);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(content);
    return box;
}

// Does not depend on the entry, so tiles with different panels all ask for the same size.
QSize VaultEntryTile::sizeHint() const { return QSize(VM::tileTargetWidth, VM::tileHeight); }

// The row exists only when the entry has a password, hence the check. Password and PIN have
// separate flags, so revealing one leaves the other masked.
void VaultEntryTile::togglePassword() {
    showPassword_ = !showPassword_;
    if (passwordRow_) passwordRow_->setRevealed(showPassword_);
}

void VaultEntryTile::togglePin() {
    showPin_ = !showPin_;
    if (pinRow_) pinRow_->setRevealed(showPin_);
}

void VaultEntryTile::copyValue(const QString& value, const QString& label) {
    // An empty value leaves early, with neither a copy nor a notice.
    if (value.isEmpty()) return;
    copyWithNotice(this, value, label);
}

}  // namespace qw
