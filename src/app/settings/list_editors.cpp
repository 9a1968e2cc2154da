/*
 * Builds the bottom sheets that edit the lists in settings, and the picker for the default phone
 * code. One shared body draws the rows, the add field, the drag reordering and the delete
 * question, and takes what differs between lists from a spec of callbacks. Data runs in a circle:
 * a feed from SettingsService calls showList, a user action calls a spec callback that writes
 * through the service, and the feed brings the changed list back. A dragged order is drawn at once
 * as a pending list laid over the last fed one. Each editor sets its header and spec before it
 * starts its feed, so the first list already meets the right labels and callbacks.
 */
#include "app/settings/list_editors.h"

#include "app/settings/settings_sheets.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/money.h"
#include "core/translations.h"
#include "features/import_export/header_aliases.h"
#include "features/records/job_row.h"
#include "settings/settings_service.h"
#include "ui/app_colors.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/confirm_sheet.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/lists/app_scroll_area.h"
#include "ui/style/palette.h"
#include "ui/style/settings_metrics.h"
#include "ui/toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace qw {

namespace SM = SettingsMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// A number gives its JSON form, so 7.7 becomes "7.7". Null, booleans, arrays and objects give an
// empty string.
QString textOf(const Json& v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    if (v.is_number()) return QString::fromStdString(v.dump());
    return {};
}

// The comparison samePending uses when a spec names none. Two items that are not both strings
// count as different, so a list of numbers needs sameNumber.
bool sameText(const Json& a, const Json& b) { return a.is_string() && b.is_string() && a == b; }

// Compares as double, so a stored 19 matches 19.0.
bool sameNumber(const Json& a, const Json& b) {
    return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

// A translation key shows its text; a typed value shows as stored.
QString translatedOrSelf(const Json& v) {
    // An empty translation falls back to the stored text, which keeps the row from showing blank.
    const QString text = textOf(v);
    const QString translated = translate(text);
    return translated.isEmpty() ? text : translated;
}

Json toJsonList(const QStringList& list) {
    Json out = Json::array();
    for (const QString& v : list) out.push_back(v.toStdString());
    return out;
}

// Keeps length and order: an item that is neither text nor number becomes an empty string and is
// not dropped.
QStringList toTextList(const Json& list) {
    QStringList out;
    for (const Json& v : list) out << textOf(v);
    return out;
}

QWidget* plainHeader(const QString& icon, const QString& title) { return settingsSheetHeader(icon, title); }

}  // namespace

// ---------------------------------------------------------------- pure rules

QString cutTaxRateInput(const QString& text) {
    // Every part of the pattern is optional, so it matches any input and keeps the longest valid
    // start: "12,3456" becomes "12,345", "7a5" becomes "7" and "abc" becomes empty.
    static const QRegularExpression rule(QStringLiteral("^\\d*[.,]?\\d{0,3}"));
    return rule.match(text).captured(0);
}

// The result points into the table and keeps its order, so the table must outlive it. An empty
// text gives the whole table, and a dial code matches anywhere inside it: "1" finds 1, 31 and 41.
std::vector<const PhoneCountry*> filterPhoneCountries(const std::vector<PhoneCountry>& table, const QString& text) {
    const QString wanted = text.toLower();
    std::vector<const PhoneCountry*> out;
    for (const PhoneCountry& c : table)
        if (wanted.isEmpty() || c.name.toLower().contains(wanted) || c.isoCode.toLower().contains(wanted) ||
            c.dialCode.contains(wanted))
            out.push_back(&c);
    return out;
}

// ---------------------------------------------------------------- the shared body

ListEditorBody::ListEditorBody(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("listEditor"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(sheetDragHandle(this), 0, Qt::AlignHCenter);
    headerSlot_ = new QVBoxLayout();
    headerSlot_->setContentsMargins(SM::sheetPadding, Spacing::sm, SM::sheetPadding, SM::sheetPadding);
    v->addLayout(headerSlot_);
    v->addWidget(makeSheetDivider(this));

    auto* area = new QWidget(this);
    stack_ = new QStackedLayout(area);
    auto* messageBox = new QWidget(area);
    auto* mv = new QVBoxLayout(messageBox);
    message_ = new AppText({}, AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, messageBox);
    message_->setObjectName(QStringLiteral("listEditorMessage"));
    mv->addStretch(1);
    mv->addWidget(message_, 0, Qt::AlignHCenter);
    mv->addStretch(1);
    auto* spinnerBox = new QWidget(area);
    auto* sv = new QVBoxLayout(spinnerBox);
    spinner_ = new SpinnerView(SM::listSpinnerSide, SM::listSpinnerStroke, spinnerBox);
    sv->addWidget(spinner_, 0, Qt::AlignCenter);
    listHost_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(listHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    // This stretch stays the last item, because rebuild inserts its rows in front of it. It packs
    // a short list to the top.
    rowsLayout_->addStretch(1);
    auto* scroll = new AppScrollArea(listHost_, Qt::Vertical, area);
    // The order of these three calls is a contract: rebuild and the test readers select pages by
    // bare number, 0 for the spinner, 1 for the message and 2 for the rows.
    stack_->addWidget(spinnerBox);
    stack_->addWidget(messageBox);
    stack_->addWidget(scroll);
    v->addWidget(area, 1);
    v->addWidget(makeSheetDivider(this));

    auto* addRow = new QHBoxLayout();
    addRow->setContentsMargins(SM::sheetPadding, SM::sheetPadding, SM::sheetPadding, SM::sheetPadding);
    addRow->setSpacing(SM::addRowGap);
    FormTextFieldOptions fo;
    fo.onSubmitted = [this](const QString&) { runAdd(); };
    fo.showErrorLine = false;
    field_ = new FormTextField(fo, this);
    field_->setObjectName(QStringLiteral("listEditorField"));
    // textEdited fires for the user's edits and not for setText, so the correction below does not
    // call this handler again. The spec is read at each edit, so a later setSpec takes effect
    // without a new connection.
    connect(field_->input(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!spec_.cutInput) return;
        const QString cut = spec_.cutInput(text);
        // Written back only when something was cut, since setText moves the cursor to the end and
        // would disturb typing in the middle of a valid number.
        if (cut != text) field_->input()->setText(cut);
    });
    addRow->addWidget(field_, 1);
    auto* add = new IconButtonBox(
        QStringLiteral("add"), SM::addButtonIcon, Palette::onAccent, Palette::primary, Radius::card,
        (SM::addButtonSide - SM::addButtonIcon) / 2, [this] { runAdd(); }, this);
    add->setObjectName(QStringLiteral("listEditorAdd"));
    new CastShadow(
        add, [] { return primaryGlowShadow(SM::addGlowAlpha); }, Radius::card);
    addRow->addWidget(add, 0, Qt::AlignVCenter);
    v->addLayout(addRow);
    rebuild();
}

ListEditorBody::~ListEditorBody() = default;

// Takes the place of the old header, which is deleted later and not at once: the back button of
// the category header reaches this method from its own click, and must live until that handler has
// returned.
void ListEditorBody::setHeader(QWidget* header) {
    if (header_) header_->deleteLater();
    header_ = header;
    headerSlot_->addWidget(header);
}

// Replaces the whole spec, so a callback left empty is switched off and not inherited from the
// last one. The rows are rebuilt because labels, the open action and the empty text come from the
// spec.
void ListEditorBody::setSpec(ListEditorSpec spec) {
    spec_ = std::move(spec);
    field_->input()->setPlaceholderText(translate(spec_.hintKey));
    rebuild();
}

QLineEdit* ListEditorBody::addInputForTest() const { return field_->input(); }

// Anything but an array counts as an empty list, which leads to the empty message instead of an
// endless spinner. A pending order is left alone, so a feed that arrives during a save does not
// undo the drag on screen.
void ListEditorBody::showList(Json list) {
    stream_ = list.is_array() ? std::move(list) : Json::array();
    loaded_ = true;
    rebuild();
}

// Gives up the dragged order; the rows return to the list the feed gave last.
void ListEditorBody::resetPending() {
    pending_.reset();
    rebuild();
}

// The list the user sees, and the one row indexes refer to. It is a copy, so callers can keep it
// while the body changes.
Json ListEditorBody::shownList() const { return pending_ ? *pending_ : stream_; }

// True only when a pending order exists and equals the fed list item by item. Order counts: a
// pending [b, a] against a fed [a, b] is false.
bool ListEditorBody::samePending() const {
    if (!pending_ || pending_->size() != stream_.size()) return false;
    const auto same = spec_.sameItem ? spec_.sameItem : sameText;
    for (size_t i = 0; i < stream_.size(); ++i)
        if (!same((*pending_)[i], stream_[i])) return false;
    return true;
}

// Discards every row and builds new ones from shownList. Each change of the list, the order or the
// spec comes through here, which keeps the indexes stored in the rows in step with the list.
void ListEditorBody::rebuild() {
    // The stream caught up with the pending order: the rows follow the stream again after
    // this frame, so the echo of a save does not redraw anything.
    if (pending_ && samePending() && !clearQueued_) {
        // Keeps at most one clearing timer waiting, however often rebuild runs before it fires.
        clearQueued_ = true;
        // The comparison is made again when the timer fires, because another drag may have set a
        // new pending order by then. With this as context, the timer is dropped if the body is
        // destroyed first.
        QTimer::singleShot(0, this, [this] {
            clearQueued_ = false;
            if (pending_ && samePending()) pending_.reset();
        });
    }
    for (QWidget* r : rows_) {
        // Out of the layout at once: the new rows take their places in this same pass.
        rowsLayout_->removeWidget(r);
        // deleteLater leaves the widget alive until control returns to the event loop, so it is
        // hidden now or it would be drawn over the new rows.
        r->hide();
        // Deletion must wait: a drop calls moveRow, and so this method, from inside the event of a
        // handle that sits in one of these rows.
        r->deleteLater();
    }
    // The three lists hold plain pointers to widgets that are about to go, and eventFilter and the
    // test readers look things up in them.
    rows_.clear();
    handles_.clear();
    deletes_.clear();
    // Only showList sets loaded_, so the spinner stays until a first list arrives, even if a spec
    // or header changes before that. rowsShown is not emitted for the spinner.
    if (!loaded_) {
        stack_->setCurrentIndex(0);
        return;
    }
    const Json shown = shownList();
    if (shown.empty()) {
        message_->setText(translate(spec_.emptyKey));
        stack_->setCurrentIndex(1);
        // An empty list counts as shown too, so a listener hears of it as it does of a filled one.
        emit rowsShown();
        return;
    }
    stack_->setCurrentIndex(2);
    const auto label = spec_.label ? spec_.label : translatedOrSelf;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Json item = shown[i];
        auto* row = new QWidget(listHost_);
        row->setObjectName(QStringLiteral("listEditorRow"));
        auto* col = new QVBoxLayout(row);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto* h = new QHBoxLayout();
        h->setContentsMargins(SM::listRowPadH, SM::listRowPadV, SM::listRowPadH, SM::listRowPadV);
        h->setSpacing(Spacing::md);
        auto* handle = new IconView(QStringLiteral("drag_indicator"), SM::dragHandleIcon, Palette::textSecondary, row);
        handle->setCursor(Qt::OpenHandCursor);
        handle->installEventFilter(this);
        // eventFilter reads this property on a press to learn which row the drag starts from.
        handle->setProperty("rowIndex", int(i));
        h->addWidget(handle, 0, Qt::AlignVCenter);
        const QString text = label(item);
        auto* t = new AppText(text, AppTextStyles::bodyMedium(), 2, row);
        // Holds the label as computed; rowLabelsForTest reads it from here and does not depend on
        // how the text is drawn.
        t->setProperty("rowLabel", text);
        h->addWidget(t, 1, Qt::AlignVCenter);
        // Only a spec with an open action gets the chevron and the event filter on the whole row.
        // Without one, a click on the row does nothing here.
        if (spec_.open) {
            h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::md, Palette::textSecondary, row), 0,
                         Qt::AlignVCenter);
            row->installEventFilter(this);
            row->setCursor(Qt::PointingHandCursor);
        }
        const int index = int(i);
        // The button carries an index, not the item; confirmDelete looks the item up when pressed.
        // That holds because any change of the list replaces the buttons as well.
        auto* del = new IconButtonBox(
            QStringLiteral("delete"), SM::deleteIcon, Palette::danger, Palette::surface, Radius::control, Spacing::sm,
            [this, index] { detach(confirmDelete(index), this, QStringLiteral("Settings")); }, row);
        del->setObjectName(QStringLiteral("listEditorDelete"));
        h->addWidget(del, 0, Qt::AlignVCenter);
        col->addLayout(h);
        if (i + 1 < shown.size()) col->addWidget(makeSheetDivider(row));
        // Inserting at i puts the row after the earlier rows and before the closing stretch.
        rowsLayout_->insertWidget(int(i), row);
        row->setProperty("rowIndex", index);
        rows_ << row;
        handles_ << handle;
        deletes_ << del;
    }
    emit rowsShown();
}

QStringList ListEditorBody::rowLabelsForTest() const {
    if (stack_->currentIndex() != 2) return {};
    QStringList out;
    for (QWidget* r : rows_)
        if (auto* t = r->findChild<AppText*>()) out << t->property("rowLabel").toString();
    return out;
}

QString ListEditorBody::shownMessageForTest() const {
    return stack_->currentIndex() == 1 ? message_->text() : QString();
}

// An index outside the current rows gives null, also while the spinner or the message is showing.
QWidget* ListEditorBody::rowWidgetForTest(int index) const {
    return index >= 0 && index < rows_.size() ? rows_[index] : nullptr;
}
QWidget* ListEditorBody::handleOfForTest(int index) const {
    return index >= 0 && index < handles_.size() ? handles_[index] : nullptr;
}
QWidget* ListEditorBody::deleteButtonOfForTest(int index) const {
    return index >= 0 && index < deletes_.size() ? deletes_[index] : nullptr;
}

// Blank input is ignored. The field is not cleared here: each add callback decides when, some
// before the write and some only after it has succeeded.
void ListEditorBody::runAdd() {
    const QString text = field_->text().trimmed();
    if (text.isEmpty() || !spec_.add) return;
    spec_.add(text);
}

// Focus goes back to the field so that several values can be typed one after another.
void ListEditorBody::clearAndRefocus() {
    field_->setText({});
    field_->input()->setFocus(Qt::OtherFocusReason);
}

// The target index counts positions after the row has been taken out, which is what dropIndex
// returns. With [A, B, C, D], from 0 to 2, the erase leaves [B, C, D] and the insert gives [B, C,
// A, D]. Indexes out of range or equal change nothing.
void ListEditorBody::moveRow(int from, int to) {
    Json list = shownList();
    const int n = int(list.size());
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    Json item = list[size_t(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, item);
    // Set before the save starts, so the row stays where it was dropped while the write runs.
    pending_ = list;
    rebuild();
    if (!spec_.saveOrder) return;
    // The coroutine captures nothing and takes what it needs as parameters, because those are kept
    // in its frame while this lambda object is gone once moveRow returns. Holding the write
    // function there also keeps alive the captures of a saveOrder callback that is itself a
    // coroutine.
    auto save = [](QPointer<ListEditorBody> self, std::function<QCoro::Task<void>(Json)> write,
                   Json list) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await write(std::move(list));
        } catch (...) {
            failure = std::current_exception();
        }
        // After a success the pending order stays, and rebuild clears it once the feed reports the
        // same order. A body that closed during the write gets neither a redraw nor a toast.
        if (!failure || !self) co_return;
        self->pending_.reset();
        self->rebuild();
        ToastOptions o;
        o.durationMs = SM::orderFailedSnackMs;
        showToast(self, errorMessageFor(failure, QStringLiteral("errors.order_save_failed")), ToastType::error, o);
    };
    detach(save(this, spec_.saveOrder, std::move(list)), this, QStringLiteral("Settings"));
}

// Asks first, then hands the item to the spec's remove callback. No row is taken away here; it
// goes when the feed delivers the shorter list.
QCoro::Task<void> ListEditorBody::confirmDelete(int index) {
    const Json shown = shownList();
    if (index < 0 || index >= int(shown.size())) co_return;
    // Copied before the question is shown: the list can change while the sheet is open, and the
    // index could then mean another item.
    const Json item = shown[size_t(index)];
    const auto label = spec_.label ? spec_.label : translatedOrSelf;
    const QString text = label(item);
    QString message = spec_.deleteMessage ? spec_.deleteMessage(item, text) : QString();
    // Used when the spec has no message of its own or returns an empty one.
    if (message.isEmpty()) message = translateArgs(QStringLiteral("settings.delete_item_confirm"), {text});
    ConfirmOptions o;
    o.confirmLabel = tx("settings.delete");
    o.showCancel = true;
    // Taken before the wait, since the body can be destroyed while the question is open; spec_ may
    // be read afterwards only if the guard still holds.
    const LifeGuard alive(this);
    const std::optional<bool> answer = co_await showConfirmSheet(this, message, tx("common.attention"), o);
    // No answer at all counts as a refusal, the same as an explicit no.
    if (!alive || !answer || !*answer || !spec_.remove) co_return;
    spec_.remove(item);
}

// Counts the other rows whose centre lies above the drop point. The dragged row is left out, so
// the result is already the index after removal. With three rows 40 high, centres near 20, 60 and
// 100, row 0 dropped at 70 gives 1, and dropped at 30 gives 0, which is no move.
int ListEditorBody::dropIndex(int from, int yInList) const {
    int to = 0;
    for (int i = 0; i < rows_.size(); ++i)
        if (i != from && rows_[i]->geometry().center().y() < yInList) ++to;
    return to;
}

// Serves two kinds of widget: the drag handles, and whole rows when the spec can open them. A drag
// is just a press and a release; nothing moves on screen in between. Returning true ends the event
// here, so a drag on a handle does not also open its row.
bool ListEditorBody::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    const bool isHandle = handles_.contains(w);
    if (isHandle && event->type() == QEvent::MouseButtonPress) {
        dragFrom_ = w->property("rowIndex").toInt();
        w->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // so the handle sees the drop wherever it happens. The check on dragFrom_ skips a release that
    // no press began.
    if (isHandle && event->type() == QEvent::MouseButtonRelease && dragFrom_ >= 0) {
        const auto* me = static_cast<QMouseEvent*>(event);
        const int from = dragFrom_;
        dragFrom_ = -1;
        w->setCursor(Qt::OpenHandCursor);
        // The event position is relative to the handle, while dropIndex compares with row
        // geometry, which is relative to listHost_.
        const QPoint at = w->mapTo(listHost_, me->position().toPoint());
        const int to = dropIndex(from, at.y());
        if (to != from) moveRow(from, to);
        return true;
    }
    if (!isHandle && rows_.contains(w) && event->type() == QEvent::MouseButtonRelease && spec_.open) {
        const int index = w->property("rowIndex").toInt();
        const Json shown = shownList();
        if (index >= 0 && index < int(shown.size())) {
            const Json item = shown[size_t(index)];
            // Opening waits until this event is finished, because it can rebuild the list and so
            // discard the row that is still handling the click. The item travels as a copy, and
            // spec_.open is checked again since the spec may have changed meanwhile.
            QTimer::singleShot(0, this, [this, item] {
                if (spec_.open) spec_.open(item);
            });
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- vault, property, vehicle lists

QString SettingListEditor::keyPrefixOf(const QString& settingKey) {
    if (settingKey == QLatin1String("vehicle_makes")) return QStringLiteral("common_actions.make_");
    if (settingKey == QLatin1String("property_types")) return QStringLiteral("properties.type_");
    if (settingKey == QLatin1String("vault_categories")) return QStringLiteral("vault.cat_");
    return {};
}

SettingListEditor::SettingListEditor(QString icon, QString title, QString settingKey, QString hintKey, QWidget* parent)
    : ListEditorBody(parent), key_(std::move(settingKey)) {
    setHeader(plainHeader(icon, title));
    ListEditorSpec s;
    s.hintKey = std::move(hintKey);
    s.emptyKey = QStringLiteral("settings.no_items_found_add");
    s.add = [this](const QString& text) { detach(add(text), this, QStringLiteral("Settings")); };
    // Holds a copy of the key instead of this and names no owner, so the removal does not refer to
    // the editor if the sheet closes meanwhile.
    s.remove = [key = key_](const Json& item) {
        detach(SettingsService::instance().removeFromListSetting(key, item), nullptr, QStringLiteral("Settings"));
    };
    s.saveOrder = [key = key_](Json list) -> QCoro::Task<void> {
        co_await SettingsService::instance().saveListSetting(key, toTextList(list));
    };
    setSpec(std::move(s));
    if (!keyPrefixOf(key_).isEmpty())
        detach(TranslatedValueIndex::instance().ensureLoaded(), nullptr, QStringLiteral("Settings"));
    // Started last, when header and spec are in place for the first list.
    feed_ = SettingsService::instance().watchListSetting(
        key_, [this](const QStringList& list) { showList(toJsonList(list)); });
}

SettingListEditor::~SettingListEditor() = default;

// Typed text that matches a translation under the setting's prefix is stored as its key, so that
// the row can follow the app's language. For vehicle_makes only keys starting with
// "common_actions.make_" are considered; text without a match is stored as typed.
QCoro::Task<void> SettingListEditor::add(QString text) {
    QString value = text;
    const QString prefix = keyPrefixOf(key_);
    if (!prefix.isEmpty()) {
        const TranslatedValueIndex& index = TranslatedValueIndex::instance();
        if (const auto key = index.keyForText(text, index.keysWithPrefix(prefix))) value = *key;
    }
    // The next value can be typed while this one is stored.
    clearAndRefocus();
    const LifeGuard alive(this);
    const bool added = co_await SettingsService::instance().addToListSetting(key_, value.toStdString());
    // A false result means the value was already in the list. The field has been cleared by now,
    // so the toast is the only sign of it.
    if (alive && !added) showErrorToast(this, tx("settings.duplicate_item"));
}

// ---------------------------------------------------------------- tax rates

TaxRateListEditor::TaxRateListEditor(QWidget* parent) : ListEditorBody(parent) {
    setHeader(plainHeader(QStringLiteral("receipt"), tx("jobs.tax_rates")));
    ListEditorSpec s;
    s.hintKey = QStringLiteral("settings.add_tax_rate");
    s.emptyKey = QStringLiteral("settings.no_tax_rates_configured");
    s.label = [](const Json& v) {
        return SettingsService::instance().formatTaxRate(v.is_number() ? v.get<double>() : 0);
    };
    // Needed for numbers: the default comparison accepts only strings, so a dragged order would
    // never count as caught up with the feed.
    s.sameItem = sameNumber;
    s.cutInput = cutTaxRateInput;
    s.add = [this](const QString& text) { detach(add(text), this, QStringLiteral("Settings")); };
    s.remove = [](const Json& item) {
        detach(SettingsService::instance().removeFromListSetting(QStringLiteral("tax_rates"), item), nullptr,
               QStringLiteral("Settings"));
    };
    s.saveOrder = [](Json list) -> QCoro::Task<void> {
        std::vector<double> rates;
        // The feed below fills the list from doubles only, so get<double> meets no other type
        // here.
        for (const Json& v : list) rates.push_back(v.get<double>());
        co_await SettingsService::instance().setTaxRates(std::move(rates));
    };
    setSpec(std::move(s));
    // Only a hint for on-screen keyboards; what the field accepts is limited by cutTaxRateInput.
    addField()->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    feed_ = SettingsService::instance().watchTaxRates([this](const std::vector<double>& rates) {
        Json list = Json::array();
        for (double r : rates) list.push_back(r);
        showList(std::move(list));
    });
}

TaxRateListEditor::~TaxRateListEditor() = default;

// Parses, rounds to three decimals, checks the range and then stores. The field is cleared only
// after the write has succeeded, so a rejected entry can be corrected in place.
QCoro::Task<void> TaxRateListEditor::add(QString text) {
    const std::optional<double> parsed = parseAmount(text);
    // NaN has to be stopped here, because both comparisons of the range check below are false for
    // it.
    if (!parsed || !std::isfinite(*parsed)) {
        showErrorToast(this, tx("inventory.invalid_number"));
        co_return;
    }
    // Rounding comes before the range check: 7.6996 becomes 7699.6, then 7700, then 7.7, and
    // 100.0004 becomes 100, which is still accepted. Both 0 and 100 are valid rates.
    const double rate = std::round(*parsed * 1000.0) / 1000.0;
    if (rate < 0 || rate > 100) {
        showErrorToast(this, tx("settings.tax_rate_range_error"));
        co_return;
    }
    const LifeGuard alive(this);
    try {
        co_await SettingsService::instance().addToListSetting(QStringLiteral("tax_rates"), rate);
    } catch (const std::exception& e) {
        // The text stays for another try; a failed write is not an unreadable number.
        debugLog(QStringLiteral("[Settings] tax rate not stored: %1").arg(QString::fromUtf8(e.what())));
        if (alive) showErrorToast(this, tx("common.error"));
        co_return;
    }
    if (alive) clearAndRefocus();
}

// ---------------------------------------------------------------- quick job titles

QuickTitleListEditor::QuickTitleListEditor(QWidget* parent) : ListEditorBody(parent) {
    setHeader(plainHeader(QStringLiteral("star"), tx("jobs.quick_titles")));
    ListEditorSpec s;
    s.hintKey = QStringLiteral("jobs.add_quick_title");
    s.emptyKey = QStringLiteral("jobs.no_quick_titles");
    s.label = [](const Json& v) { return labelOrUnknown(textOf(v)); };
    s.add = [this](const QString& text) { detach(add(text), this, QStringLiteral("Settings")); };
    // Unlike the plain lists, this removal runs as a method of the editor, since it reports its
    // success in a toast.
    s.remove = [this](const Json& item) { detach(remove(item), this, QStringLiteral("Settings")); };
    s.saveOrder = [](Json list) -> QCoro::Task<void> {
        co_await SettingsService::instance().saveListSetting(QStringLiteral("quick_job_titles"), toTextList(list));
    };
    setSpec(std::move(s));
    feed_ = SettingsService::instance().watchListSetting(
        QStringLiteral("quick_job_titles"), [this](const QStringList& list) { showList(toJsonList(list)); });
}

QuickTitleListEditor::~QuickTitleListEditor() = default;

// Each title is stored with a "custom_" prefix: "Boiler check" becomes "custom_Boiler check".
// After a failed write the typed text stays in the field.
QCoro::Task<void> QuickTitleListEditor::add(QString text) {
    const LifeGuard alive(this);
    try {
        co_await SettingsService::instance().addToListSetting(QStringLiteral("quick_job_titles"),
                                                              (QStringLiteral("custom_") + text).toStdString());
    } catch (const std::exception&) {
        if (alive) showErrorToast(this, tx("common.error"));
        co_return;
    }
    if (!alive) co_return;
    clearAndRefocus();
    showSuccessToast(this, tx("jobs.quick_title_added"));
}

// Takes the value as a copy, which lives in the coroutine's frame; the reference the callback was
// given need not last through the wait. If the write throws, the success toast is not reached.
QCoro::Task<void> QuickTitleListEditor::remove(Json value) {
    const LifeGuard alive(this);
    co_await SettingsService::instance().removeFromListSetting(QStringLiteral("quick_job_titles"), value);
    if (alive) showSuccessToast(this, tx("jobs.quick_title_deleted"));
}

// ---------------------------------------------------------------- stock categories

namespace {

// Only keys under "inventory." are translated. A name the user typed is shown as it is, even if it
// happens to equal some other translation key.
QString treeLabel(const QString& key) { return key.startsWith(QLatin1String("inventory.")) ? translate(key) : key; }

// No level means the main categories, with a plain header; a level gives its name and a back
// button. The widget starts without a parent and gets one when setHeader puts it in the layout.
QWidget* categoryHeader(CategoryListEditor* editor, const std::optional<QString>& level) {
    if (!level)
        return settingsSheetHeader(QStringLiteral("inventory_2"), tx("common_ui.main_categories"),
                                   tx("common_ui.tap_category_edit"));
    auto* head = new QWidget;
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Spacing::md);
    auto* back = new IconButtonBox(
        QStringLiteral("arrow_back"), SM::headerIcon, Palette::primary, Palette::raised, Radius::card,
        (SM::headerIconBox - SM::headerIcon) / 2,
        [e = QPointer<CategoryListEditor>(editor)] {
            if (e) e->openCategory(std::nullopt);
        },
        head);
    back->setObjectName(QStringLiteral("categoryBack"));
    h->addWidget(back, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(Spacing::xxs);
    texts->addWidget(new AppText(treeLabel(*level), AppTextStyles::titleMedium().withWeight(700), 2, head));
    texts->addWidget(new AppText(tx("common_ui.managing_subcategories"),
                                 AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 2, head));
    h->addLayout(texts, 1);
    return head;
}

}  // namespace

CategoryListEditor::CategoryListEditor(QWidget* parent) : ListEditorBody(parent) {
    detach(TranslatedValueIndex::instance().ensureLoaded(), nullptr, QStringLiteral("Settings"));
    // Sets the header and the callbacks for the starting level before the feed can deliver a tree.
    applyLevel();
    feed_ = SettingsService::instance().watchInventoryStructure([this](const std::vector<InventoryCategory>& tree) {
        // Each entry is a pair of name and subcategories, such as ["Pipes", ["Copper", "Steel"]];
        // feedLevel depends on that order. The whole tree is kept, so changing level needs no new
        // read.
        tree_ = Json::array();
        for (const InventoryCategory& c : tree)
            tree_.push_back(Json::array({c.name.toStdString(), toJsonList(c.subcategories)}));
        treeLoaded_ = true;
        feedLevel();
    });
}

CategoryListEditor::~CategoryListEditor() = default;

// Moves between the main categories (no value) and one category's subcategories. selected_ must be
// set first, because applyLevel and feedLevel both read it.
void CategoryListEditor::openCategory(std::optional<QString> category) {
    if (category == selected_) return;
    selected_ = std::move(category);
    // A pending order belongs to the level it was dragged on.
    resetPending();
    applyLevel();
    feedLevel();
}

// Picks the current level's list out of the kept tree. Before the first tree it does nothing,
// which leaves the spinner up.
void CategoryListEditor::feedLevel() {
    if (!treeLoaded_) return;
    Json list = Json::array();
    for (const Json& entry : tree_) {
        if (!selected_) {
            list.push_back(entry[0]);
        } else if (entry[0] == Json(selected_->toStdString())) {
            // If the selected category is no longer in the tree, this is never reached; the list
            // stays empty and the level shows its empty message.
            list = entry[1];
            break;
        }
    }
    showList(std::move(list));
}

void CategoryListEditor::applyLevel() {
    setHeader(categoryHeader(this, selected_));
    // The callbacks get a copy of the level, so a removal or a save goes to the level it was
    // started on even if the user has moved on since.
    const std::optional<QString> level = selected_;
    ListEditorSpec s;
    s.hintKey = level ? QStringLiteral("settings.add_subcategory") : QStringLiteral("settings.add_category");
    s.emptyKey = QStringLiteral("common_actions.no_items_found");
    s.label = [](const Json& v) { return treeLabel(textOf(v)); };
    s.add = [this](const QString& text) { detach(add(text), this, QStringLiteral("Settings")); };
    // Only main categories can be opened and carry the special delete message. Below them both
    // callbacks stay empty, so rows have no chevron and confirmDelete uses its general text.
    if (!level) {
        s.open = [this](const Json& item) { openCategory(textOf(item)); };
        s.deleteMessage = [](const Json&, const QString& label) {
            return translateArgs(QStringLiteral("settings.delete_category_with_subcategories"), {label});
        };
        s.remove = [](const Json& item) {
            detach(SettingsService::instance().removeInventoryCategory(textOf(item)), nullptr,
                   QStringLiteral("Settings"));
        };
    } else {
        s.remove = [category = *level](const Json& item) {
            detach(SettingsService::instance().removeInventorySubcategory(category, textOf(item)), nullptr,
                   QStringLiteral("Settings"));
        };
    }
    s.saveOrder = [this, level](Json list) -> QCoro::Task<void> { return saveOrder(level, std::move(list)); };
    setSpec(std::move(s));
}

// Writes the names of the level the drag happened on. If the write throws, the reset below is
// skipped and the exception reaches moveRow's handler, which restores the order and shows the
// toast.
QCoro::Task<void> CategoryListEditor::saveOrder(std::optional<QString> level, Json list) {
    const LifeGuard alive(this);
    if (!level)
        co_await SettingsService::instance().reorderInventoryCategories(toTextList(list));
    else
        co_await SettingsService::instance().setInventorySubcategories(*level, toTextList(list));
    if (alive) resetPending();
}

QCoro::Task<void> CategoryListEditor::add(QString text) {
    // Read once at the start, so the value goes to the level it was typed on although the user may
    // change level during the write.
    const std::optional<QString> level = selected_;
    const TranslatedValueIndex& index = TranslatedValueIndex::instance();
    // Main categories and subcategories have separate key ranges, so text is matched only against
    // the built-in names of its own level. Without a match the text itself is stored.
    const QString prefix = level ? QStringLiteral("inventory.subcat_") : QStringLiteral("inventory.cat_");
    const QString key = index.keyForText(text, index.keysWithPrefix(prefix)).value_or(text);
    const LifeGuard alive(this);
    bool added = false;
    try {
        SettingsService& settings = SettingsService::instance();
        if (level) {
            auto adding = settings.addInventorySubcategory(*level, key);
            added = co_await std::move(adding);
        } else {
            auto adding = settings.addInventoryCategory(key);
            added = co_await std::move(adding);
        }
    } catch (const std::exception& e) {
        // The service has put its row back; the typed text stays.
        debugLog(QStringLiteral("[Settings] category not stored: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    if (!alive) co_return;
    // A duplicate is reported and the field is still cleared; only a thrown error keeps the text.
    if (!added) showErrorToast(this, tx("settings.duplicate_item"));
    clearAndRefocus();
}

// ---------------------------------------------------------------- opening

QCoro::Task<void> showListEditorSheet(QWidget* context, std::function<ListEditorBody*()> make) {
    SheetOptions o;
    o.maxHeightFactor = settingsSheetMaxHeight(SM::listEditorShare);
    SheetBuilder build = [make](BottomSheet&) -> QWidget* { return make(); };
    auto sheet = showAppBottomSheet(std::move(build), context, o);
    co_await std::move(sheet);
}

// Returns false for an id that has no list editor here, and opens nothing. True means that opening
// has begun, not that the sheet has closed.
bool openListEditorForSection(QWidget* context, const QString& id) {
    std::function<ListEditorBody*()> make;
    auto simple = [](const char* icon, const char* title, const char* key, const char* hint) {
        // Copies the four pointers and not the characters, so the arguments must be string
        // literals or live as long. The title is translated when the editor is made.
        return [=]() -> ListEditorBody* {
            return new SettingListEditor(QString::fromLatin1(icon), tx(title), QString::fromLatin1(key),
                                         QString::fromLatin1(hint));
        };
    };
    if (id == QLatin1String("vaultCategories"))
        make = simple("lock", "common_actions.vault_categories", "vault_categories", "settings.add_vault_category");
    else if (id == QLatin1String("propertyTypes"))
        make = simple("home_work", "settings.property_types", "property_types", "settings.add_property_type");
    else if (id == QLatin1String("vehicleMakes"))
        make = simple("directions_car", "settings.vehicle_makes", "vehicle_makes", "settings.add_vehicle_make");
    else if (id == QLatin1String("categories"))
        make = [] { return new CategoryListEditor; };
    else if (id == QLatin1String("taxRates"))
        make = [] { return new TaxRateListEditor; };
    else if (id == QLatin1String("quickTitles"))
        make = [] { return new QuickTitleListEditor; };
    if (!make) return false;
    detach(showListEditorSheet(context, make), context, QStringLiteral("Settings"));
    return true;
}

// ---------------------------------------------------------------- default phone code

QCoro::Task<void> showPhoneCodeSheet(QWidget* screen) {
    QPointer<QWidget> context(screen);
    // The builder and the search handler keep a reference to this table, so it has to outlive the
    // sheet.
    const std::vector<PhoneCountry>& table = phoneCountries();
    // Read once, on opening; it decides which tile is marked for as long as the sheet is up, also
    // after a search.
    const QString current = SettingsService::instance().defaultPhoneCountryCode();
    SheetOptions o;
    o.maxHeightFactor = settingsSheetMaxHeight(SM::phoneSheetShare);
    SheetBuilder build = [&table, current](BottomSheet& sheet) -> QWidget* {
        // The choice is stored asynchronously, and the sheet may be gone by the time the write
        // returns.
        QPointer<BottomSheet> open(&sheet);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("phoneCodeSheet"));
        auto* v = new QVBoxLayout(body);
        v->setContentsMargins(SM::sheetPadding, 0, SM::sheetPadding, SM::sheetPadding);
        v->setSpacing(Spacing::md);
        v->addWidget(sheetDragHandle(body), 0, Qt::AlignHCenter);
        v->addWidget(settingsSheetHeader(QStringLiteral("phone"), tx("settings.default_phone_code")));
        FormTextFieldOptions fo;
        fo.hint = tx("common.search");
        fo.prefixIcon = QStringLiteral("search");
        fo.showErrorLine = false;
        auto* search = new FormTextField(fo, body);
        search->setObjectName(QStringLiteral("phoneCodeSearch"));
        v->addWidget(search);
        auto* list = new QWidget;
        auto* lv = new QVBoxLayout(list);
        lv->setContentsMargins(0, 0, 0, 0);
        lv->setSpacing(0);
        v->addWidget(new AppScrollArea(list, Qt::Vertical), 1);
        auto choose = [open](QString iso) {
            // Captures nothing, because the lambda object ends with the click while the coroutine
            // goes on; the sheet pointer and the code live in its frame as parameters.
            auto run = [](QPointer<BottomSheet> sheet, QString code) -> QCoro::Task<void> {
                // A failure is logged by the service; the sheet closes as after a success.
                co_await SettingsService::instance().setDefaultPhoneCountryCode(code);
                // The user may have dismissed the sheet during the write, so it is closed only if
                // it still exists and is not closing already.
                if (sheet && !sheet->isClosing()) sheet->close(true);
            };
            detach(run(open, iso), open, QStringLiteral("Settings"));
        };
        // Rebuilds the tiles for a search text. takeAt hands over the layout item but not its
        // widget, so the two are released separately; the stretch at the end is an item without a
        // widget.
        auto fill = [&table, current, list, lv, choose](const QString& text) {
            while (QLayoutItem* item = lv->takeAt(0)) {
                if (QWidget* w = item->widget()) {
                    // Hidden now because deleteLater acts only later, and the old tiles would
                    // otherwise show among the new ones.
                    w->hide();
                    w->deleteLater();
                }
                delete item;
            }
            bool first = true;
            for (const PhoneCountry* c : filterPhoneCountries(table, text)) {
                if (!first) lv->addWidget(makeSheetDivider(list));
                first = false;
                const bool marked = c->isoCode == current;
                // The tile's callback keeps its own copy of the ISO code, so it does not depend on
                // the pointer into the table.
                QWidget* tile = settingsOptionTile(
                    settingsOptionText(c->flag, marked), [choose, iso = c->isoCode] { choose(iso); }, marked, c->name,
                    QStringLiteral("+") + c->dialCode);
                tile->setProperty("isoCode", c->isoCode);
                tile->setParent(list);
                lv->addWidget(tile);
            }
            // The loop above removes the stretch along with the tiles, so each pass adds a new one
            // to keep the tiles at the top.
            lv->addStretch(1);
        };
        // Fills the full list once by hand, as textChanged has nothing to report yet. With list as
        // the connection's context, Qt ends the connection when list is destroyed, so fill does
        // not run on dead pointers.
        fill({});
        QObject::connect(search, &FormTextField::textChanged, list, fill);
        return body;
    };
    auto sheet = showAppBottomSheet(std::move(build), context, o);
    co_await std::move(sheet);
}

}  // namespace qw
