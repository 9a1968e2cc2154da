#include "features/todos/add_todo_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/label_text.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/deleted_record_guard.h"
#include "features/framework/detail_status_pages.h"
#include "features/framework/record_form.h"
#include "features/records/record_titles.h"
#include "features/todos/todo_pieces.h"
#include "features/todos/todo_tile.h"
#include "ui/app_button.h"
#include "ui/app_colors.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/column_layouts.h"
#include "ui/date_choices.h"
#include "ui/date_helpers.h"
#include "ui/date_picker.h"
#include "ui/display/app_text.h"
#include "ui/display/detail_cards.h"
#include "ui/display/display_kit.h"
#include "ui/display/info_tile.h"
#include "ui/form_text_field.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/painted_control.h"
#include "ui/screen_lifecycle.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/todo_style.h"
#include "ui/tappable_surface.h"
#include "ui/toast.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace qw {

namespace TM = TodoMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// Puts one computed colour into both slots of the role, so the role itself holds no second shade.
// A colour that has to change needs a new role, which refreshPriority() and refreshLinkTile() make
// each time they run.
ColorRole fixedRole(const char* name, const QColor& c) { return ColorRole{name, c, c}; }

// One priority choice: its icon over its label, tinted and outlined in its colour when chosen.
class TodoPriorityTile : public PaintedControl {
public:
    // The selected state is fixed for the tile's lifetime: there is no setter. refreshPriority()
    // reads selected() to find the tiles that are out of date and puts new ones in their place.
    TodoPriorityTile(const TodoPriorityOption& option, bool selected, std::function<void()> onTap,
                     QWidget* parent = nullptr)
        : PaintedControl(parent), option_(option), selected_(selected) {
        setOnTap(std::move(onTap));
        setObjectName(QStringLiteral("todoPriorityTile"));
        setAccessibleName(tx(option.labelKey));
        setMinimumHeight(TM::priorityTileHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    bool selected() const { return selected_; }
    QSize sizeHint() const override { return QSize(TM::priorityTileMinWidth, TM::priorityTileHeight); }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        // The icon keeps the priority's colour whether or not the tile is chosen. Selection
        // changes the outline, the fill, and the colour and weight of the label.
        const QColor color = todoPriorityColor(option_.value);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(selected_ ? color : Palette::border(), selected_ ? TM::selectedBorder : Layout::hairline));
        p.setBrush(selected_ ? withAlpha(color, TM::priorityTintAlpha) : Palette::surface());
        // The rectangle is pulled in by half a pixel per side because the pen is centred on the
        // path: a box 100 wide is drawn from 0.5 to 99.5, which keeps a one pixel outline within
        // the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
        const QRectF icon(box.center().x() - IconSize::lg / 2.0, box.top() + Spacing::sm, IconSize::lg, IconSize::lg);
        AppIcons::paint(p, icon, option_.icon, color);
        const TextStyle style = AppTextStyles::caption().withWeight(selected_ ? 600 : 500);
        p.setFont(style.font());
        p.setPen(selected_ ? color : Palette::textSecondary());
        p.drawText(QRectF(box.left(), icon.bottom() + Spacing::xs, box.width(), box.bottom() - icon.bottom()),
                   Qt::AlignHCenter | Qt::AlignTop, tx(option_.labelKey));
    }

private:
    TodoPriorityOption option_;
    bool selected_;
};

// Widgets with an Expanding horizontal policy get stretch 1 and the others 0. Priority tiles
// therefore share the width, while a clear button beside a date or time tile keeps its own size.
// Set the size policy before calling this, since it is read only once here. The list must hold no
// null pointers.
QWidget* rowOf(QList<QWidget*> widgets, int spacing, QWidget* parent = nullptr) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget* w : widgets) h->addWidget(w, w->sizePolicy().horizontalPolicy() == QSizePolicy::Expanding ? 1 : 0);
    return row;
}

}  // namespace

// ---------------------------------------------------------------- DueInChips

DueInChips::DueInChips(std::function<void(std::chrono::minutes)> onSelect, std::optional<std::chrono::minutes> selected,
                       QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("dueInChips"));
    auto* wrap = new WrapLayout(Spacing::sm, this);
    // Chips are appended in the order of dueInPresets(), and setSelected() pairs the two by index,
    // so that list has to keep its order while the chips exist. The duration is copied into the
    // handler rather than read through the loop's reference.
    for (const DueInPreset& preset : dueInPresets()) {
        const std::chrono::minutes d = preset.duration;
        auto* chip = new OptionChip(tx(preset.labelKey), selected == d, [this, d] {
            if (onSelect_) onSelect_(d);
        });
        chip->setChoiceStyle(ChoiceChipStyles::quickTitle());
        wrap->addWidget(chip);
        chips_ << chip;
    }
}

void DueInChips::setSelected(std::optional<std::chrono::minutes> selected) {
    // An empty optional equals no duration, so passing nullopt clears the selection of all chips.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(selected == dueInPresets()[i].duration);
}

// The second value in a row is the objectName of the widget that the step points at. buildForm()
// sets these names, so a name changed there must be changed here too, or the step no longer
// matches a widget.
QList<TourStepRow> todoAddTourRows() {
    return {
        {QStringLiteral("priority"), QStringLiteral("todoPrioritySection"), TourShape::RoundedRect, TourSide::Bottom,
         true},
        {QStringLiteral("quickTasks"), QStringLiteral("todoTemplateChips"), TourShape::RoundedRect, TourSide::Bottom,
         true},
        {QStringLiteral("title"), QStringLiteral("todoTitleField")},
        {QStringLiteral("notes"), QStringLiteral("todoNotesField")},
        {QStringLiteral("dueDate"), QStringLiteral("todoDueSection"), TourShape::RoundedRect, TourSide::Top},
        {QStringLiteral("link"), QStringLiteral("todoLinkSection"), TourShape::RoundedRect, TourSide::Top},
        {QStringLiteral("save"), QStringLiteral("todoSaveButton"), TourShape::RoundedRect, TourSide::Top},
    };
}

// ---------------------------------------------------------------- AddTodoScreen

AddTodoScreen::AddTodoScreen(TodoFormArgs args, TodoFormDeps deps, AppRouter* router, QWidget* parent)
    : AppScaffold(tx(args.todoId ? "todo.edit_task" : "todo.add_task"), new QWidget, parent),
      args_(std::move(args)),
      deps_(std::move(deps)),
      router_(router),
      tour_(QStringLiteral("todo_add"), todoAddTourRows(), deps_.tour) {
    setObjectName(QStringLiteral("addTodoScreen"));
    // Without a close hook from the caller, closing pops the route, but only while this screen is
    // the current page. A save that finishes after another page was opened on top then leaves that
    // page alone. With neither hook nor router, closeForm() does nothing.
    if (!deps_.close && router) {
        QPointer<AppRouter> r(router);
        QPointer<AddTodoScreen> self(this);
        deps_.close = [r, self] {
            if (r && self && r->currentPage() == self) r->popWithoutValue();
        };
    }
    loader_ = new RecordFormLoader(this);
    // A loader that reports the end of loading during a save must not end the busy state, hence
    // the check of saving_. Example: the signal brings false while saving_ is true, and
    // setLoading() still gets true.
    connect(loader_, &RecordFormLoader::loadingChanged, this, [this](bool on) { setLoading(on || saving_); });
    stack_ = new QStackedLayout(body());
    // The waiting page must be added first: showBody() selects it by index 0.
    addFormWaitingPage(stack_);
    saveAction_ = new FormSaveAction([this] { detach(save(), this, QStringLiteral("[add_todo]")); });
    saveAction_->setToolTip(tx("common.save"));
    setActions({saveAction_});

    linkedType_ = args_.linkedType;
    linkedId_ = args_.linkedId;
    linkedName_ = args_.linkedName;

    // The step reads recordForm_, which is assigned only further down. lifecycle_->open() is
    // therefore the last call of the constructor, when the record form, the loader and the save
    // action all exist.
    lifecycle_ = ScreenLifecycle::attach(this, ScreenLifecycle::Steps{[this] { recordForm_->open(); }, {}});
    RecordForm::Steps steps;
    steps.armGuard = [this] { armGuard(); };
    steps.load = [this] {
        lifecycle_->afterFirstFrame([this] { detach(load(), this, QStringLiteral("[add_todo]")); });
    };
    // Builds the form straight from args_ and the default members, without reading a record. A
    // link passed in by the caller is then looked up in the background, so the form is in view
    // before the link's title is known.
    steps.prefill = [this] {
        buildForm();
        showBody();
        detach(resolveLink(), this, QStringLiteral("[add_todo]"));
    };
    steps.subscribe = [this] {
        // Dates and times follow the formats; the header's colour of "none" follows the theme.
        connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, [this] {
            refreshDue();
            refreshPriority();
        });
    };
    steps.startTour = [this] { maybeStartTour(); };
    recordForm_ = new RecordForm(this, *lifecycle_, args_.todoId, nullptr, std::move(steps));
    lifecycle_->open();
}

AddTodoScreen::~AddTodoScreen() { lifecycle_->release(); }

bool AddTodoScreen::isEditing() const { return recordForm_->isEditMode(); }

// The presets, both pickers and the past-date check all take the time from here, so replacing
// deps_.now moves them together.
Instant AddTodoScreen::now() const { return deps_.now ? deps_.now() : Clock::now(); }

// A new task has no stored row to watch, so the guard exists only for an edit with a router. Its
// recreate hook turns this same screen into an add form through switchToAddMode(), which keeps
// what the user has entered.
void AddTodoScreen::armGuard() {
    if (!router_ || !args_.todoId) return;
    EditFormHooks hooks;
    hooks.busy = [this] { return loader_->isLoading() || saving_; };
    hooks.canRecreateDeletedRecord = []() -> QCoro::Task<bool> { co_return true; };
    QPointer<AddTodoScreen> self(this);
    hooks.recreateFromDeleted = [self]() -> QCoro::Task<int> { co_return self ? self->switchToAddMode() : 0; };
    guard_ = new EditFormRecordGuard(this, pageRoute(this, router_), hooks);
    guard_->watchEditedRecord<Todo>(recordKey(QStringLiteral("todos"), *args_.todoId),
                                    deps_.repo.watchTodo(*args_.todoId), [](const Todo& t) { return recordTitle(t); });
    recordForm_->attachGuard(guard_);
}

QCoro::Task<void> AddTodoScreen::load() {
    if (!args_.todoId) co_return;
    const LifeGuard alive(this);
    const TodoRepo repo = deps_.repo;
    const QString id = *args_.todoId;
    QCoro::Task<void> reading = loader_->load<Todo>(
        [repo, id]() -> QCoro::Task<std::optional<Todo>> {
            QCoro::Task<std::optional<Todo>> read = repo.getTodo(id);
            std::optional<Todo> t = co_await std::move(read);
            co_return t;
        },
        [](const Todo& t) { return t.toJson(); }, [this](const Todo& t) { loaded_ = t; },
        QStringLiteral("[add_todo] load error: "), QStringLiteral("AddTodoScreen::load"));
    co_await std::move(reading);
    if (!alive) co_return;
    // The prefill step may have built the form already; building it again would add a second page
    // to the stack.
    if (!built_) buildForm();
    if (loaded_) fill(*loaded_);
    showBody();
    QCoro::Task<void> link = resolveLink();
    co_await std::move(link);
}

void AddTodoScreen::fill(const Todo& t) {
    // A task made from a template is stored as the template's key, not as readable text. The title
    // field shows the translation while templateKey_ keeps the key. It is set before the text so
    // that onTitleChanged(), comparing the two, finds them equal and does not drop the key.
    if (isTodoTemplateKey(t.task)) {
        templateKey_ = t.task;
        title_->setText(translate(t.task));
    } else {
        templateKey_.reset();
        title_->setText(t.task);
    }
    notes_->setText(t.notes);
    priority_ = t.priority;
    isCompleted_ = t.isCompleted;
    linkedType_ = t.linkedType;
    linkedId_ = t.linkedId;
    linkedName_ = t.linkedName;
    const TodoFormDue due = todoFormDueOf(t);
    dueDate_ = due.date;
    dueTime_ = due.time;
    // Filling from the record is not a user change. With the flag false, save() sends no due date
    // for an edit.
    dueTouched_ = false;
    refreshTemplates();
    refreshPriority();
    refreshDue();
}

QCoro::Task<void> AddTodoScreen::resolveLink() {
    const LifeGuard alive(this);
    // Each lookup takes a new number, and clearLink() and presetLinkType() raise it as well.
    // Example: lookup 1 is still running when the user clears the link, which makes the counter 2;
    // the late answer sees 1 against 2 and is dropped instead of bringing the old link back.
    const int request = ++linkRequest_;
    if (!linkedType_ || !linkedId_) {
        linkedRecord_.reset();
        refreshLinkTile();
        co_return;
    }
    linkLoading_ = true;
    refreshLinkTile();
    std::optional<LinkedRecordSummary> found;
    try {
        if (deps_.resolve) {
            QCoro::Task<std::optional<LinkedRecordSummary>> r = deps_.resolve(*linkedType_, *linkedId_);
            found = co_await std::move(r);
        } else {
            QCoro::Task<std::optional<LinkedRecordSummary>> r = resolveLinkedRecord(*linkedType_, *linkedId_);
            found = co_await std::move(r);
        }
    } catch (...) {
        // A failed lookup is only logged. found stays empty, so it ends like a record that was not
        // found, and the form remains usable.
        debugLog(QStringLiteral("[add_todo] link: ") + errorText(std::current_exception()));
    }
    if (!alive || request != linkRequest_) co_return;
    // A record that cannot be resolved keeps the stored link; the tile shows the unlinked look.
    linkLoading_ = false;
    linkedRecord_ = found;
    refreshLinkTile();
}

// Creates a complete form page from the current members. isEditing() decides the layout: a new
// task gets the preset chips, the link section in the right column and the picker in the left one,
// while an edit gets the link section below both columns with the picker inside it. It also runs
// again from rebuildForm(), so pointers and lists from an earlier page are replaced or emptied
// here.
void AddTodoScreen::buildForm() {
    built_ = true;
    formPage_ = new QWidget;
    stack_->addWidget(formPage_);
    auto* pageLayout = new QVBoxLayout(formPage_);
    pageLayout->setContentsMargins(0, 0, 0, 0);

    headerIcon_ = new IconView(QStringLiteral("pending_actions"), TM::formHeaderIcon, Palette::primary);
    header_ = headerIcon_;

    // Left column: templates, title, notes (and the picker of a new task).
    auto* templates = new QWidget;
    templates->setObjectName(QStringLiteral("todoTemplateChips"));
    auto* wrap = new WrapLayout(Spacing::sm, templates);
    templateChips_.clear();
    for (const QString& key : quickTaskTemplates()) {
        auto* chip = new OptionChip(translate(key), templateKey_ == key, [this, key] { applyTemplate(key); });
        wrap->addWidget(chip);
        templateChips_ << chip;
    }
    auto* templatesLabel = new AppText(tx("todo.quick_tasks_label"), AppTextStyles::labelMedium(), 1);
    {
        FormTextFieldOptions o;
        o.label = tx("common.title");
        o.hint = tx("todo.title_hint");
        o.onChanged = [this](const QString& text) { onTitleChanged(text); };
        o.validator = [this](const QString& text) -> std::optional<QString> {
            // Blanks do not count as a title: three spaces trim to an empty string and are
            // refused. titleInvalid_ tells save() that this field is the one to scroll to.
            if (!text.trimmed().isEmpty()) return std::nullopt;
            titleInvalid_ = true;
            return tx("todo.title_required");
        };
        title_ = new FormTextField(o);
        title_->setObjectName(QStringLiteral("todoTitleField"));
    }
    {
        FormTextFieldOptions o;
        o.label = labelWithOptional(tx("common.notes"));
        o.hint = tx("todo.notes_hint");
        o.maxLines = 3;
        notes_ = new FormTextField(o);
        notes_->setObjectName(QStringLiteral("todoNotesField"));
    }
    QList<QWidget*> leftChildren{templatesLabel, templates, title_, notes_};

    TodoLinkPickerSetup setup;
    setup.onPick = [this](const SparkTarget& t) { presetLinkType(t); };
    setup.onQuery = [this](const QString& query) {
        detach(openSparkForLink(query), this, QStringLiteral("[add_todo]"));
    };
    // Escape in the inline box ends the form it sits in, after the key has been handled.
    setup.onEscape = [self = QPointer<AddTodoScreen>(this)] {
        QTimer::singleShot(0, self, [self] {
            if (self) self->closeForm();
        });
    };
    setup.timers = deps_.timers;
    setup.router = router_;
    const TodoLinkPickerFactory& makePicker = deps_.linkPicker ? deps_.linkPicker : todoLinkPickerFactory();
    // There may be no picker factory at all. picker_ and pickerSection_ are then null, the form is
    // laid out without them, and the code that uses them checks first.
    picker_ = makePicker ? makePicker(std::move(setup)) : nullptr;
    pickerSection_ = picker_ ? new CollapsibleSection(picker_, !pickerOpen_) : nullptr;
    if (!isEditing() && pickerSection_) leftChildren << pickerSection_;
    auto* details = new DetailSection(tx("todo.task_details"), QStringLiteral("task_alt"), leftChildren);

    // Right column: priority and due date (and the link of a new task).
    priorityTiles_.clear();
    QList<QWidget*> tiles;
    for (const TodoPriorityOption& o : todoPriorityOptions()) {
        const qint64 v = o.value;
        auto* tile = new TodoPriorityTile(o, v == priority_, [this, v] { selectPriority(v); });
        priorityTiles_ << tile;
        tiles << tile;
    }
    auto* prioritySection = new DetailSection(tx("todo.priority"), QStringLiteral("flag"), {rowOf(tiles, Spacing::sm)});
    prioritySection->setObjectName(QStringLiteral("todoPrioritySection"));

    QList<QWidget*> dueChildren;
    // Cleared first because an edit creates no preset chips, and refreshDue() tests this pointer
    // before using it.
    dueIn_ = nullptr;
    if (!isEditing()) {
        dueIn_ = new DueInChips([this](std::chrono::minutes d) { chooseDueIn(d); }, dueInChoice_);
        dueChildren << dueIn_;
    }
    dateTile_ = new InfoTile(QStringLiteral("event"), tx("common.date"), QString(),
                             [this] { detach(pickDate(), this, QStringLiteral("[add_todo]")); });
    dateTile_->setObjectName(QStringLiteral("todoDateTile"));
    dateTile_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    dateClear_ = new IconButtonBox(QStringLiteral("close"), IconSize::md, Palette::textSecondary, Palette::raised,
                                   Radius::control, Spacing::sm, [this] { clearDate(); });
    dateClear_->setAccessibleName(tx("common.clear"));
    dueChildren << rowOf({dateTile_, dateClear_}, Spacing::sm);
    timeTile_ = new InfoTile(QStringLiteral("schedule"), tx("todo.time"), QString(),
                             [this] { detach(pickTime(), this, QStringLiteral("[add_todo]")); });
    timeTile_->setObjectName(QStringLiteral("todoTimeTile"));
    timeTile_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timeClear_ = new IconButtonBox(QStringLiteral("close"), IconSize::md, Palette::textSecondary, Palette::raised,
                                   Radius::control, Spacing::sm, [this] { clearTime(); });
    timeClear_->setAccessibleName(tx("common.clear"));
    timeRow_ = rowOf({timeTile_, timeClear_}, Spacing::sm);
    dueChildren << timeRow_;
    auto* dueSection = new DetailSection(tx("todo.due_date"), QStringLiteral("event"), dueChildren);
    dueSection->setObjectName(QStringLiteral("todoDueSection"));

    auto* linkHolder = new QWidget;
    linkTileHost_ = new QVBoxLayout(linkHolder);
    linkTileHost_->setContentsMargins(0, 0, 0, 0);
    // A tile from an earlier page belongs to that page and goes with it. Forgetting it here makes
    // refreshLinkTile() start fresh in the new host.
    linkTile_ = nullptr;
    QList<QWidget*> linkChildren{linkHolder};
    if (isEditing() && pickerSection_) linkChildren << pickerSection_;
    auto* linkSection = new DetailSection(tx("todo.linked_record"), QStringLiteral("link"), linkChildren);
    linkSection->setObjectName(QStringLiteral("todoLinkSection"));

    QList<QWidget*> columns{details, new ColumnBreak, prioritySection, dueSection};
    if (!isEditing()) columns << linkSection;
    auto* layout = new TwoColumnFormLayout(true, columns, Spacing::xl);

    saveButton_ = new AppButton(
        tx(isEditing() ? "common.save" : "todo.add_task"),
        [this] { detach(save(), this, QStringLiteral("[add_todo]")); }, ButtonVariant::primary, ButtonSize::large);
    saveButton_->setFullWidth(true);
    saveButton_->setObjectName(QStringLiteral("todoSaveButton"));

    QList<QWidget*> children{header_, layout};
    if (isEditing()) children << linkSection;
    children << saveButton_;
    CenteredScrollBodyOptions options;
    options.padding = QMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    options.maxWidth = TM::formMaxWidth;
    auto* scroll = new CenteredScrollBody(children, options);
    if (auto* column = static_cast<QVBoxLayout*>(scroll->column()->layout())) {
        column->setSpacing(Spacing::xl);
        column->setAlignment(header_, Qt::AlignHCenter);
    }
    scroll_ = scroll;
    pageLayout->addWidget(scroll_);
    // The date and time tiles were created with empty values and the link host without a tile, so
    // these calls bring the current members into the new widgets.
    refreshPriority();
    refreshDue();
    refreshLinkTile();
}

// Replaces the page when the mode changes, since buildForm() lays out add and edit differently.
// Title and notes exist only in their fields, so they are copied out first; priority, due date and
// link are members and survive by themselves. The template key is put back after the texts,
// whatever the title's listener did to it meanwhile.
void AddTodoScreen::rebuildForm() {
    const QString title = title_ ? title_->text() : QString();
    const QString notes = notes_ ? notes_->text() : QString();
    const std::optional<QString> key = templateKey_;
    if (formPage_) {
        stack_->removeWidget(formPage_);
        formPage_->deleteLater();
    }
    buildForm();
    title_->setText(title);
    notes_->setText(notes);
    templateKey_ = key;
    refreshTemplates();
    showBody();
}

// May run before the form is built, so the large button is checked for null and showBody() returns
// early. The save action has no such check and must exist before the loader starts.
void AddTodoScreen::setLoading(bool on) {
    loading_ = on;
    if (saveButton_) saveButton_->setLoading(on);
    saveAction_->setSaving(on);
    showBody();
}

void AddTodoScreen::showBody() {
    if (!built_) return;
    // Loading or saving an edited task shows the spinner; a new task keeps the form in view.
    stack_->setCurrentIndex(isEditing() && loading_ ? 0 : stack_->indexOf(formPage_));
}

void AddTodoScreen::refreshPriority() {
    if (!headerIcon_) return;
    const QColor color = todoPriorityColor(todoPriorityOptionFor(priority_).value);
    headerIcon_->setIcon(isCompleted_ ? QStringLiteral("task_alt") : QStringLiteral("pending_actions"));
    headerIcon_->setColor(fixedRole("todoFormHeaderIcon", color));
    headerIcon_->setBox(TM::formHeader, fixedRole("todoFormHeaderFill", withAlpha(color, TM::priorityTintAlpha)),
                        Radius::panel + Spacing::xs);
    for (int i = 0; i < priorityTiles_.size(); ++i) {
        // The tiles are cheap: one drawn again in its new state.
        auto* old = static_cast<TodoPriorityTile*>(priorityTiles_[i]);
        const TodoPriorityOption& o = todoPriorityOptions()[i];
        // Tiles already in the right state are kept. Going from the first priority to the second
        // replaces just those two tiles.
        if (old->selected() == (o.value == priority_)) continue;
        const qint64 v = o.value;
        auto* tile = new TodoPriorityTile(o, v == priority_, [this, v] { selectPriority(v); });
        // The layout hands back the old tile's item: it is ours to delete.
        delete old->parentWidget()->layout()->replaceWidget(old, tile);
        // This often runs inside the tap handler of the very tile being replaced, so deletion has
        // to wait for the event loop. Deleting it at once would destroy the handler while it is
        // running.
        old->deleteLater();
        priorityTiles_[i] = tile;
    }
}

void AddTodoScreen::refreshDue() {
    if (!dateTile_) return;
    dateTile_->valueText()->setText(
        dueDate_ ? formatShortDate(Instant::local(dueDate_->year(), dueDate_->month(), dueDate_->day()))
                 : tx("todo.no_due_date"));
    dateClear_->setVisible(dueDate_.has_value());
    // A time has no meaning without a date, so its row is hidden until one is set. For the same
    // reason clearDate() drops the time too.
    timeRow_->setVisible(dueDate_.has_value());
    timeTile_->valueText()->setText(dueTime_ ? formatTimeOfDay(*dueTime_) : tx("todo.no_time"));
    timeClear_->setVisible(dueTime_.has_value());
    if (dueIn_) dueIn_->setSelected(dueInChoice_);
}

void AddTodoScreen::refreshTemplates() {
    for (int i = 0; i < templateChips_.size(); ++i)
        templateChips_[i]->setSelected(templateKey_ == quickTaskTemplates()[i]);
}

// Builds the whole tile anew for one of three states: loading, linked or empty. Loading is tested
// first, so a record left from before does not show during a new lookup. The old tile is deleted
// later because its own clear button can lead here through clearLink().
void AddTodoScreen::refreshLinkTile() {
    if (!linkTileHost_) return;
    if (linkTile_) linkTile_->deleteLater();
    auto* content = new QWidget;
    auto* h = new QHBoxLayout(content);
    h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
    h->setSpacing(Spacing::md);
    if (linkLoading_) {
        h->addWidget(new SpinnerView(IconSize::md, DisplayMetrics::spinnerStroke, content));
        h->addStretch(1);
    } else if (linkedRecord_) {
        const QColor color = linkTypeColor(linkedRecord_->kind);
        auto* icon = new IconView(linkTypeIconName(linkedRecord_->kind), IconSize::lg, fixedRole("todoLinkIcon", color),
                                  content);
        icon->setBox(TM::linkBox, fixedRole("todoLinkFill", withAlpha(color, TM::linkTintAlpha)), Radius::control);
        h->addWidget(icon);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(new AppText(linkTypeMenuLabel(linkedRecord_->kind), AppTextStyles::hint(), 1, content));
        texts->addWidget(new AppText(linkedRecord_->title, AppTextStyles::bodyMediumStrong(), 2, content));
        h->addLayout(texts, 1);
        auto* clear = new IconButtonBox(
            QStringLiteral("close"), IconSize::md, Palette::textSecondary, Palette::raised, Radius::control,
            Spacing::sm, [this] { clearLink(); }, content);
        clear->setObjectName(QStringLiteral("todoLinkClear"));
        clear->setAccessibleName(tx("common.clear"));
        h->addWidget(clear);
    } else {
        h->addWidget(new IconView(QStringLiteral("link"), IconSize::lg, Palette::textSecondary, content));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        texts->addWidget(new AppText(tx("todo.linked_record"), AppTextStyles::bodyMediumStrong(), 1, content));
        texts->addWidget(new AppText(tx("todo.link_record"), AppTextStyles::hint(), 1, content));
        h->addLayout(texts, 1);
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textSecondary, content));
    }
    auto* tile = new TappableSurface(content, [this] { togglePicker(); });
    tile->setObjectName(QStringLiteral("todoLinkTile"));
    tile->setBackground(Palette::raised(), Palette::border());
    linkTile_ = tile;
    linkTileHost_->addWidget(tile);
}

void AddTodoScreen::onTitleChanged(const QString& text) {
    // Any text other than the template's translation makes the title the user's own. Adding one
    // letter to a template title drops the key, so save() no longer passes it on and the
    // template's chip is deselected.
    if (templateKey_ && text != translate(*templateKey_)) {
        templateKey_.reset();
        refreshTemplates();
    }
}

void AddTodoScreen::selectPriority(qint64 value) {
    priority_ = value;
    refreshPriority();
}

void AddTodoScreen::applyTemplate(const QString& key) {
    templateKey_ = key;
    if (title_) title_->setText(translate(key));
    templateKey_ = key;  // the title's listener saw the template's own text
    refreshTemplates();
}

void AddTodoScreen::chooseDueIn(std::chrono::minutes duration) {
    dueTouched_ = true;
    // A second tap on the chosen preset takes it back and clears date and time as well. Otherwise
    // the preset counts from now and may cross midnight: 30 minutes at 23:50 gives the next day at
    // 00:20. Seconds are cut off.
    if (dueInChoice_ == duration) {
        dueDate_.reset();
        dueTime_.reset();
        dueInChoice_.reset();
    } else {
        const Instant t =
            now().toLocal().addSeconds(std::chrono::duration_cast<std::chrono::seconds>(duration).count());
        dueDate_ = t.date();
        dueTime_ = QTime(t.hour(), t.minute());
        dueInChoice_ = duration;
    }
    refreshDue();
}

QCoro::Task<void> AddTodoScreen::pickDate() {
    const LifeGuard alive(this);
    const QDateTime current = now().toLocal().toQDateTime();
    // The range runs from one day back to 365 days ahead of the current time. The picker opens on
    // the date already chosen, or on today without one.
    const QDateTime first = current.addDays(-1);
    const QDateTime last = current.addDays(365);
    const QDateTime initial = dueDate_ ? QDateTime(*dueDate_, QTime(0, 0)) : current;
    std::optional<QDateTime> picked;
    if (deps_.pickDate) {
        QCoro::Task<std::optional<QDateTime>> pick = deps_.pickDate(this, first, initial, last);
        picked = co_await std::move(pick);
    } else {
        QCoro::Task<std::optional<QDateTime>> pick = showAppDatePicker(this, first, initial, last);
        picked = co_await std::move(pick);
    }
    // Cancelling returns before dueTouched_ is set, so opening the picker and backing out of an
    // edit does not cause the due date to be written.
    if (!alive || lifecycle_->isClosed() || !picked) co_return;
    dueTouched_ = true;
    dueDate_ = picked->date();
    // A date picked by hand no longer matches a "due in" preset, so the chip's selection goes. The
    // chosen time is kept.
    dueInChoice_.reset();
    refreshDue();
}

QCoro::Task<void> AddTodoScreen::pickTime() {
    const LifeGuard alive(this);
    const QTime initial = dueTime_.value_or(now().toLocal().time());
    std::optional<QTime> picked;
    if (deps_.pickTime) {
        QCoro::Task<std::optional<QTime>> pick = deps_.pickTime(this, initial);
        picked = co_await std::move(pick);
    } else {
        QCoro::Task<std::optional<QTime>> pick = showTimeOfDaySheet(this, initial);
        picked = co_await std::move(pick);
    }
    if (!alive || lifecycle_->isClosed() || !picked) co_return;
    dueTouched_ = true;
    dueTime_ = QTime(picked->hour(), picked->minute());
    dueInChoice_.reset();
    refreshDue();
}

void AddTodoScreen::clearDate() {
    dueTouched_ = true;
    dueDate_.reset();
    dueTime_.reset();
    dueInChoice_.reset();
    refreshDue();
}

void AddTodoScreen::clearTime() {
    dueTouched_ = true;
    dueTime_.reset();
    dueInChoice_.reset();
    refreshDue();
}

void AddTodoScreen::togglePicker() {
    pickerOpen_ = !pickerOpen_;
    if (pickerSection_) pickerSection_->setCollapsed(!pickerOpen_);
}

void AddTodoScreen::clearLink() {
    // Makes a lookup still under way out of date, so its answer cannot restore the link just
    // removed.
    ++linkRequest_;
    linkedType_.reset();
    linkedId_.reset();
    linkedName_.reset();
    linkedRecord_.reset();
    linkLoading_ = false;
    refreshLinkTile();
}

void AddTodoScreen::presetLinkType(const SparkTarget& target) {
    // A target without a link type, or whose type has no table, cannot be stored as a link; the
    // current link then stays as it was.
    if (!target.linkType) return;
    const std::optional<QString> table = tableForLinkType(*target.linkType);
    if (!table) return;
    ++linkRequest_;
    linkLoading_ = false;
    linkedType_ = table;
    linkedId_ = target.id;
    linkedName_ = joinWithDot(target.title, target.subtitle);
    // The target already carries title and subtitle, so the tile is filled from it directly and no
    // lookup is needed. Raising linkRequest_ above keeps an older lookup from overwriting this
    // choice.
    linkedRecord_ = LinkedRecordSummary{*target.linkType, target.id, target.title, target.subtitle};
    pickerOpen_ = false;
    if (pickerSection_) pickerSection_->setCollapsed(true);
    refreshLinkTile();
}

// The query is taken by value because the coroutine outlives the call that started it. If there is
// neither a hook nor a dialog, picked stays empty and the link is left unchanged.
QCoro::Task<void> AddTodoScreen::openSparkForLink(QString query) {
    const LifeGuard alive(this);
    pickerOpen_ = false;
    if (pickerSection_) pickerSection_->setCollapsed(true);
    // The query goes on in the dialog; the inline box starts empty the next time.
    if (picker_) picker_->clearQuery();
    std::optional<SparkTarget> picked;
    if (deps_.openSpark) {
        QCoro::Task<std::optional<SparkTarget>> open = deps_.openSpark(this, query);
        picked = co_await std::move(open);
    } else if (const TodoLinkDialog dialog = todoLinkDialog()) {
        QCoro::Task<std::optional<SparkTarget>> open = dialog(this, query, deps_.timers, router_.data());
        picked = co_await std::move(open);
    }
    if (!alive || lifecycle_->isClosed() || !picked) co_return;
    presetLinkType(*picked);
}

// Refuses to start while loading or saving, so a second tap cannot insert the task twice. A
// failure leaves the form open with everything in it, and only a finished write closes it.
QCoro::Task<void> AddTodoScreen::save() {
    if (loading_ || !built_) co_return;
    const LifeGuard alive(this);
    QPointer<AddTodoScreen> self(this);
    titleInvalid_ = false;
    // A true result means the title was refused: the validator gives an error text for a bad title
    // and nothing for a good one. It also sets titleInvalid_, which is why that flag is cleared
    // just before.
    if (title_->validate()) {
        QTimer::singleShot(0, this, [self] {
            if (self) scrollToFormError(self->scroll_, self->titleInvalid_ ? self->title_ : nullptr);
        });
        co_return;
    }
    saving_ = true;
    setLoading(true);
    const bool editing = isEditing() && args_.todoId.has_value();
    // Only a new task is refused for a due date in the past; an overdue task can still be edited.
    // The busy state was set above, so this early exit has to undo it.
    if (!editing && todoDueIsPast(dueDate_, dueTime_, now())) {
        showErrorToast(this, tx("todo.due_date_past"));
        saving_ = false;
        setLoading(false);
        co_return;
    }
    TodoFormInput input;
    input.templateKey = templateKey_;
    input.title = title_->text();
    input.notes = notes_->text();
    input.priority = priority_;
    // An edit whose date the user left alone keeps the stored due date as it is.
    if (!editing || dueTouched_) input.dueDate = toUtcIso(todoDueInstant(dueDate_, dueTime_));
    input.linkedType = linkedType_;
    input.linkedId = linkedId_;
    // A resolved record supplies a fresh name. If the lookup found nothing, the stored name goes
    // back unchanged, so saving does not lose it.
    input.linkedName = linkedRecord_ ? joinWithDot(linkedRecord_->title, linkedRecord_->subtitle) : linkedName_;
    Json values = todoFormValues(input);
    const TodoRepo repo = deps_.repo;
    bool done = false;
    try {
        if (editing) {
            QCoro::Task<void> update = repo.updateTodo(*args_.todoId, values, loader_->baseline());
            co_await std::move(update);
            if (alive) showSuccessToast(this, tx("todo.update_success"));
        } else {
            values["is_completed"] = false;
            QCoro::Task<QString> insert = repo.insertTodo(values);
            co_await std::move(insert);
            if (alive) showSuccessToast(this, tx("todo.add_success"));
        }
        done = true;
    } catch (...) {
        debugLog(QStringLiteral("[add_todo] save error: ") + errorText(std::current_exception()));
        if (alive) showErrorToast(this, tx("common.error"));
    }
    // The write may outlast the screen. The repo and the values are locals of the coroutine, so
    // they stay valid, but members must not be touched once the screen is gone.
    if (!alive) co_return;
    saving_ = false;
    setLoading(false);
    if (done) closeForm();
}

int AddTodoScreen::switchToAddMode() {
    recordForm_->switchToNewRecord();
    args_.todoId.reset();
    isCompleted_ = false;
    setTitle(tx("todo.add_task"));
    rebuildForm();
    return 0;
}

void AddTodoScreen::closeForm() {
    if (deps_.close) deps_.close();
}

void AddTodoScreen::maybeStartTour() {
    QPointer<AddTodoScreen> self(this);
    tour_.maybeStartTour(this, isEditing(), [self] {
        if (self) self->closeForm();
    });
}

QCoro::Task<void> AddTodoScreen::open(AppRouter& router, TodoFormArgs args) {
    // The page is created with empty dependencies, so it uses the standard pickers and dialog, and
    // its close hook pops it from this router. Whatever value the route returns is ignored.
    QCoro::Task<std::optional<QVariant>> pushed = router.pushRoute(
        appPageRoute([args](AppRouter& r) -> QWidget* { return new AddTodoScreen(args, TodoFormDeps{}, &r); }));
    co_await std::move(pushed);
}

QCoro::Task<void> openNewTodoForm(AppRouter& router) {
    QCoro::Task<void> opening = AddTodoScreen::open(router, TodoFormArgs{});
    co_await std::move(opening);
}

}  // namespace qw
