/*
 * Turns one key record into the four tab bodies, each a fixed run of titled section cards. Small
 * helpers read a dotted path from the record and reduce it to optional text, a token list, a
 * translated label or a catalogue text, and entry() joins that value with its label and path for a
 * table. An absent value travels as nullopt or nullptr down to the blocks, so the sections
 * themselves do not depend on what the record holds. TabBuilder collects the sections in call
 * order, and its finish() must come last. The record is only read while a tab is being built.
 */
#include "features/vehicle_keys/key_detail_tabs.h"

#include "core/translations.h"
#include "features/vehicle_keys/key_detail_blocks.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/vehicle_key_info.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/style/vehicle_key_style.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace KM = VehicleKeyMetrics;
namespace KP = VehicleKeyPalette;

namespace {
// Keys are plain ASCII literals; fromLatin1() would garble UTF-8 text in one. The same holds for
// the record paths below.
QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// The sections one under another, scrolling, 16 around and between.
class TabBuilder {
public:
    // The body starts without a parent and belongs to nobody until finish() gives it one, so every
    // builder has to end in finish().
    explicit TabBuilder(const char* name) : inner_(new QWidget) {
        inner_->setObjectName(QString::fromLatin1(name));
        v_ = new QVBoxLayout(inner_);
        v_->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
        v_->setSpacing(Spacing::lg);
    }
    // The icon is a plain name, while the title is a translation key and goes through tx(). The
    // cards stand in the order of the calls.
    void section(const char* icon, const char* title, QWidget* body, const ColorRole& color = KP::accent) {
        v_->addWidget(keySectionCard(QString::fromLatin1(icon), tx(title), body, color, inner_));
    }
    // The stretch gathers spare height below the last card instead of spreading the cards apart. A
    // section added after this call would land beneath the stretch. With a null parent the caller
    // owns the returned widget.
    QWidget* finish(QWidget* parent) {
        v_->addStretch(1);
        inner_->setParent(parent);
        return inner_;
    }

private:
    QWidget* inner_;
    QVBoxLayout* v_;
};

// A column of blocks; null blocks (lists with nothing to show) take no room.
QWidget* stack(std::initializer_list<QWidget*> blocks, int gap = Spacing::sm) {
    // Adding a block to the layout makes it a child of this widget, which has no parent of its own
    // yet and is passed on to a section card.
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(gap);
    for (QWidget* b : blocks)
        if (b) v->addWidget(b);
    return w;
}

// The result can be null, so code that looks into the node itself, such as benchSection() or the
// chip_integrated row, tests the pointer first.
const Json* at(const VehicleKeyRecord& r, const char* path) { return r.valueAt(QString::fromLatin1(path)); }
std::optional<QString> text(const VehicleKeyRecord& r, const char* path) { return trimmedTextOf(at(r, path)); }
QStringList list(const VehicleKeyRecord& r, const char* path) { return textListOf(at(r, path)); }
// An absent value returns before the lookup, so the row gets no value rather than a label made
// from nothing. For example, a key.cloneable of "yes" is looked up as "yes" in the group "tri".
std::optional<QString> label(const VehicleKeyRecord& r, const char* path, const char* group) {
    const auto v = text(r, path);
    if (!v) return std::nullopt;
    return keyValueLabel(QString::fromLatin1(group), v);
}
// The field holds a catalogue token, not readable text. An absent token is handed on as nullopt,
// since textFor() takes the optional as it is.
std::optional<QString> catalogue(const VehicleKeyRecord& r, const char* path) {
    return VehicleKeyText::instance().textFor(text(r, path));
}
// An empty list becomes nullopt, so it reads as no value, just like an absent text field. "A" and
// "B" with ", " give "A, B".
std::optional<QString> joined(const QStringList& items, const QString& sep) {
    if (items.isEmpty()) return std::nullopt;
    return items.join(sep);
}
// The label key is translated here, while the path stays as written because corrections are
// addressed by it. Rows that show a widget pass nullopt as the value; if the block is null as
// well, the row simply has nothing to show.
KeyFieldEntry entry(const char* labelKey, const char* path, std::optional<QString> value, QWidget* block = nullptr) {
    return KeyFieldEntry{tx(labelKey), std::move(value), block, QString::fromLatin1(path)};
}
// One path serves both for reading the list and for correcting it, so the two cannot drift apart.
QWidget* textList(const VehicleKeyRecord& r, const char* path, bool numbered, bool placeholder) {
    return keyTextList(list(r, path), numbered, placeholder, QString::fromLatin1(path));
}
// Looks at the stored tokens, before any catalogue lookup. It is used where two lists share a
// section: the first list may show the placeholder only when the second has no tokens.
bool rawListEmpty(const VehicleKeyRecord& r, const char* path) { return list(r, path).isEmpty(); }

// Callers add this pill under a method table only when hasEeprom() finds that method among the
// parsed ones.
QWidget* eepromWarning() {
    KeyPillStyle s{KP::amber};
    s.fill = 0.08;
    s.border = 0.25;
    s.radius = Radius::sm;
    s.iconSize = IconSize::sm;
    s.iconGap = Spacing::sm;
    s.padH = Spacing::md;
    s.padV = Spacing::sm;
    s.textStyle = AppTextStyles::bodySmall().withWeight(600);
    s.maxLines = 0;
    QWidget* w = keyPill(QStringLiteral("warning"), tx("vehicles.helper_method_eeprom_warning"), s);
    // The fixed vertical policy keeps the pill at the height of its text when the column has room
    // to spare, while its width may still follow the card.
    w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    w->setObjectName(QStringLiteral("keyEepromWarning"));
    return w;
}

bool hasEeprom(const std::vector<ProgrammingMethod>& m) {
    return std::find(m.begin(), m.end(), ProgrammingMethod::eeprom) != m.end();
}

// The chip factory runs once for each item, and the wrap layout takes over the chips it returns.
// Both the chips and the placeholder end up in the tap area, so an empty field can be corrected
// too.
QWidget* chipsOrPlaceholder(const char* path, const QStringList& items,
                            const std::function<QWidget*(const QString&)>& chip, int gap) {
    QWidget* body;
    if (items.isEmpty()) {
        body = notSpecifiedPlaceholder();
    } else {
        body = new QWidget;
        auto* wrap = new WrapLayout(gap, body);
        for (const QString& i : items) wrap->addWidget(chip(i));
    }
    return keyFieldTapArea(QString::fromLatin1(path), body);
}

// Gives the bare placeholder when the bench node is absent, is not an object or has no members. An
// object with members gets the whole table, even if none of them holds a usable value. The
// optional lists and tools follow below the table.
QWidget* benchSection(const VehicleKeyRecord& r) {
    const Json* bench = at(r, "programming.bench");
    if (!bench || !bench->is_object() || bench->empty()) return notSpecifiedPlaceholder();
    // These three shorten the reads: b("dump_size") gives "programming.bench.dump_size", bl reads
    // such a path as a list and bt as trimmed text.
    auto b = [&r](const char* field) { return std::string("programming.bench.") + field; };
    auto bl = [&](const char* field) { return textListOf(r.valueAt(QString::fromStdString(b(field)))); };
    auto bt = [&](const char* field) { return trimmedTextOf(r.valueAt(QString::fromStdString(b(field)))); };
    // Each token gets its own label before joining, because the label lookup takes a single token
    // and not a joined line.
    QStringList readMethods;
    for (const QString& m : bl("read_methods")) readMethods << keyValueLabel(QStringLiteral("read_method"), m);
    // The unit is added only to a value that exists: "350" becomes "350 °C", while a missing
    // temperature stays nullopt instead of turning into a lone unit.
    std::optional<QString> temp = bt("rework_temp_c");
    if (temp) temp = *temp + QStringLiteral(" °C");
    std::optional<QString> difficulty = bt("desolder_difficulty");
    if (difficulty) difficulty = keyValueLabel(QStringLiteral("difficulty"), difficulty);
    // The table has the same thirteen entries whatever the bench object holds; those without a
    // value carry nullopt. The two locations are catalogue tokens, read methods and difficulty are
    // translated labels, and the other values appear as stored. A new row needs its full path
    // written out, as entry() does not add the bench prefix.
    const QList<KeyFieldEntry> rows = {
        entry("vehicle_key.field.programming_bench_original_chips", "programming.bench.original_chips",
              joined(bl("original_chips"), QStringLiteral(", "))),
        entry("vehicle_key.field.programming_bench_allowed_chips", "programming.bench.allowed_chips",
              joined(bl("allowed_chips"), QStringLiteral(", "))),
        entry("vehicle_key.field.programming_bench_memory_chip", "programming.bench.memory_chip", bt("memory_chip")),
        entry("vehicle_key.field.programming_bench_chip_package", "programming.bench.chip_package", bt("chip_package")),
        entry("vehicle_key.field.programming_bench_dump_size", "programming.bench.dump_size", bt("dump_size")),
        entry("vehicle_key.field.programming_bench_read_methods", "programming.bench.read_methods",
              joined(readMethods, QStringLiteral(" · "))),
        entry("vehicle_key.field.programming_bench_adapters", "programming.bench.adapters",
              joined(bl("adapters"), QStringLiteral(", "))),
        entry("vehicle_key.field.programming_bench_rework_temp_c", "programming.bench.rework_temp_c", temp),
        entry("vehicle_key.field.programming_bench_desolder_difficulty", "programming.bench.desolder_difficulty",
              difficulty),
        entry("vehicle_key.field.programming_bench_dump_keys", "programming.bench.dump_keys", bt("dump_keys")),
        entry("vehicle_key.field.programming_bench_module_location", "programming.bench.module_location",
              catalogue(r, "programming.bench.module_location")),
        entry("vehicle_key.field.programming_bench_immo_location", "programming.bench.immo_location",
              catalogue(r, "programming.bench.immo_location")),
        entry("vehicle_key.field.programming_bench_donor_vehicles", "programming.bench.donor_vehicles",
              joined(bl("donor_vehicles"), QStringLiteral("; "))),
    };
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    v->addWidget(keyFieldTable(rows));
    // The sub-heading and its list are built together, so a record without reading options gets no
    // heading.
    const QStringList reading = bl("reading_options");
    if (!reading.isEmpty()) {
        // The list hangs closer under its sub-heading than the blocks stand apart.
        auto* block = new QWidget;
        auto* bv = bareColumn(block, Spacing::xs);
        bv->addWidget(new AppText(tx("vehicle_key.field.programming_bench_reading_options"),
                                  AppTextStyles::bodyMediumSecondary().withWeight(700), 1));
        // With the placeholder switched off, keyTextList() returns nullptr when it has nothing to
        // show. That must not reach addWidget(), hence the test here and on the two lists below.
        if (QWidget* l = keyTextList(reading, false, false, QStringLiteral("programming.bench.reading_options")))
            bv->addWidget(l);
        v->addWidget(block);
    }
    if (QWidget* l = keyTextList(bl("instructions"), false, false, QStringLiteral("programming.bench.instructions")))
        v->addWidget(l);
    // The three note lists run on as one, read notes first, then write notes, then general ones.
    // The merged list carries a single path, that of the general notes.
    if (QWidget* l = keyTextList(bl("read_notes") + bl("write_notes") + bl("notes"), false, false,
                                 QStringLiteral("programming.bench.notes")))
        v->addWidget(l);
    const QStringList recommended = bl("recommended_tools");
    if (!recommended.isEmpty()) {
        std::vector<KeyTool> tools;
        // The record stores only names here, so features and notes stay empty and the last member
        // marks every one of these tools as recommended.
        for (const QString& name : recommended) tools.push_back(KeyTool{name, {}, {}, true});
        // This comes on top of the column's own spacing, so the tool cards stand a little further
        // off than the lists above.
        v->addSpacing(Spacing::xs);
        v->addWidget(new KeyToolGrid(std::move(tools), QStringLiteral("programming.bench.recommended_tools")));
    }
    return w;
}
}  // namespace

// Collects most values in place and prepares beforehand those that need a type check or are used
// twice. Its sections are fixed: a missing value changes what a card holds, not whether the card
// is there.
QWidget* makeKeyProgrammingTab(const VehicleKeyRecord& r, QWidget* parent) {
    TabBuilder tab("keyProgrammingTab");
    const Json* integrated = at(r, "key.chip_integrated");
    std::optional<QString> integratedText;
    // Only a real JSON boolean counts. False is a value and shows the "no" label, whereas null, a
    // string or an absent field leaves the row without one.
    if (integrated && integrated->is_boolean())
        integratedText = keyValueLabel(QStringLiteral("tri"),
                                       integrated->get<bool>() ? QStringLiteral("yes") : QStringLiteral("no"));
    std::optional<QString> slotCount;
    // The test is on the optional and not on the number, so a returned 0 would be shown as "0" and
    // not treated as missing.
    if (const auto n = shownWholeNumberOf(at(r, "programming.key_slots"))) slotCount = QString::number(*n);
    // chipLineOf() returns a plain string, so emptiness has to be turned into nullopt in the table
    // below to mark the row as having no value.
    const QString chip = chipLineOf(r);
    tab.section("tune", "vehicle_key.section_overview",
                keyFieldTable({
                    entry("vehicle_key.field.programming_system", "programming.system", text(r, "programming.system")),
                    entry("vehicle_key.field.key_chip", "key.chip",
                          chip.isEmpty() ? std::nullopt : std::optional<QString>(chip)),
                    entry("vehicle_key.cloneable", "key.cloneable", label(r, "key.cloneable", "tri")),
                    entry("vehicle_key.field.programming_remote_pairing", "programming.remote_pairing",
                          label(r, "programming.remote_pairing", "remote_pairing")),
                    entry("vehicle_key.field.key_chip_integrated", "key.chip_integrated", integratedText),
                    entry("vehicle_key.field.programming_stable_power", "programming.stable_power",
                          label(r, "programming.stable_power", "power")),
                    entry("vehicle_key.field.programming_extra_cables", "programming.extra_cables",
                          label(r, "programming.extra_cables", "tri")),
                    entry("vehicle_key.field.programming_dealer_key_prep", "programming.dealer_key_prep",
                          label(r, "programming.dealer_key_prep", "tri")),
                    entry("vehicle_key.field.programming_key_slots", "programming.key_slots", slotCount),
                    entry("vehicle_key.field.programming_backup_key_slot", "programming.backup_key_slot",
                          catalogue(r, "programming.backup_key_slot")),
                }));
    // Parsed once and used twice, for the chips and for the warning, so the two always agree.
    // Without methods keyMethodChips() returns nullptr and the row has neither value nor block.
    const auto addKey = programmingMethodsOf(at(r, "programming.add_key_methods"));
    tab.section("add_circle_outline", "vehicles.helper_section_add_key",
                stack({keyFieldTable({entry("vehicles.helper_field_method", "programming.add_key_methods", std::nullopt,
                                            keyMethodChips(addKey))}),
                       hasEeprom(addKey) ? eepromWarning() : nullptr}));
    // Judged apart from the add-key methods, so a record can show the warning in both sections.
    // Both pills then bear the same object name, and a search for a single child by that name
    // finds just one of them.
    const auto akl = programmingMethodsOf(at(r, "programming.akl_methods"));
    tab.section(
        "refresh", "vehicles.helper_section_akl",
        stack({keyFieldTable(
                   {entry("vehicles.helper_field_method", "programming.akl_methods", std::nullopt, keyMethodChips(akl)),
                    entry("vehicle_key.field.programming_akl_erases_keys", "programming.akl_erases_keys",
                          label(r, "programming.akl_erases_keys", "akl_erase"))}),
               hasEeprom(akl) ? eepromWarning() : nullptr}));
    // The two lists share one placeholder, carried by the instructions and allowed only when there
    // are no note tokens. With no instructions and two notes only the notes show; with neither
    // list filled, one placeholder shows and not two.
    tab.section("usb", "vehicle_key.section_obd",
                stack({keyFieldTable({entry("vehicle_key.field.programming_obd_location", "programming.obd.location",
                                            catalogue(r, "programming.obd.location"))}),
                       textList(r, "programming.obd.instructions", true, rawListEmpty(r, "programming.obd.notes")),
                       textList(r, "programming.obd.notes", false, false)}));
    std::vector<KeyTool> tools = keyToolsOf(at(r, "programming.obd.tools"));
    // Recommended tools move to the front while both groups keep the record's order: A, B
    // (recommended), C, D (recommended) becomes B, D, A, C. A plain partition could shuffle the
    // tools within a group.
    std::stable_partition(tools.begin(), tools.end(), [](const KeyTool& t) { return t.recommended; });
    // The emptiness test is complete before the list is moved into the grid. The grid receives the
    // path itself, so only the placeholder needs a tap area here.
    tab.section("build", "vehicles.helper_section_programmers",
                tools.empty() ? keyFieldTapArea(QStringLiteral("programming.obd.tools"), notSpecifiedPlaceholder())
                              : new KeyToolGrid(std::move(tools), QStringLiteral("programming.obd.tools")));
    tab.section("developer_board", "vehicle_key.section_bench", benchSection(r), KP::amber);
    tab.section("settings_remote", "vehicle_key.section_remote_manual",
                stack({textList(r, "programming.remote_manual_notes", false, true)}));
    // The option lists are taken as members of this node, but the path handed over is still the
    // full one from the record's root, because corrections need it. The two option sections differ
    // only in member names and title.
    const Json& key = r.section("key");
    tab.section("key", "vehicle_key.aftermarket_keys",
                keyOptionList(keyOptionsOf(memberOf(key, "aftermarket_keys")), textListOf(key, "aftermarket_notes"),
                              QStringLiteral("key.aftermarket_keys")),
                KP::violet);
    tab.section("key", "vehicle_key.oem_keys",
                keyOptionList(keyOptionsOf(memberOf(key, "oem_keys")), textListOf(key, "oem_notes"),
                              QStringLiteral("key.oem_keys")),
                KP::violet);
    tab.section("note", "vehicle_key.section_key_notes", stack({textList(r, "key.notes", false, true)}), KP::violet);
    return tab.finish(parent);
}

// The blade profile is shown as stored, while the blade source is a token translated in its own
// group. The cutting notes ask for no placeholder, because the table above them already fills the
// card.
QWidget* makeKeyCuttingTab(const VehicleKeyRecord& r, QWidget* parent) {
    TabBuilder tab("keyCuttingTab");
    tab.section("content_cut", "vehicles.helper_section_cutting",
                stack({keyFieldTable({entry("vehicle_key.field.cutting_blade_profile", "cutting.blade_profile",
                                            text(r, "cutting.blade_profile")),
                                      entry("vehicle_key.field.cutting_blade_source", "cutting.blade_source",
                                            label(r, "cutting.blade_source", "blade_source"))}),
                       textList(r, "cutting.notes", false, false)}));
    // The codes are shown as stored, one to a line, without markers or a catalogue lookup; that is
    // why they do not go through textList().
    const QStringList series = list(r, "cutting.code_series");
    QWidget* seriesBody;
    if (series.isEmpty()) {
        seriesBody = notSpecifiedPlaceholder();
    } else {
        seriesBody = new QWidget;
        auto* v = new QVBoxLayout(seriesBody);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Spacing::xs);
        for (const QString& s : series) v->addWidget(new AppText(s, AppTextStyles::bodyMedium(), KM::noteLines));
    }
    // One tap area covers the whole list or the placeholder, so a correction concerns the series
    // as a whole and not a single line.
    tab.section("pin", "vehicle_key.section_code_series",
                keyFieldTapArea(QStringLiteral("cutting.code_series"), seriesBody));
    return tab.finish(parent);
}

// Draws on two parts of the record: the pick tools come from the cutting data, everything else
// from the decoding data.
QWidget* makeKeyDecodingTab(const VehicleKeyRecord& r, QWidget* parent) {
    TabBuilder tab("keyDecodingTab");
    const QStringList scope = list(r, "decoding.decode_scope");
    // Stays null when the record names no scope. The table row then has neither value nor block,
    // the same as any other missing field.
    QWidget* scopeChips = nullptr;
    if (!scope.isEmpty()) {
        scopeChips = new QWidget;
        auto* wrap = new WrapLayout(Spacing::xsPlus, scopeChips);
        // Every token becomes a chip with its own translated label. The chips share one object
        // name, so a lookup by name has to ask for all children and not just one.
        for (const QString& s : scope) {
            KeyPillStyle style{KP::amber};
            style.fillRole = keyTint(KP::warnTint, 0.12);
            style.borderRole = keyTint(KP::warnTint, 0.3);
            style.radius = KM::chipRadius;
            QWidget* chip = keyPill({}, keyValueLabel(QStringLiteral("decode_scope"), s), style);
            chip->setObjectName(QStringLiteral("keyDecodeScopeChip"));
            wrap->addWidget(chip);
        }
    }
    tab.section("lock", "vehicles.helper_section_lock_decoding",
                keyFieldTable({entry("vehicle_key.field.decoding_double_locked", "decoding.double_locked",
                                     label(r, "decoding.double_locked", "tri")),
                               entry("vehicle_key.field.decoding_turn_direction_lhd", "decoding.turn_direction_lhd",
                                     label(r, "decoding.turn_direction_lhd", "turn")),
                               entry("vehicle_key.field.decoding_decode_scope", "decoding.decode_scope", std::nullopt,
                                     scopeChips)}));
    // The path points into the cutting data, so a correction made on this tab changes
    // cutting.pick_tools.
    tab.section("lock_open", "vehicles.helper_section_decoders",
                chipsOrPlaceholder(
                    "cutting.pick_tools", list(r, "cutting.pick_tools"),
                    [](const QString& name) {
                        // Tool names are shown as stored. The line and width limits keep one long
                        // name from taking over the wrapping row.
                        KeyPillStyle s{KP::accent};
                        s.text = Palette::textPrimary;
                        s.iconSize = IconSize::xs;
                        s.textStyle = AppTextStyles::bodyMedium();
                        s.maxLines = 2;
                        s.maxWidth = KM::pickToolMaxWidth;
                        QWidget* chip = keyPill(QStringLiteral("lock_open"), name, s);
                        chip->setObjectName(QStringLiteral("keyPickToolChip"));
                        return chip;
                    },
                    Spacing::sm));
    // Tips carry the shared placeholder, under the same rule as the on-board instructions and
    // notes of the programming tab.
    tab.section("tips_and_updates", "vehicles.helper_section_decoding_tips",
                stack({textList(r, "decoding.tips", false, rawListEmpty(r, "decoding.notes")),
                       textList(r, "decoding.notes", false, false)}),
                KP::warnTint);
    return tab.finish(parent);
}

// The table always heads the first card. Below it the instructions are numbered as steps and the
// notes are not, and the placeholder shows only if both lists have no tokens.
QWidget* makeKeyRepairTab(const VehicleKeyRecord& r, QWidget* parent) {
    TabBuilder tab("keyRepairTab");
    tab.section("handyman", "vehicles.helper_section_key_fixing",
                keyFieldTable({entry("vehicle_key.field.repair_shell_glued", "repair.shell_glued",
                                     label(r, "repair.shell_glued", "tri")),
                               entry("vehicle_key.field.repair_resync_required", "repair.resync_required",
                                     label(r, "repair.resync_required", "tri")),
                               entry("vehicle_key.field.repair_board_numbers", "repair.board_numbers",
                                     joined(list(r, "repair.board_numbers"), QStringLiteral(", ")))}));
    tab.section("library_books", "vehicles.helper_section_instructions",
                stack({textList(r, "repair.instructions", true, rawListEmpty(r, "repair.notes")),
                       textList(r, "repair.notes", false, false)}));
    return tab.finish(parent);
}

}  // namespace qw
