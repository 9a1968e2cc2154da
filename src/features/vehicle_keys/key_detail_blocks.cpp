/*
 * Builds the widgets of the key detail view, such as field tables, text lists, tool cards and key
 * options, and wires them to field corrections. Parsers turn JSON into plain structs, and builders
 * turn those into widgets. A long press on a wrapped block walks up the parent chain to the
 * nearest KeyCorrectionScope and runs its action with the field path and, for a single tool or
 * option, its name and current text. Rows and the tool grid place their children by hand, so their
 * height calculation and their placement have to agree.
 */
#include "features/vehicle_keys/key_detail_blocks.h"

#include "core/async.h"
#include "core/translations.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "ui/app_colors.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/vehicle_key_style.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

namespace {
const QString kTag = QStringLiteral("KeyCorrection");
constexpr int kRowPadH = Spacing::sm;
constexpr int kRowPadV = Spacing::xsPlus;

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Asks for a height at the given width first, from the widget and then from its layout. The size
// hint comes last because it knows nothing of the width and would misjudge wrapped text.
int heightIn(QWidget* w, int width) {
    if (w->hasHeightForWidth()) return w->heightForWidth(width);
    if (w->layout() && w->layout()->hasHeightForWidth()) return w->layout()->totalHeightForWidth(width);
    return w->sizeHint().height();
}

// A long press on `surface` opens the correction found above it.
std::function<void()> correctionOnLongPress(QWidget* surface, QString path, std::optional<QString> keyId,
                                            std::optional<QString> current) {
    // The handler is stored and may run after the widget is gone; the QPointer turns null then and
    // the press does nothing.
    QPointer<QWidget> at(surface);
    return [at, path, keyId, current] {
        if (!at) return;
        // The scope is looked up at press time, not when the handler is made, because surfaces are
        // built before they are put under the widget that owns the scope. Without a scope above it
        // the long press has no effect.
        KeyCorrectionScope* scope = findKeyCorrectionScope(at);
        if (!scope) return;
        // A press handler can't await, so the task is handed on instead of being held here.
        detach(scope->open(at->window(), path, keyId, current), at, kTag);
    };
}
}  // namespace

// The owner becomes the QObject parent, which does two jobs: it deletes the scope along with
// itself, and it is where findKeyCorrectionScope() finds the scope, as a direct child of a widget
// on the way up.
KeyCorrectionScope::KeyCorrectionScope(Action action, QWidget* owner) : QObject(owner), action_(std::move(action)) {
    setObjectName(QStringLiteral("keyCorrectionScope"));
}

// The strings are taken by value so that they live in the coroutine's own frame while the action
// is suspended. A scope without an action finishes at once.
QCoro::Task<void> KeyCorrectionScope::open(QWidget* context, QString path, std::optional<QString> keyId,
                                           std::optional<QString> current) const {
    if (!action_) co_return;
    QCoro::Task<void> task = action_(context, path, keyId, current);
    co_await std::move(task);
}

// The nearest scope wins, so one on an inner widget hides one further out. Only direct children of
// each ancestor are searched; a deeper search could pick up a scope that belongs to a neighbouring
// branch. A null start gives null.
KeyCorrectionScope* findKeyCorrectionScope(const QWidget* from) {
    for (const QWidget* w = from; w; w = w->parentWidget())
        if (auto* scope = w->findChild<KeyCorrectionScope*>(QString(), Qt::FindDirectChildrenOnly)) return scope;
    return nullptr;
}

QWidget* keyFieldTapArea(const QString& path, QWidget* child, std::optional<QString> keyId,
                         std::optional<QString> current, int radius) {
    auto* surface = new TappableSurface(child, {}, {}, radius);
    surface->setObjectName(QStringLiteral("keyFieldTapArea"));
    surface->setProperty("fieldPath", path);
    // Set after construction because the handler needs the finished surface as the starting point
    // of its scope search. The surface is returned without a parent, so the caller has to give it
    // one or add it to a layout.
    surface->setOnLongPress(correctionOnLongPress(surface, path, std::move(keyId), std::move(current)));
    return surface;
}

QWidget* keySectionCard(const QString& icon, const QString& title, QWidget* body, const ColorRole& color,
                        QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keySectionCard"));
    auto* v = bareColumn(w, Spacing::sm);
    auto* head = new QWidget(w);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::sm);
    auto* tile = new IconView(icon, IconSize::sm, color, head);
    tile->setBox(KM::sectionTile, keyTint(color, 0.12), Radius::sm);
    h->addWidget(tile);
    auto* t = new AppText(title, AppTextStyles::bodyMediumStrong().withWeight(700), 1, head);
    t->setObjectName(QStringLiteral("keySectionTitle"));
    h->addWidget(t, 1);
    v->addWidget(head);
    auto* card = new CardFrame(Palette::surface, Palette::border, KM::sectionRadius, w);
    auto* cl = new QVBoxLayout(card);
    cl->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    // The card takes the body over, so from here it lives and dies with the section.
    body->setParent(card);
    cl->addWidget(body);
    v->addWidget(card);
    return w;
}

// ---- field rows ----

KeyFieldRow::KeyFieldRow(const KeyFieldEntry& entry, bool striped, QWidget* parent)
    : QWidget(parent), path_(entry.path), striped_(striped) {
    setObjectName(QStringLiteral("keyFieldRow"));
    // A block always counts as present, even when the entry has no value. Without one, a missing
    // or blank value, such as "  ", gets the placeholder instead of an empty label.
    missing_ = !entry.block && (!entry.value || entry.value->trimmed().isEmpty());
    auto* label = new AppText(entry.label, AppTextStyles::bodyMediumSecondary(), KM::fieldLabelLines, this);
    label->setObjectName(QStringLiteral("keyFieldLabel"));
    label_ = label;
    if (entry.block) {
        value_ = entry.block;
        // The row takes ownership of the entry's block, so an entry that carries one can fill only
        // one row.
        value_->setParent(this);
    } else if (missing_) {
        value_ = notSpecifiedPlaceholder(this);
    } else {
        valueText_ = new AppText(*entry.value, AppTextStyles::bodyMedium().withWeight(600), KM::fieldValueLines, this);
        valueText_->setObjectName(QStringLiteral("keyFieldValue"));
        value_ = valueText_;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto sp = sizePolicy();
    // This row has no layout of its own, so the flag is what makes a parent layout call
    // heightForWidth(). sizePolicy() returns a copy, hence the write back below.
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Repeats the measurements of arrange(), and a change to one must be made in the other or the
// children get clipped or leave a gap. With a label 20 high and a value 60 high, the side by side
// row needs 60 plus both paddings; stacked it needs 80 plus both paddings and the gap.
int KeyFieldRow::heightForWidth(int width) const {
    const int inner = std::max(0, width - 2 * kRowPadH);
    if (width >= KM::fieldRowSideBySide) {
        const int valueW = std::max(0, inner - KM::fieldLabelWidth - Spacing::sm);
        return 2 * kRowPadV + std::max(heightIn(label_, KM::fieldLabelWidth), heightIn(value_, valueW));
    }
    return 2 * kRowPadV + heightIn(label_, inner) + Spacing::xs + heightIn(value_, inner);
}

void KeyFieldRow::arrange(int width) {
    // Clamped because a width below the two paddings would otherwise give the children a negative
    // size.
    const int inner = std::max(0, width - 2 * kRowPadH);
    // The limit is compared with the full width, padding included, exactly as in heightForWidth().
    sideBySide_ = width >= KM::fieldRowSideBySide;
    if (sideBySide_) {
        const int valueW = std::max(0, inner - KM::fieldLabelWidth - Spacing::sm);
        label_->setGeometry(kRowPadH, kRowPadV, KM::fieldLabelWidth, heightIn(label_, KM::fieldLabelWidth));
        value_->setGeometry(kRowPadH + KM::fieldLabelWidth + Spacing::sm, kRowPadV, valueW, heightIn(value_, valueW));
    } else {
        const int lh = heightIn(label_, inner);
        label_->setGeometry(kRowPadH, kRowPadV, inner, lh);
        value_->setGeometry(kRowPadH, kRowPadV + lh + Spacing::xs, inner, heightIn(value_, inner));
    }
}

void KeyFieldRow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // With no layout on the row, this is what moves the label and the value to their places.
    arrange(width());
}

void KeyFieldRow::paintEvent(QPaintEvent*) {
    if (!striped_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Palette::raised(), 0.55));
    p.drawRoundedRect(QRectF(rect()), Radius::sm, Radius::sm);
}

QWidget* keyFieldTable(const QList<KeyFieldEntry>& entries, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keyFieldTable"));
    auto* v = bareColumn(w, 0);
    for (int i = 0; i < entries.size(); ++i) {
        // Index 0 stays plain and index 1 is striped, so every second row is shaded. The row gets
        // no parent here because the tap surface wraps it.
        auto* row = new KeyFieldRow(entries[i], i % 2 == 1);
        v->addWidget(keyFieldTapArea(entries[i].path, row, std::nullopt, std::nullopt, Radius::sm));
    }
    return w;
}

// ---- text lists ----

QWidget* keyTextList(const QStringList& tokens, bool numbered, bool placeholder, const QString& path, QWidget* parent) {
    const QStringList texts = VehicleKeyText::instance().textsFor(tokens);
    if (texts.isEmpty()) {
        // Callers that pass no placeholder must be ready for null. With one, the empty field can
        // still be long-pressed, which is how a first value gets suggested.
        if (!placeholder) return nullptr;
        auto* tap = keyFieldTapArea(path, notSpecifiedPlaceholder());
        tap->setParent(parent);
        return tap;
    }
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("keyTextList"));
    auto* v = bareColumn(list, Spacing::xs);
    for (int i = 0; i < texts.size(); ++i) {
        auto* line = new QWidget(list);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Spacing::xs);
        // Numbers count the resolved texts and not the tokens passed in, so three texts read "1.",
        // "2.", "3." whatever the token list held.
        const QString marker = numbered ? QString::number(i + 1) + QLatin1Char('.') : QStringLiteral("•");
        auto* m = new AppText(marker, AppTextStyles::bodyMedium().withWeight(700).withColor(KP::accent()), 1, line);
        m->setObjectName(QStringLiteral("keyTextMarker"));
        // A fixed marker width makes all lines start at the same x, whether the number has one
        // digit or two, as long as it fits.
        m->setFixedWidth(numbered ? KM::markerWidthNumber : KM::markerWidthBullet);
        h->addWidget(m, 0, Qt::AlignTop);
        auto* t = new AppText(texts[i], AppTextStyles::bodyMedium(), KM::fieldValueLines, line);
        t->setObjectName(QStringLiteral("keyTextLine"));
        h->addWidget(t, 1);
        v->addWidget(line);
    }
    auto* tap = keyFieldTapArea(path, list);
    tap->setParent(parent);
    return tap;
}

// ---- methods ----

std::vector<ProgrammingMethod> programmingMethodsOf(const Json* value) {
    std::vector<ProgrammingMethod> out;
    // A missing or non-array value gives an empty list, for which keyMethodChips() builds nothing.
    if (!value || !value->is_array()) return out;
    for (const Json& item : *value) {
        // Unknown entries are skipped, while order and repeats are kept: ["eeprom", "x", "obd"]
        // gives eeprom, then obd.
        if (!item.is_string()) continue;
        if (item == "obd") out.push_back(ProgrammingMethod::obd);
        if (item == "eeprom") out.push_back(ProgrammingMethod::eeprom);
    }
    return out;
}

QWidget* keyMethodChips(const std::vector<ProgrammingMethod>& methods, QWidget* parent) {
    // Returns null rather than an empty widget, so callers need to check before adding the result
    // to a layout.
    if (methods.empty()) return nullptr;
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keyMethodChips"));
    auto* wrap = new WrapLayout(Spacing::xsPlus, Spacing::xs, w);
    for (ProgrammingMethod m : methods) {
        const bool obd = m == ProgrammingMethod::obd;
        KeyPillStyle s{obd ? KP::accent : KP::amber};
        s.fill = 0.12;
        s.border = 0.3;
        s.iconSize = IconSize::xs;
        s.textStyle = AppTextStyles::caption().withWeight(600);
        wrap->addWidget(keyPill(
            obd ? QStringLiteral("usb") : QStringLiteral("memory"),
            translate(obd ? QStringLiteral("vehicle_key.method.obd") : QStringLiteral("vehicle_key.method.eeprom")),
            s));
    }
    return w;
}

// ---- tools ----

std::vector<KeyTool> keyToolsOf(const Json* value) {
    std::vector<KeyTool> out;
    if (!value || !value->is_array()) return out;
    for (const Json& item : *value) {
        // Entries that aren't objects are dropped, but an object lacking features or notes still
        // makes a tool.
        if (!item.is_object()) continue;
        KeyTool t;
        t.name = textOfValue(memberOf(item, "name"));
        t.features = textListOf(item, "features");
        t.notes = textListOf(item, "notes");
        const Json* rec = memberOf(item, "recommended");
        // Only a JSON true counts; a missing member, the string "true" or the number 1 all give
        // false. The type test has to come first, because get<bool>() throws on another type.
        t.recommended = rec && rec->is_boolean() && rec->get<bool>();
        out.push_back(std::move(t));
    }
    return out;
}

// Flattens one tool into the current value of its correction: name, feature labels, then note
// texts, joined by the separator. A tool with two features and one note therefore gives four
// parts.
QString keyToolCorrectionText(const KeyTool& tool) {
    QStringList parts{tool.name};
    for (const QString& f : tool.features) parts << keyValueLabel(QStringLiteral("feature"), f);
    parts << VehicleKeyText::instance().textsFor(tool.notes);
    return parts.join(QStringLiteral(" · "));
}

QWidget* recommendedBadge(QWidget* parent) {
    KeyPillStyle s{KP::amber};
    s.fill = 0.12;
    s.border = 0.3;
    s.radius = KM::chipRadius;
    s.iconSize = KM::starIcon;
    s.padH = Spacing::xsPlus;
    s.padV = Spacing::xxs;
    s.textStyle = AppTextStyles::overline().withWeight(700);
    QWidget* b = keyPill(QStringLiteral("star"), tx("vehicle_key.recommended"), s, parent);
    b->setObjectName(QStringLiteral("keyRecommendedBadge"));
    return b;
}

KeyToolCard::KeyToolCard(KeyTool tool, QWidget* parent) : QWidget(parent), tool_(std::move(tool)) {
    setObjectName(QStringLiteral("keyToolCard"));
    const QStringList notes = VehicleKeyText::instance().textsFor(tool_.notes);
    // Judged by the resolved note texts, not the tokens, so notes that yield no text don't produce
    // a chevron that opens an empty body.
    expandable_ = !tool_.features.isEmpty() || !notes.isEmpty();
    auto* frame = new CardFrame(Palette::surface, Palette::border, KM::toolRadius, this);
    auto* outer = bareColumn(this, 0);
    outer->addWidget(frame);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(Spacing::md, Spacing::smPlus, Spacing::md, Spacing::smPlus);
    v->setSpacing(Spacing::sm);
    auto* head = new QWidget(frame);
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("precision_manufacturing"), IconSize::sm, KP::accent, head));
    auto* name = new AppText(tool_.name, AppTextStyles::bodyMedium().withWeight(600), 2, head);
    name->setObjectName(QStringLiteral("keyToolName"));
    h->addWidget(name, 1);
    if (tool_.recommended) h->addWidget(recommendedBadge(head));
    if (expandable_) {
        chevron_ = new IconView(QStringLiteral("expand_more"), IconSize::md, Palette::textSecondary, head);
        h->addWidget(chevron_);
    }
    v->addWidget(head);
    if (expandable_) {
        // The body exists only on expandable cards, which is why toggle() tests the flag before
        // touching it.
        bodyPart_ = new QWidget(frame);
        auto* bv = bareColumn(bodyPart_, Spacing::xs);
        if (!tool_.features.isEmpty()) {
            auto* tags = new QWidget(bodyPart_);
            auto* wrap = new WrapLayout(Spacing::xsPlus, tags);
            for (const QString& f : tool_.features) {
                KeyPillStyle s{KP::accent};
                s.fill = 0.08;
                s.border = 0;
                s.radius = KM::chipRadius;
                s.padV = Spacing::xxs;
                wrap->addWidget(keyPill({}, keyValueLabel(QStringLiteral("feature"), f), s));
            }
            bv->addWidget(tags);
        }
        for (const QString& n : notes)
            bv->addWidget(new AppText(QStringLiteral("• ") + n,
                                      AppTextStyles::bodySmall().withItalic().withColor(Palette::textSecondary()),
                                      KM::toolNoteLines, bodyPart_));
        // Hidden widgets take no room in a layout, so a collapsed card is only as high as its
        // head.
        bodyPart_->hide();
        v->addWidget(bodyPart_);
    }
}

void KeyToolCard::toggle() {
    // Cards with nothing to unfold have no body part, so the calls below would go through a
    // pointer that was never given a widget.
    if (!expandable_) return;
    expanded_ = !expanded_;
    bodyPart_->setVisible(expanded_);
    if (chevron_) chevron_->setIcon(expanded_ ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("expand_more"));
    // The card's height has changed, and the layouts above only measure again once they are told.
    updateGeometry();
}

KeyToolGrid::KeyToolGrid(std::vector<KeyTool> tools, QString path, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyToolGrid"));
    for (KeyTool& t : tools) {
        // Name and correction text are taken before the tool is moved into its card; after the
        // move its strings can no longer be relied on.
        const QString name = t.name;
        const QString current = keyToolCorrectionText(t);
        auto* card = new KeyToolCard(std::move(t));
        cards_ << card;
        auto* surface = new TappableSurface(card, {}, {}, KM::toolRadius, this);
        surface->setObjectName(QStringLiteral("keyToolSurface"));
        QPointer<KeyToolCard> c(card);
        QPointer<KeyToolGrid> self(this);
        // Both pointers are guarded because the handler is stored on the surface and the card and
        // the grid each have their own lifetime.
        surface->setOnTap([c, self] {
            if (!c || !c->expandable()) return;
            c->toggle();
            // The outer layout measures the grid and not the single cards, so the grid has to
            // announce the change itself for heightForWidth() to be asked again.
            if (self) self->updateGeometry();
        });
        // Name and text single out this tool, while the path is the same for the whole grid.
        surface->setOnLongPress(correctionOnLongPress(surface, path, name, current));
        cells_ << surface;
    }
    auto sp = sizePolicy();
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

// Measures and places with one loop, so the reported height and the real positions can't drift
// apart; only apply moves widgets. In two columns, cells 40, 60 and 50 high form rows of 60 and
// 50, and the result is 110 plus one gap. Halving the width drops an odd pixel.
int KeyToolGrid::place(int width, bool apply) const {
    columns_ = width >= KM::toolGridTwoColumns ? 2 : 1;
    const int cellW = columns_ == 2 ? (width - Spacing::sm) / 2 : width;
    int y = 0;
    for (int i = 0; i < cells_.size(); i += columns_) {
        int rowH = 0;
        for (int c = 0; c < columns_ && i + c < cells_.size(); ++c)
            rowH = std::max(rowH, heightIn(cells_[i + c], cellW));
        // Each cell keeps its own height instead of being stretched to the row, so an expanded
        // card doesn't pull its neighbour taller.
        if (apply)
            for (int c = 0; c < columns_ && i + c < cells_.size(); ++c)
                cells_[i + c]->setGeometry(c * (cellW + Spacing::sm), y, cellW, heightIn(cells_[i + c], cellW));
        y += rowH + Spacing::sm;
    }
    // The loop adds a gap after every row, and the last one is taken off again. An empty grid has
    // no gap to remove and would otherwise report a negative height.
    return cells_.isEmpty() ? 0 : y - Spacing::sm;
}

int KeyToolGrid::heightForWidth(int width) const { return place(width, false); }

void KeyToolGrid::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place(width(), true);
}

// ---- key options ----

KeyOptionStatusStyle keyOptionStatusStyle(const std::optional<QString>& status) {
    // Picks colour, icon and whether the status is also spelled out on a line of its own. A plain
    // pass or fail is told by its badge alone, while the less obvious states set the flag and get
    // a text line in KeyOptionRow.
    const QString s = status.value_or(QString());
    if (s == QLatin1String("passed")) return {KP::passed, QStringLiteral("check"), false};
    if (s == QLatin1String("failed")) return {KP::failed, QStringLiteral("close"), false};
    if (s == QLatin1String("mixed")) return {KP::amber, QStringLiteral("change_history"), true};
    if (s == QLatin1String("direct_program")) return {KP::passed, QStringLiteral("swap_horiz"), true};
    if (s == QLatin1String("can_be_unlocked")) return {KP::amber, QStringLiteral("lock_open"), true};
    if (s == QLatin1String("not_available")) return {KP::untested, QStringLiteral("block"), true};
    if (s == QLatin1String("not_recommended")) return {KP::amber, QStringLiteral("thumb_down"), true};
    // A missing, "untested" or unknown status ends up here, so a new token shows a neutral badge
    // and no line until it gets a case above.
    return {KP::untested, QStringLiteral("remove"), false};
}

// Spells out the status even where the row shows only a badge, with "untested" standing in for a
// missing one. The status note joins in only if it isn't blank, so no empty part appears between
// separators.
QString keyOptionCorrectionText(const KeyOption& option) {
    QStringList parts{option.name,
                      keyValueLabel(QStringLiteral("test_status"), option.status.value_or(QStringLiteral("untested")))};
    if (option.statusNote && !option.statusNote->trimmed().isEmpty()) parts << *option.statusNote;
    parts << VehicleKeyText::instance().textsFor(option.notes);
    return parts.join(QStringLiteral(" · "));
}

KeyOptionRow::KeyOptionRow(const KeyOption& option, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("keyOptionRow"));
    const KeyOptionStatusStyle style = keyOptionStatusStyle(option.status);
    icon_ = style.icon;
    line_ = style.line;
    auto* v = bareColumn(this, Spacing::xxs);
    v->setContentsMargins(Spacing::sm, Spacing::xsPlus, Spacing::sm, Spacing::xsPlus);
    auto* first = new QWidget(this);
    auto* h = new QHBoxLayout(first);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::sm);
    h->addWidget(new IconView(QStringLiteral("key"), IconSize::xs, KP::violet, first));
    auto* name = new AppText(option.name, AppTextStyles::bodyMedium().withWeight(600), 2, first);
    name->setObjectName(QStringLiteral("keyOptionName"));
    h->addWidget(name, 1);
    if (option.recommended) {
        auto* star = new IconView(QStringLiteral("star"), IconSize::sm, KP::amber, first);
        star->setObjectName(QStringLiteral("keyOptionStar"));
        h->addWidget(star);
    }
    auto* badge = new IconView(style.icon, IconSize::xs, style.color, first);
    badge->setObjectName(QStringLiteral("keyOptionBadge"));
    // A radius of half the box makes the badge a circle; dividing by 2.0 keeps the half pixel of
    // an odd size.
    badge->setBox(KM::optionBadge, keyTint(style.color, 0.12), KM::optionBadge / 2.0, keyTint(style.color, 0.35));
    h->addWidget(badge);
    v->addWidget(first);
    // Wraps a line in a holder with a left margin and appends it to the row. The holder takes the
    // widget over, so callers create it without a parent, and the order of the calls is the order
    // on screen.
    auto indented = [this, v](QWidget* w) {
        auto* holder = new QWidget(this);
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(KM::optionIndent, 0, 0, 0);
        w->setParent(holder);
        hl->addWidget(w);
        v->addWidget(holder);
    };
    // The flag is set only for statuses matched by name, so option.status holds a value whenever
    // this line is built.
    if (style.line) {
        auto* status = new AppText(keyValueLabel(QStringLiteral("test_status"), option.status),
                                   AppTextStyles::caption().withWeight(600).withColor(style.color()), 2);
        status->setObjectName(QStringLiteral("keyOptionStatusLine"));
        indented(status);
    }
    for (const QString& n : VehicleKeyText::instance().textsFor(option.notes))
        indented(new AppText(QStringLiteral("• ") + n, AppTextStyles::caption().withColor(Palette::textSecondary()),
                             KM::noteLines));
}

QWidget* keyOptionList(const std::vector<KeyOption>& options, const QStringList& noteTokens, const QString& path,
                       QWidget* parent) {
    const QStringList notes = VehicleKeyText::instance().textsFor(noteTokens);
    // The placeholder appears only when there is neither an option nor a note text; note tokens
    // that resolve to nothing don't count.
    if (options.empty() && notes.isEmpty()) {
        QWidget* tap = keyFieldTapArea(path, notSpecifiedPlaceholder());
        tap->setParent(parent);
        return tap;
    }
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("keyOptionList"));
    auto* v = bareColumn(w, Spacing::sm);
    // Each row has its own tap area carrying the option's name and text, so a long press corrects
    // that option and not the whole list. The shared notes further down have no such area.
    for (const KeyOption& o : options)
        v->addWidget(keyFieldTapArea(path, new KeyOptionRow(o), o.name, keyOptionCorrectionText(o), Radius::card));
    if (!notes.isEmpty()) {
        v->addSpacing(Spacing::xs);
        auto* divider = new QWidget(w);
        divider->setFixedHeight(Layout::hairline);
        // A plain QWidget doesn't fill its background by itself; with this on it paints the
        // palette's Window colour, which is why the border colour is set under that role.
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, Palette::border());
        divider->setPalette(pal);
        v->addWidget(divider);
        // The notes hang closer under their header than the rows stand apart.
        auto* block = new QWidget(w);
        auto* bv = bareColumn(block, Spacing::xs);
        bv->addWidget(new AppText(tx("vehicle_key.notes_header"),
                                  AppTextStyles::caption().withWeight(700).withColor(Palette::textSecondary()), 1,
                                  block));
        auto* lines = new QWidget(block);
        auto* lv = bareColumn(lines, Spacing::sm);
        for (const QString& n : notes)
            lv->addWidget(new AppText(QStringLiteral("• ") + n, AppTextStyles::bodySmall(), KM::noteLines, lines));
        bv->addWidget(lines);
        v->addWidget(block);
    }
    return w;
}

}  // namespace qw
