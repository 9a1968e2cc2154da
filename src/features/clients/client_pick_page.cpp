/*
 * Shows a searchable list of clients and hands the tapped one to its owner. The watched clients, a
 * failed read and the search controller all lead to rebuild(), which derives shown_ from all_ and
 * replaces the whole content widget. The stream callback keeps all_ sorted, so rebuild() only
 * filters, ranks or cuts it. clientPickerBody() fits the picker into a quick-add flow, where a
 * listed client, one saved in the quick sheet and one saved in the full form all end in the same
 * onPick.
 */
#include "features/clients/client_pick_page.h"

#include "core/async.h"
#include "core/translations.h"
#include "data/queries/select_statement.h"
#include "data/table_watch.h"
#include "features/clients/add_client_screen.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/quick_add_client_sheet.h"
#include "features/forms/quick_form_controls.h"
#include "search/secici_arama.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/lists/search_input.h"
#include "ui/painted_control.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/style/display_metrics.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace {

class PickRow : public PaintedControl {
public:
    PickRow(std::function<void()> onTap, QWidget* parent) : PaintedControl(parent) {
        // With this attribute Qt repaints the row when the pointer enters or leaves, which keeps
        // the underMouse() colour in paintBox() current.
        setAttribute(Qt::WA_Hover);
        setOnTap(std::move(onTap));
    }

protected:
    CornerRadii boxRadius() const override { return CornerRadii::all(Radius::card); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::border(), 1));
        p.setBrush(underMouse() ? Palette::raised() : Palette::surface());
        // A pen is centred on its path, so a 1-wide line reaches 0.5 to each side; the half-unit
        // inset keeps the whole border inside the box.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Radius::card, Radius::card);
    }
};

// The full client form opened from the picker's quick sheet: a client saved there is picked
// too, instead of closing the host's flow with a client's map.
QCoro::Task<std::optional<QVariantMap>> openFullClientFormAndPick(QuickFormMemory* memory,
                                                                  std::function<void(const ClientRef&)> onPick) {
    AppRouter* router = rootNavigatorKey().router;
    if (!router) co_return std::nullopt;
    QCoro::Task<std::optional<QVariantMap>> open = AddClientScreen::open(*router, std::nullopt, memory);
    const std::optional<QVariantMap> saved = co_await std::move(open);
    // An empty result means nothing was saved, so nothing is picked. The map is still returned to
    // the caller after the pick.
    if (saved && onPick) onPick(clientRefOf(*saved));
    co_return saved;
}

}  // namespace

QString clientPickerSecondLine(const Client& client) {
    const QStringList phones = client.allPhones();
    if (phones.isEmpty()) return client.company;
    if (phones.size() == 1) return phones.first();
    // With three numbers the line is the first one followed by "  +2", as the count leaves out the
    // number already shown.
    return phones.first() + QStringLiteral("  +") + QString::number(phones.size() - 1);
}

ClientPicker::ClientPicker(std::function<void(const Client&)> onPick, ClientRepo repo, QWidget* parent,
                           std::optional<PickerSearchScope> scope, std::function<void()> onNew)
    : QWidget(parent), onPick_(std::move(onPick)), onNew_(std::move(onNew)), repo_(std::move(repo)) {
    setObjectName(QStringLiteral("clientPickList"));
    PickerSearchScope searchScope = scope.value_or(PickerSearchScope::shared());
    if (!scope) searchScope.clients = nullptr;  // the list's own repository
    // The search lambda captures this copy rather than the widget, so running a query does not
    // depend on the picker's members.
    const ClientRepo searched = repo_;
    searchController_ = std::make_unique<SeciciArama>(
        [searchScope, searched](const QString& query) { return clientPickerSearch(searchScope, searched, query); },
        [this] {
            if (!closed_) rebuild();
        },
        QStringList{QStringLiteral("clients"), QStringLiteral("vehicles"), QStringLiteral("properties")},
        tableChangeSubscriber(repo_.database()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::lg);
    SearchInput::Options o;
    o.onChanged = [this](const QString& t) { search(t); };
    o.onClear = [this] { search(QString()); };
    search_ = new SearchInput(o, this);
    column->addWidget(search_);
    auto* listHost = new QWidget;
    list_ = new QVBoxLayout(listHost);
    list_->setContentsMargins(0, 0, 0, 0);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(0, 0, 0, Spacing::lg);
    column->addWidget(new CenteredScrollBody({listHost}, so, this), 1);
    stream_ = repo_.watchClientsWithStats();
    // The stream callbacks test this pointer before touching a member, because a plain `this`
    // would dangle if one ran after the widget was destroyed.
    QPointer<ClientPicker> self(this);
    stream_.listen(
        [self](const std::vector<Client>& clients) {
            if (!self) return;
            self->all_ = clients;
            // A client that was never updated is placed by its creation time. The operands are
            // swapped to put the latest first: one created on day 5 and never updated comes before
            // one created on day 1 and updated on day 3. Equal times keep the order the repository
            // gave.
            std::stable_sort(self->all_.begin(), self->all_.end(), [](const Client& a, const Client& b) {
                return b.updatedAt.value_or(b.createdAt) < a.updatedAt.value_or(a.createdAt);
            });
            self->loading_ = false;
            self->rebuild();
        },
        [self](std::exception_ptr) {
            if (!self) return;
            // A failed read ends the spinner but leaves all_ as it was, so clients already loaded
            // stay listed; if none had arrived, the "no clients found" text appears.
            self->loading_ = false;
            self->rebuild();
        });
    rebuild();
}

ClientPicker::~ClientPicker() {
    // Set before the search controller is closed, so that a change callback arriving during the
    // teardown does not rebuild a half-destroyed widget.
    closed_ = true;
    stream_.cancel();
    searchController_->close();
}

void ClientPicker::search(const QString& text) { searchController_->setQuery(text); }

void ClientPicker::rebuild() {
    if (content_) {
        list_->removeWidget(content_);
        content_->hide();
        // Deletion waits for the event loop because a rebuild can be reached from a handler of a
        // widget inside this content. Hiding it first keeps the old rows from showing beside the
        // new ones.
        content_->deleteLater();
    }
    // These are plain pointers into the content being discarded, so they must go before new rows
    // are added.
    rows_.clear();
    shown_.clear();
    for (const Client& c : all_)
        if (searchController_->matches(c.id)) shown_.push_back(c);
    // An active search lists all its matches in ranked order; without one the list is cut to the
    // first six of all_, so 40 clients give 6 rows. The size test matters, since resize() on a
    // shorter list would append blank clients.
    if (searchController_->isActive())
        shown_ = searchController_->rankItems(shown_, &clientPickerSearchRecord);
    else if (shown_.size() > size_t(kClientPickerFirst))
        shown_.resize(kClientPickerFirst);
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Spacing::sm);
    if (loading_) {
        v->addWidget(new SpinnerView(IconSize::hero, DisplayMetrics::spinnerStroke, content), 0, Qt::AlignCenter);
    } else if (shown_.empty()) {
        auto* none = new AppText(translate(QStringLiteral("clients.no_clients_found")),
                                 AppTextStyles::bodyMediumSecondary(), 0, content);
        none->setAlignment(Qt::AlignCenter);
        v->addWidget(none);
    }
    for (const Client& c : shown_) {
        // The row captures its client by value, because shown_ is refilled on the next rebuild
        // while this row may still be waiting for deletion.
        auto* row = new PickRow(
            [this, c] {
                if (onPick_) onPick_(c);
            },
            content);
        row->setObjectName(QStringLiteral("clientPickRow"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::md);
        h->setSpacing(Spacing::md);
        h->addWidget(new IconView(QStringLiteral("person"), IconSize::lg, Palette::primary, row));
        auto* texts = new QVBoxLayout();
        texts->addWidget(new AppText(c.name, AppTextStyles::bodyMediumStrong(), 2, row));
        const QString second = clientPickerSecondLine(c);
        if (!second.isEmpty()) texts->addWidget(new AppText(second, AppTextStyles::caption(), 2, row));
        h->addLayout(texts, 1);
        h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, row));
        rows_ << row;
        v->addWidget(row);
    }
    // Added outside the loading and empty cases, so a new client can be made while the list loads
    // or when a search finds nothing.
    if (onNew_) {
        auto* add = new QuickAddLaterButton(
            QStringLiteral("add"), translate(QStringLiteral("clients.new_client")),
            [this] {
                if (onNew_) onNew_();
            },
            true, content);
        add->setObjectName(QStringLiteral("clientPickNew"));
        newRow_ = add;
        v->addWidget(add);
    }
    v->addStretch(1);
    content_ = content;
    list_->addWidget(content);
}

QWidget* clientPickerBody(QuickAddFlow* flow, std::function<void(const ClientRef&)> onPick, ClientRepo repo) {
    QPointer<QuickAddFlow> f(flow);
    const auto pickListed = [onPick](const Client& c) {
        if (onPick) onPick(ClientRef{c.id, c.name});
    };
    // The picker is created without a parent, so whoever receives the page body takes over its
    // ownership. The flow is tracked through a QPointer, and a tap after it is gone does nothing.
    return new ClientPicker(pickListed, repo, nullptr, std::nullopt, [f, onPick, repo] {
        if (!f) return;
        // Each tap makes a fresh state, so one sheet does not start with what was left in an
        // earlier one.
        auto state = std::make_shared<ClientQuickAddState>();
        state->deps.repo = repo;
        state->deps.openFullForm = [onPick](QuickFormMemory* memory) {
            return openFullClientFormAndPick(memory, onPick);
        };
        state->onSaved = [onPick](const QVariantMap& saved) {
            if (onPick) onPick(clientRefOf(saved));
        };
        f->push(quickAddClientSheet(state));
    });
}

}  // namespace qw
