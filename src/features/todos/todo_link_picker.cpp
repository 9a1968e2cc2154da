#include "features/todos/todo_link_picker.h"

#include "core/async.h"
#include "core/timer.h"
#include "core/translations.h"
#include "data/app_database.h"
#include "features/todos/todo_tile.h"
#include "ui/date_choices.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/search_input.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

namespace {

// The texts each kind is found by (our own fixed column names).
QStringList linkSearchColumns(TodoLinkType kind) {
    switch (kind) {
    case TodoLinkType::client: return {"name", "phone", "company", "email"};
    case TodoLinkType::job: return {"title", "client_name", "vehicle_info"};
    case TodoLinkType::invoice: return {"invoice_no", "client_name"};
    case TodoLinkType::vehicle: return {"make", "model", "license_plate", "vin", "client_name"};
    case TodoLinkType::property: return {"name", "address", "client_name"};
    case TodoLinkType::inventory: return {"name", "sku", "location"};
    case TodoLinkType::expense: return {"title", "vendor"};
    case TodoLinkType::inbound: return {"order_number", "supplier_name", "tracking_number"};
    case TodoLinkType::vault: return {"title", "username", "url"};
    case TodoLinkType::todo: return {};
    }
    return {};
}

}  // namespace

QCoro::Task<QStringList> searchLinkableRecordIds(FeatureRepo repo, TodoLinkType kind, QString query, int limit) {
    const std::optional<QString> table = linkTypeTable(kind);
    const std::optional<QString> user = repo.currentUserId();
    if (!table || !user) co_return QStringList();
    QString sql =
        QStringLiteral("SELECT id FROM ") + *table + QStringLiteral(" WHERE user_id = ? AND deleted_at IS NULL");
    SqlParams params{*user};
    const QString q = query.trimmed().toLower();
    if (!q.isEmpty()) {
        QStringList any;
        for (const QString& column : linkSearchColumns(kind)) {
            any << QStringLiteral("instr(lower(COALESCE(%1, '')), ?) > 0").arg(column);
            params.push_back(q);
        }
        sql += QStringLiteral(" AND (") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    sql += QStringLiteral(" ORDER BY COALESCE(updated_at, created_at) DESC, id LIMIT ?");
    params.push_back(qint64(limit));
    QCoro::Task<SqlResult> read = repo.database().select(sql, params);
    const SqlResult rows = co_await std::move(read);
    QStringList ids;
    for (int i = 0; i < rows.rowCount(); ++i) ids << rows.value(i, u"id").toText();
    co_return ids;
}

TodoLinkPicker::TodoLinkPicker(std::function<void(const SparkTarget&)> onPicked, Deps deps, QWidget* parent)
    : QWidget(parent), onPicked_(std::move(onPicked)), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("todoLinkPicker"));
    TimerSource& timers = deps_.timers ? *deps_.timers : TimerSource::real();
    debounce_ = timers.create();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Spacing::sm, 0, 0);
    column->setSpacing(Spacing::sm);
    chipsHost_ = new QWidget(this);
    new WrapLayout(Spacing::xs, chipsHost_);
    column->addWidget(chipsHost_);
    SearchInput::Options o;
    o.hint = translate(QStringLiteral("common.search"));
    QPointer<TodoLinkPicker> self(this);
    o.onChanged = [self](const QString& text) {
        if (!self) return;
        self->query_ = text;
        self->debounce_->start(std::chrono::milliseconds(300), [self] {
            if (self) detach(self->refresh(), self, QStringLiteral("TodoLinkPicker"));
        });
    };
    o.onClear = [self] {
        if (!self) return;
        self->query_.clear();
        self->debounce_->stop();
        detach(self->refresh(), self, QStringLiteral("TodoLinkPicker"));
    };
    search_ = new SearchInput(std::move(o), this);
    column->addWidget(search_);
    auto* rows = new QWidget(this);
    rowsLayout_ = new QVBoxLayout(rows);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(Spacing::xs);
    column->addWidget(rows);
    rebuildChips();
    detach(refresh(), this, QStringLiteral("TodoLinkPicker"));
}

TodoLinkPicker::~TodoLinkPicker() { debounce_->stop(); }

void TodoLinkPicker::rebuildChips() {
    for (OptionChip* c : chips_) c->deleteLater();
    chips_.clear();
    for (TodoLinkType kind :
         {TodoLinkType::client, TodoLinkType::job, TodoLinkType::invoice, TodoLinkType::vehicle, TodoLinkType::property,
          TodoLinkType::inventory, TodoLinkType::expense, TodoLinkType::inbound, TodoLinkType::vault}) {
        auto* chip = new OptionChip(
            linkTypeMenuLabel(kind), kind == kind_, [this, kind] { setKind(kind); }, chipsHost_);
        chip->setObjectName(QStringLiteral("todoLinkKind_") + memberName(kind));
        chipsHost_->layout()->addWidget(chip);
        chips_ << chip;
    }
}

void TodoLinkPicker::setKind(TodoLinkType kind) {
    if (kind == kind_) return;
    kind_ = kind;
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setSelected(chips_[i]->objectName().endsWith(QLatin1Char('_') + memberName(kind)));
    detach(refresh(), this, QStringLiteral("TodoLinkPicker"));
}

QCoro::Task<void> TodoLinkPicker::refresh() {
    const LifeGuard alive(this);
    const int request = ++request_;
    const TodoLinkType kind = kind_;
    const QString table = linkTypeTable(kind).value_or(QString());
    QCoro::Task<QStringList> search = searchLinkableRecordIds(deps_.repo, kind, query_, kResultLimit);
    const QStringList ids = co_await std::move(search);
    if (!alive || request != request_) co_return;
    std::vector<LinkedRecordSummary> found;
    for (const QString& id : ids) {
        std::optional<LinkedRecordSummary> s;
        if (deps_.resolve) {
            QCoro::Task<std::optional<LinkedRecordSummary>> r = deps_.resolve(table, id);
            s = co_await std::move(r);
        } else {
            QCoro::Task<std::optional<LinkedRecordSummary>> r = resolveLinkedRecordCached(table, id);
            s = co_await std::move(r);
        }
        if (!alive || request != request_) co_return;
        if (s) found.push_back(*s);
    }
    results_ = std::move(found);
    showResults();
}

void TodoLinkPicker::showResults() {
    for (QWidget* r : rows_) r->deleteLater();
    rows_.clear();
    if (results_.empty()) {
        auto* none =
            new AppText(translate(QStringLiteral("common.no_results")), AppTextStyles::bodyMediumSecondary(), 1, this);
        rowsLayout_->addWidget(none);
        rows_ << none;
        return;
    }
    const QString table = linkTypeTable(kind_).value_or(QString());
    for (const LinkedRecordSummary& s : results_) {
        auto* content = new QWidget;
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(Spacing::md, Spacing::sm, Spacing::md, Spacing::sm);
        h->setSpacing(Spacing::md);
        const QColor accent = linkTypeColor(table);
        h->addWidget(
            new IconView(linkTypeIcon(table), IconSize::md, ColorRole{"todoLinkRowIcon", accent, accent}, content));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // Record texts are shown as plain text.
        texts->addWidget(new AppText(s.title, AppTextStyles::bodyMediumStrong(), 1, content));
        if (!s.subtitle.trimmed().isEmpty())
            texts->addWidget(new AppText(s.subtitle, AppTextStyles::caption(), 1, content));
        h->addLayout(texts, 1);
        auto* row = new TappableSurface(content, [this, s] { pick(s); });
        row->setObjectName(QStringLiteral("todoLinkResult"));
        row->setBackground(Palette::raised(), Palette::border());
        rowsLayout_->addWidget(row);
        rows_ << row;
    }
}

void TodoLinkPicker::pick(const LinkedRecordSummary& summary) {
    SparkTarget t = SparkTarget::forRecord(summary.kind, summary.id);
    t.title = summary.title;
    t.subtitle = summary.subtitle;
    if (onPicked_) onPicked_(t);
}

}  // namespace qw
