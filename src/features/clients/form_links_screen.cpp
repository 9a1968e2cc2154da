/*
 * Shows the page where the user creates, sorts, copies, deletes and processes customer form links.
 * The repository's watches for links and submissions feed FormLinksList, which pairs the two by
 * link id, sorts and splits the links with the free functions near the top, and reuses one
 * FormLinkRow per link id across redraws. A row throws its card and submission panel away when
 * what they show changes, so state that must survive, such as a running process, lives in the row.
 * Actions are coroutines that can outlast their widget: after a wait they check a life flag before
 * touching members again. The bottom sheets and the client-bound link flow at the end are free
 * functions that also serve callers without this screen.
 */
#include "features/clients/form_links_screen.h"

#include "backend/connectivity_monitor.h"
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/clients/client_selection_screen.h"
#include "features/clients/form_links.h"
#include "features/clients/linked_client_view.h"
#include "features/onboarding/tour_runner.h"
#include "features/onboarding/tour_service.h"
#include "settings/app_modules.h"
#include "settings/settings_service.h"
#include "ui/app_button.h"
#include "ui/app_icons.h"
#include "ui/app_router.h"
#include "ui/app_text_styles.h"
#include "ui/bottom_sheet.h"
#include "ui/box_layouts.h"
#include "ui/confirm_sheet.h"
#include "ui/date_helpers.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/display/surface_card.h"
#include "ui/display/tile_pieces.h"
#include "ui/history/history_text.h"
#include "ui/inputs/wrap_layout.h"
#include "ui/lists/list_sort_menu.h"
#include "ui/lists/speed_dial_fab.h"
#include "ui/sheets/page_bodies.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/style/component_styles.h"
#include "ui/style/display_metrics.h"
#include "ui/style/form_link_metrics.h"
#include "ui/style/list_metrics.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"
#include "ui/toast.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace qw {

namespace FM = FormLinkMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

QWidget* hairline(QWidget* parent) {
    auto* line = new CardFrame(Palette::border, Palette::border, 0, parent);
    line->setFixedHeight(Layout::hairline);
    return line;
}

// An element's value as the card shows it: its text form, missing counts as empty.
QString elementText(const Json& element, const char* key) { return submittedText(element, key).trimmed(); }

// The rounded tinted back of a card, edge to edge inside the surface card.
class TintedBody : public QWidget {
public:
    // The colour is kept as a role and called in paintEvent, so a repaint is enough to pick up the
    // current theme's colour.
    TintedBody(ColorRole tint, QWidget* parent) : QWidget(parent), tint_(std::move(tint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(tint_());
        p.drawRoundedRect(QRectF(rect()), FM::cardRadius, FM::cardRadius);
    }

private:
    ColorRole tint_;
};

// A link's address on at most two lines, struck through once the link cannot be used.
class AddressText : public QWidget {
public:
    // Height and painting both go through lines(), so the height the layout is given matches what
    // is drawn. The strike-out sits in the widget's font, which lines() also measures with; it is
    // fixed at construction, and FormLinkRow makes a new AddressText when a link stops being
    // usable.
    AddressText(QString text, ColorRole color, bool struck, QWidget* parent)
        : QWidget(parent), text_(std::move(text)), color_(std::move(color)) {
        QFont f = AppTextStyles::bodySmall().font();
        f.setStrikeOut(struck);
        setFont(f);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // A layout asks for heightForWidth() only when the size policy carries this flag. Without
        // it the address would keep the height of its size hint, even where a narrower card needs
        // a second line.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(lines(width).height())); }
    QSize sizeHint() const override { return {FM::metaSideBySideWidth, heightForWidth(FM::metaSideBySideWidth)}; }
    // A minimum width of 0 lets the card shrink freely. The height is still measured at the
    // reference width, because measuring at width 0 would put one character on a line.
    QSize minimumSizeHint() const override { return {0, heightForWidth(FM::metaSideBySideWidth)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font());
        p.setPen(color_());
        const WrappedText w = lines(width());
        for (int i = 0; i < w.lines.size(); ++i)
            p.drawText(QRectF(0, i * w.lineHeight, width(), w.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       w.lines[i]);
    }

private:
    WrappedText lines(int width) const {
        const TextStyle style = AppTextStyles::bodySmall();
        // An address has no blanks to break at: it wraps anywhere.
        QString breakable;
        // A zero-width space after each character gives wrapText a break point anywhere: "abc"
        // becomes a, blank, b, blank, c, blank, with the blanks taking no room. They are taken out
        // of the finished lines below, so the painted text holds the address alone. The width is
        // raised to at least 1 because a widget can be asked before it has been laid out.
        for (const QChar c : text_) breakable += QString(c) + QChar(0x200B);
        WrappedText w = wrapText(breakable, font(), std::max(1, width), 2, style.lineHeightPx());
        for (QString& line : w.lines) line.remove(QChar(0x200B));
        return w;
    }
    QString text_;
    ColorRole color_;
};

// The creation and expiry lines: side by side from 260 wide, else one under the other.
class DateLines : public QWidget {
public:
    DateLines(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
        box_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
        box_->setContentsMargins(0, 0, 0, 0);
        box_->setSpacing(Spacing::md);
        first->setParent(this);
        second->setParent(this);
        box_->addWidget(first, 1);
        box_->addWidget(second, 1);
    }
    bool sideBySide() const { return box_->direction() == QBoxLayout::LeftToRight; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        // The width is known only once the widget is resized, so the direction is chosen here. A
        // width of exactly metaSideBySideWidth still counts as side by side. The direction is set
        // only when it differs, since setting it invalidates the layout and would cause another
        // layout pass on each step of a resize.
        const auto wanted = width() >= FM::metaSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (box_->direction() != wanted) box_->setDirection(wanted);
        QWidget::resizeEvent(e);
    }

private:
    QBoxLayout* box_;
};

// The icon on a gradient square above its label: one choice of the create-link sheet.
class CreateLinkOptionTile : public QWidget {
public:
    // The tile is made of three layers: a TappableSurface that takes the tap, the inner column
    // with the label, and a plain square whose painting this object does through an event filter,
    // so the square needs no class of its own. The filter compares against square_, which is why
    // the pointer is kept.
    CreateLinkOptionTile(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("createLinkOption"));
        setProperty("label", label);
        auto* inner = new QWidget;
        auto* v = bareColumn(inner, Spacing::sm, QMargins(Spacing::md, Spacing::lg, Spacing::md, Spacing::lg));
        auto* square = new QWidget(inner);
        square->setFixedSize(FM::optionTile, FM::optionTile);
        square->installEventFilter(this);
        square_ = square;
        icon_ = icon;
        v->addWidget(square, 0, Qt::AlignHCenter);
        auto* text = new AppText(label, AppTextStyles::labelLarge(), 2, inner);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        v->addWidget(text);
        auto* surface = new TappableSurface(inner, std::move(onTap), {}, Radius::panel, this);
        surface->setBackground(Palette::raised(), Palette::border());
        bareRow(this)->addWidget(surface);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == square_ && event->type() == QEvent::Paint) {
            QPainter p(square_);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r(square_->rect());
            QLinearGradient g(r.topLeft(), r.bottomRight());
            g.setColorAt(0, Palette::primary());
            g.setColorAt(1, Palette::brandViolet());
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(r, FM::optionRadius, FM::optionRadius);
            const double s = FM::optionIcon;
            AppIcons::paint(p, QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s), icon_,
                            Palette::onAccent());
            // Returning true ends the paint event here. Other events, and those of other objects,
            // go on to the base class.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget* square_ = nullptr;
    QString icon_;
};

}  // namespace

// ---- derived values ----

FormLinkStatus formLinkStatus(const FormLink& link, const Instant& now) {
    // Used is tested before expired, so a link that was filled in and later ran past its date
    // still reads as used. Example: used on Monday, expiring on Tuesday, looked at on Wednesday
    // gives status_used and not status_expired.
    if (link.isUsed) return {QStringLiteral("form_link.status_used"), QStringLiteral("check_circle"), Palette::success};
    if (link.isExpired(now))
        return {QStringLiteral("form_link.status_expired"), QStringLiteral("timer_off"), Palette::textMuted};
    return {QStringLiteral("form_link.status_active"), QStringLiteral("schedule"), Palette::primary};
}

// A scope other than the two known ones, an empty one included, gets the list icon.
// formLinkScopeLabelKey falls back in the same way to the full scope, so icon and label stay in
// step; a new scope has to be added to both.
QString formLinkScopeIcon(const QString& scope) {
    if (scope == QLatin1String("vehicle")) return QStringLiteral("directions_car");
    if (scope == QLatin1String("property")) return QStringLiteral("home");
    return QStringLiteral("list");
}

QString formLinkScopeLabelKey(const QString& scope) {
    if (scope == QLatin1String("vehicle")) return QStringLiteral("form_link.scope_vehicle");
    if (scope == QLatin1String("property")) return QStringLiteral("form_link.scope_property");
    return QStringLiteral("form_link.scope_full");
}

// QHash::insert replaces an existing entry, so when several submissions carry the same link id the
// last one in the input wins. The order in which the caller passes them therefore decides which
// submission a card shows.
QHash<QString, FormSubmission> submissionsByLink(const std::vector<FormSubmission>& submissions) {
    QHash<QString, FormSubmission> out;
    for (const FormSubmission& s : submissions) out.insert(s.formLinkId, s);
    return out;
}

// The later of the two times counts. A link made at 09:00 and answered at 11:00 has its activity
// at 11:00; without a submission, or with one stamped before the link was made, it stays at 09:00.
Instant formLinkActivityTime(const FormLink& link, const std::optional<FormSubmission>& submission) {
    if (submission && submission->submittedAt > link.createdAt) return submission->submittedAt;
    return link.createdAt;
}

// Without a submission nothing is pending: the empty optional converts to false before its value
// is read.
bool formLinkIsPending(const std::optional<FormSubmission>& submission) {
    return submission && !submission->isProcessed;
}

// The order here is the order of the sort menu, which FormLinksScreen fills from this list. The
// same strings are compared in formLinkSortLabelKey and sortFormLinks; a key added here alone
// would be labelled and sorted as "recent".
const QStringList& formLinkSorts() {
    static const QStringList sorts = {QStringLiteral("recent"), QStringLiteral("oldest"), QStringLiteral("pending"),
                                      QStringLiteral("expiring")};
    return sorts;
}

QString formLinkSortLabelKey(const QString& sort) {
    if (sort == QLatin1String("oldest")) return QStringLiteral("form_link.sort_oldest");
    if (sort == QLatin1String("pending")) return QStringLiteral("form_link.sort_pending");
    if (sort == QLatin1String("expiring")) return QStringLiteral("form_link.sort_expiring");
    return QStringLiteral("common.sort_recent");
}

// Works on its own copy of the links and returns it, leaving the caller's list as it was. The
// sorts are stable, so links that compare equal keep the order they came in and the cards do not
// swap places from one redraw to the next. A key that is not known sorts as "recent", newest
// activity first.
std::vector<FormLink> sortFormLinks(std::vector<FormLink> links, const QHash<QString, FormSubmission>& submissions,
                                    const QString& sort) {
    auto submissionOf = [&submissions](const FormLink& l) -> std::optional<FormSubmission> {
        const auto it = submissions.constFind(l.id);
        if (it == submissions.constEnd()) return std::nullopt;
        return *it;
    };
    auto activity = [&](const FormLink& l) { return formLinkActivityTime(l, submissionOf(l)); };
    if (sort == QLatin1String("oldest")) {
        std::stable_sort(links.begin(), links.end(),
                         [&](const FormLink& x, const FormLink& y) { return activity(x) < activity(y); });
    } else if (sort == QLatin1String("pending")) {
        std::stable_sort(links.begin(), links.end(), [&](const FormLink& x, const FormLink& y) {
            const bool px = formLinkIsPending(submissionOf(x));
            const bool py = formLinkIsPending(submissionOf(y));
            // Pending links come before the others; within each half the newest activity leads.
            // Example: A pending at 10:00, B processed at 12:00 and C pending at 11:00 come out as
            // C, A, B.
            if (px != py) return px;
            return activity(x) > activity(y);
        });
    } else if (sort == QLatin1String("expiring")) {
        // Earliest expiry first, so links already expired stand at the very front of this result.
        // splitFormLinkGroups then moves those without an open submission to the second group,
        // which leaves the soonest still running near the top of the first.
        std::stable_sort(links.begin(), links.end(),
                         [](const FormLink& x, const FormLink& y) { return x.expiresAt < y.expiresAt; });
    } else {
        std::stable_sort(links.begin(), links.end(),
                         [&](const FormLink& x, const FormLink& y) { return activity(x) > activity(y); });
    }
    return links;
}

// The first group holds links that can still be used or still need work, the second one the rest.
// An expired link with an unprocessed submission goes to the first, an expired link whose
// submission is processed to the second. Links are appended in the order they arrive, so each
// group stays sorted as the input was; sort before splitting.
std::pair<std::vector<FormLink>, std::vector<FormLink>>
splitFormLinkGroups(const std::vector<FormLink>& sorted, const QHash<QString, FormSubmission>& submissions,
                    const Instant& now) {
    std::pair<std::vector<FormLink>, std::vector<FormLink>> groups;
    for (const FormLink& l : sorted) {
        const auto it = submissions.constFind(l.id);
        const bool pending = it != submissions.constEnd() && !it->isProcessed;
        const bool active = !l.isUsed && !l.isExpired(now);
        (active || pending ? groups.first : groups.second).push_back(l);
    }
    return groups;
}

// Turns the submitted JSON into titled groups of label and value rows: one for the client, then
// one per vehicle and one per property, in the order they were sent. It builds no widgets. An
// empty translateKey means the app's own translate().
QList<SubmissionGroupSpec> submissionGroups(const FormSubmission& submission, bool linkHasClient,
                                            const std::function<QString(const QString&)>& translateKey) {
    auto tr = [&translateKey](const QString& key) { return translateKey ? translateKey(key) : translate(key); };
    auto add = [](QList<SubmissionDetailRow>& rows, const QString& label, const QString& value, bool two = false) {
        // Empty values are dropped here, in one place, so the calls below can pass each field
        // without testing it. The last argument marks values that may take two lines, used for
        // e-mail and phone.
        if (!value.isEmpty()) rows.append({label, value, two});
    };
    QList<SubmissionGroupSpec> groups;
    const Json& c = submission.clientData;
    const QString name = elementText(c, "name");
    const QString email = elementText(c, "email");
    const QString phone = elementText(c, "phone");
    // A link bound to a client usually has no need to repeat that client, so the group appears
    // only when a name, e-mail or phone was sent. An unbound link gets the group in any case;
    // should it have no rows, SubmissionDetailGroup collapses it to nothing.
    if (!linkHasClient || !name.isEmpty() || !email.isEmpty() || !phone.isEmpty()) {
        SubmissionGroupSpec g{QStringLiteral("person"), tr(QStringLiteral("form_link.detail_client")), {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_name")), name);
        add(g.rows, tr(QStringLiteral("form_link.detail_email")), email, true);
        add(g.rows, tr(QStringLiteral("form_link.detail_phone")), phone, true);
        add(g.rows, tr(QStringLiteral("form_link.detail_address")), elementText(c, "address"));
        add(g.rows, tr(QStringLiteral("form_link.detail_city")), elementText(c, "city"));
        add(g.rows, tr(QStringLiteral("clients.field_state")), elementText(c, "state"));
        add(g.rows, tr(QStringLiteral("form_link.detail_zip")), elementText(c, "zip_code"));
        groups.append(g);
    }
    for (const Json& v : submission.vehicles) {
        // The fields are read by key, which makes sense only for a JSON object, so other elements
        // of the array are passed over.
        if (!v.is_object()) continue;
        // The trim removes the blank left when the model is missing: make "Ford" without a model
        // gives "… – Ford" and not "… – Ford " with a blank at the end.
        const QString title = (tr(QStringLiteral("form_link.detail_vehicles")) + QStringLiteral(" – ") +
                               elementText(v, "make") + QLatin1Char(' ') + elementText(v, "model"))
                                  .trimmed();
        SubmissionGroupSpec g{QStringLiteral("directions_car"), title, {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_make")), elementText(v, "make"));
        add(g.rows, tr(QStringLiteral("form_link.detail_model")), elementText(v, "model"));
        const QString year = elementText(v, "year");
        // A year of 0 or a JSON null arrives here as the text "0" or "null". Both count as not
        // given, so no row is made for them.
        if (year != QLatin1String("0") && year != QLatin1String("null"))
            add(g.rows, tr(QStringLiteral("form_link.detail_year")), year);
        add(g.rows, tr(QStringLiteral("form_link.detail_plate")), elementText(v, "license_plate"));
        add(g.rows, tr(QStringLiteral("form_link.detail_vin")), elementText(v, "vin"));
        add(g.rows, tr(QStringLiteral("form_link.detail_color")), elementText(v, "color"));
        groups.append(g);
    }
    for (const Json& p : submission.properties) {
        if (!p.is_object()) continue;
        const QString title =
            (tr(QStringLiteral("form_link.detail_properties")) + QStringLiteral(" – ") + elementText(p, "name"))
                .trimmed();
        SubmissionGroupSpec g{QStringLiteral("home"), title, {}};
        add(g.rows, tr(QStringLiteral("form_link.detail_name")), elementText(p, "name"));
        const QString type = elementText(p, "property_type");
        // The submitted type is itself used as a translation key. An empty type is passed on as an
        // empty string without being translated, so that add() drops the row.
        add(g.rows, tr(QStringLiteral("form_link.detail_type")), type.isEmpty() ? QString() : tr(type));
        add(g.rows, tr(QStringLiteral("form_link.detail_address")), elementText(p, "address"));
        add(g.rows, tr(QStringLiteral("form_link.detail_city")), elementText(p, "city"));
        add(g.rows, tr(QStringLiteral("properties.state")), elementText(p, "state"));
        add(g.rows, tr(QStringLiteral("form_link.detail_zip")), elementText(p, "zip_code"));
        // A missing "units" key yields a null JSON value instead of an exception. Several units
        // are shown in one row, such as "1A, 1B"; with none the joined text is empty and the row
        // is left out.
        const QStringList units = submittedUnits(p.value("units", Json()));
        add(g.rows, tr(QStringLiteral("form_link.detail_units")), units.join(QStringLiteral(", ")));
        groups.append(g);
    }
    return groups;
}

// ---- small pieces ----

CardIconButton::CardIconButton(const QString& icon, const ColorRole& color, std::function<void()> onTap,
                               QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    // The padding is half of what the side leaves over around the icon. With a side of 36 and an
    // icon of 20, for example, it would be 8 on each edge, and 8 + 20 + 8 gives the 36 again. The
    // widget is then fixed to the box's size so that a row layout cannot stretch it.
    auto* box = new IconButtonBox(
        icon, FM::iconButtonIcon, color, tinted(color, FM::iconButtonTintAlpha), Radius::control,
        (FM::iconButtonSide - FM::iconButtonIcon) / 2, [this] { tap(); }, this);
    bareRow(this)->addWidget(box);
    setFixedSize(box->sizeHint());
}

void CardIconButton::tap() {
    if (onTap_) onTap_();
}

LinkMetaLine::LinkMetaLine(const QString& icon, const QString& text, std::optional<ColorRole> color, QWidget* parent)
    : QWidget(parent) {
    const ColorRole c = color.value_or(Palette::textSecondary);
    auto* h = bareRow(this, FM::metaGap);
    h->addWidget(new IconView(icon, FM::metaIcon, c, this), 0, Qt::AlignTop);
    // The text takes the colour's value at this moment, so a theme change reaches it only when the
    // line is built anew. FormLinkRow does that for its cards through its redraw.
    h->addWidget(new AppText(text, AppTextStyles::caption().withColor(c()), 2, this), 1);
}

SubmissionDetailGroup::SubmissionDetailGroup(const QString& icon, const QString& title, QList<SubmissionDetailRow> rows,
                                             QWidget* parent)
    : QWidget(parent), title_(title), rows_(std::move(rows)) {
    auto* v = bareColumn(this, Spacing::xsPlus);
    // A group without rows shows neither title nor panel and takes no height. The test reads
    // rows_, because the parameter has already been moved from.
    if (rows_.isEmpty()) {
        setFixedHeight(0);
        return;
    }
    auto* head = new QWidget(this);
    auto* h = bareRow(head, Spacing::xsPlus);
    h->addWidget(new IconView(icon, IconSize::sm, Palette::primary, head), 0, Qt::AlignTop);
    h->addWidget(new AppText(title, AppTextStyles::labelLarge().withColor(Palette::primary()), 2, head), 1);
    v->addWidget(head);
    QList<QWidget*> lines;
    for (const SubmissionDetailRow& r : rows_) {
        auto* line = new QWidget;
        auto* l = bareRow(line, Spacing::sm);
        auto* label = new AppText(r.label + QLatin1Char(':'),
                                  AppTextStyles::caption().withColor(Palette::textSecondary()), 1, line);
        label->setFixedWidth(FM::detailLabelWidth);
        l->addWidget(label, 0, Qt::AlignTop);
        l->addWidget(new AppText(r.value, AppTextStyles::bodySmall(), r.twoLines ? 2 : 0, line), 1);
        lines << line;
    }
    auto* panel = new InfoPanel(lines,
                                QMargins(DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV,
                                         DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV),
                                this);
    // Set after construction, since the rows were handed to the panel's constructor and its layout
    // exists only from then on.
    panel->layout()->setSpacing(FM::detailRowGap);
    v->addWidget(panel);
}

// ---- the submission panel ----

FormSubmissionPanel::FormSubmissionPanel(FormLinkRow* owner, const FormLink& link, const FormSubmission& s,
                                         const ClientRepo& clients, QWidget* parent)
    : QWidget(parent), row_(owner) {
    // The panel is built once from the submission it is given and does not follow later changes.
    // When the submission changes, FormLinkRow::rebuild throws the panel away and makes another,
    // carrying over whether it was unfolded and whether processing is under way.
    setObjectName(QStringLiteral("formSubmissionPanel"));
    auto* v = bareColumn(this, FM::panelGap);
    const bool processed = s.isProcessed;
    const ColorRole accent = processed ? Palette::success : Palette::warning;

    // The header: tapping it unfolds what was sent.
    auto* head = new QWidget;
    auto* h = bareRow(head, Spacing::md, QMargins(0, Spacing::xs, 0, Spacing::xs));
    h->addWidget(new GradientIconTile(processed ? QStringLiteral("check") : QStringLiteral("pending_actions"), accent(),
                                      GradientIconTile::small, head),
                 0, Qt::AlignVCenter);
    auto* texts = new QWidget(head);
    auto* tv = bareColumn(texts, Spacing::xxs);
    const QString name = elementText(s.clientData, "name");
    // Three cases: a name that was sent is shown as it is; an unbound link without one shows "-";
    // a bound link without one goes to the branch below. That branch may dereference clientId
    // because it is reached only when hasClient() holds.
    if (!name.isEmpty() || !link.hasClient()) {
        titleBox_ =
            new AppText(name.isEmpty() ? QStringLiteral("-") : name, AppTextStyles::bodyMediumStrong(), 2, texts);
        titleBox_->setObjectName(QStringLiteral("submissionTitle"));
    } else {
        // No name sent to a bound link: the client's name as it is now.
        titleBox_ = new LinkedClientView(
            *link.clientId,
            [](const std::optional<Client>& client, bool loaded) -> QWidget* {
                // The dots stand both while the client is still being loaded and when loading
                // ended without finding one.
                auto* title = new AppText(loaded && client ? client->name : QStringLiteral("…"),
                                          AppTextStyles::bodyMediumStrong(), 1);
                title->setObjectName(QStringLiteral("submissionTitle"));
                return title;
            },
            texts, clients);
    }
    tv->addWidget(titleBox_);
    const QString email = elementText(s.clientData, "email");
    const QString phone = elementText(s.clientData, "phone");
    // The first of these that exists is shown: e-mail, then phone, then the note that the
    // submission belongs to a bound client. An unbound link with neither e-mail nor phone gets no
    // second line at all.
    subtitle_ = !email.isEmpty()   ? email
                : !phone.isEmpty() ? phone
                : link.hasClient() ? tx("form_link.bound_submission")
                                   : QString();
    if (!subtitle_.isEmpty())
        tv->addWidget(new AppText(subtitle_, AppTextStyles::caption().withColor(Palette::textSecondary()), 2, texts));
    h->addWidget(texts, 1);
    auto* chevron = new RotatingChevron(QStringLiteral("expand_more"), IconSize::lg, Palette::textSecondary(), head);
    chevron_ = chevron;
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    auto* headSurface = new TappableSurface(
        head, [this] { setExpanded(!expanded_); }, {}, Radius::control, this);
    headSurface->setObjectName(QStringLiteral("submissionPanelHeader"));
    v->addWidget(headSurface);

    // What was sent, folded at first.
    auto* body = new QWidget;
    auto* bv = bareColumn(body, FM::detailGroupGap, QMargins(0, 0, 0, Spacing::xs));
    for (const SubmissionGroupSpec& g : submissionGroups(s, link.hasClient()))
        bv->addWidget(new SubmissionDetailGroup(g.icon, g.title, g.rows, body));
    auto* footer = new QWidget(body);
    auto* fh = bareRow(footer, Spacing::sm);
    fh->addWidget(new LinkMetaLine(QStringLiteral("schedule"), shortDateTimeText(s.submittedAt), std::nullopt, footer),
                  1, Qt::AlignVCenter);
    // A processed submission has no button, and process_ then stays without one; setProcessing
    // relies on its cast giving null in that case. The task belongs to the row and not to this
    // panel, because a redraw of the card can delete the panel while processing is still running.
    if (!processed) {
        auto* button = new AppButton(
            tx("form_link.process_one"), [this] { detach(row_->runProcess(), row_, QStringLiteral("FormLinkRow")); },
            ButtonVariant::success, ButtonSize::small, footer);
        button->setObjectName(QStringLiteral("processSubmission"));
        button->setIcon(QStringLiteral("check"));
        process_ = button;
        fh->addWidget(button, 0, Qt::AlignVCenter);
    }
    bv->addWidget(footer);
    content_ = new CollapsibleSection(body, true, this);
    connect(content_, &CollapsibleSection::openingChanged, chevron, &RotatingChevron::setTurns);  // half a turn
    v->addWidget(content_);
}

// The state is remembered in expanded_ as well as passed to the section, because the header's tap
// toggles it and FormLinkRow::rebuild reads it to open the next panel in the same way.
void FormSubmissionPanel::setExpanded(bool on) {
    expanded_ = on;
    content_->setCollapsed(!on);
}

void FormSubmissionPanel::setProcessing(bool on) {
    if (auto* b = qobject_cast<AppButton*>(process_)) b->setLoading(on);
}

// ---- a link's card ----

FormLinkRow::FormLinkRow(FormLink link, std::optional<FormSubmission> submission, const FormLinksDeps& deps,
                         QWidget* parent)
    : QWidget(parent), link_(std::move(link)), submission_(std::move(submission)), deps_(deps) {
    setObjectName(QStringLiteral("formLinkRow"));
    setProperty("linkId", link_.id);
    // The layout must exist before the first rebuild(), which puts the card into it. Later
    // rebuilds keep this layout and exchange only the card inside.
    layout_ = bareColumn(this);
    rebuild();
    // Its dates and texts follow the format settings and the language, not only its data.
    const auto redraw = [this] {
        // Theme, date format and language are not part of the key, so without clearing it
        // rebuild() would find the key unchanged and return with the old texts and colours still
        // on screen.
        builtKey_.clear();
        rebuild();
    };
    followTheme(this, redraw);
    connect(&FormatSettingsNotifier::instance(), &FormatSettingsNotifier::changed, this, redraw);
    connect(&Translations::instance(), &Translations::languageChanged, this, redraw);
}

// Called by the list on each of its redraws, also when nothing is new for this link. That costs
// little, since rebuild() returns as soon as the key matches.
void FormLinkRow::setData(FormLink link, std::optional<FormSubmission> submission) {
    link_ = std::move(link);
    submission_ = std::move(submission);
    rebuild();
}

void FormLinkRow::rebuild() {
    const Instant now = deps_.now();
    // Whether the link has expired goes into the key as a yes or no, and the current time does
    // not. Clock ticks thus leave the card alone until the one at which the answer flips.
    const bool expired = link_.isExpired(now);
    const bool pending = formLinkIsPending(submission_);
    // Rebuilt only when something it shows changed: the clock ticks every 30 s.
    const QString key = QStringList{link_.id,
                                    link_.code,
                                    link_.language,
                                    link_.scope,
                                    link_.clientId.value_or(QString()),
                                    QString::number(link_.isUsed),
                                    QString::number(expired),
                                    toUtcIso(link_.expiresAt),
                                    submission_ ? submission_->id : QString(),
                                    submission_ ? QString::number(submission_->isProcessed) : QString(),
                                    submission_ ? QString::fromStdString(submission_->clientData.dump()) : QString(),
                                    submission_ ? QString::fromStdString(submission_->vehicles.dump()) : QString(),
                                    submission_ ? QString::fromStdString(submission_->properties.dump()) : QString()}
                            .join(QLatin1Char('\x1f'));
    // Whatever the card shows must be in the key, or a change in it goes unnoticed; a field newly
    // shown has to be added above. The separator keeps neighbouring fields apart, so that "ab"
    // next to "c" does not equal "a" next to "bc".
    if (key == builtKey_) return;
    builtKey_ = key;
    // Read before the card is deleted, because the panel is a child of the card and goes with it.
    const bool wasExpanded = panel_ && panel_->expanded();
    // The client chip outlives the card: made again, it would stand empty until its watch answered.
    LinkedClientChip* keptChip = link_.hasClient() ? chip_ : nullptr;
    // Without a parent the chip is not deleted along with the card. It is kept only if the link
    // has a client, the same test that puts it back further down, so it cannot be left behind
    // without an owner. If the link no longer has a client, the old chip goes with the card.
    if (keptChip) keptChip->setParent(nullptr);
    delete card_;
    copy_ = nullptr;
    chip_ = nullptr;
    panel_ = nullptr;

    const FormLinkStatus status = formLinkStatus(link_, now);
    const bool active = !link_.isUsed && !expired;
    // An open submission outranks the link's own state: a used link waiting to be processed gets
    // the warning colour on tile, tint and card edge, while its status pill keeps the colour for
    // used.
    const ColorRole accent = pending ? Palette::warning : status.color;

    auto* body = new TintedBody(tinted(accent, pending ? FM::pendingTintAlpha : FM::cardTintAlpha), nullptr);
    auto* v =
        bareColumn(body, FM::headerGap, QMargins(FM::cardPadding, FM::cardPadding, FM::cardPadding, FM::cardPadding));

    // Header: scope, status and chips, then copy and delete.
    auto* header = new QWidget(body);
    auto* h = bareRow(header, Spacing::md);
    h->addWidget(new GradientIconTile(formLinkScopeIcon(link_.scope), accent(), GradientIconTile::regular, header), 0,
                 Qt::AlignTop);
    auto* middle = new QWidget(header);
    auto* mv = bareColumn(middle, Spacing::xsPlus);
    auto* titleRow = new QWidget(middle);
    auto* tr = bareRow(titleRow, Spacing::sm);
    tr->addWidget(
        new AppText(translate(formLinkScopeLabelKey(link_.scope)), AppTextStyles::bodyMediumStrong(), 1, titleRow), 1,
        Qt::AlignVCenter);
    auto* pill = new StatusPill(translate(status.labelKey), status.color(), status.icon, titleRow);
    pill->setObjectName(QStringLiteral("linkStatus"));
    tr->addWidget(pill, 0, Qt::AlignVCenter);
    mv->addWidget(titleRow);
    if (submission_ || link_.hasClient()) {
        auto* chips = new QWidget(middle);
        auto* ch = new WrapLayout(FM::chipGap, FM::chipGap, chips);
        if (submission_) {
            auto* subPill = submission_->isProcessed ? new StatusPill(tx("form_link.sub_processed"), Palette::success(),
                                                                      QStringLiteral("check"), chips)
                                                     : new StatusPill(tx("form_link.sub_pending"), Palette::warning(),
                                                                      QStringLiteral("pending_actions"), chips);
            subPill->setObjectName(QStringLiteral("submissionChip"));
            ch->addWidget(subPill);
        }
        if (link_.hasClient()) {
            LinkedClientChip* chip = keptChip;
            if (chip) {
                chip->setParent(chips);
                chip->setLink(link_);
                // Taking a widget out of its parent hides it, so the kept chip has to be shown
                // again. setLink() hands it the current link, as the client or other data may have
                // changed since it was made.
                chip->show();
            } else {
                chip = new LinkedClientChip(link_, deps_.formLinks().clients(), chips);
            }
            chip_ = chip;
            ch->addWidget(chip);
        }
        mv->addWidget(chips);
    }
    h->addWidget(middle, 1);
    // Only a link that can still be filled in offers the copy button, and copy_ stays null for the
    // rest. Delete is offered in every state.
    if (active) {
        auto* copy = new CardIconButton(
            QStringLiteral("content_copy"), Palette::primary, [this] { copyAddress(); }, header);
        copy->setObjectName(QStringLiteral("copyLink"));
        copy_ = copy;
        h->addWidget(copy, 0, Qt::AlignTop);
    }
    auto* remove = new CardIconButton(
        QStringLiteral("delete"), Palette::danger,
        [this] { detach(deleteLink(), this, QStringLiteral("FormLinkRow")); }, header);
    remove->setObjectName(QStringLiteral("deleteLink"));
    h->addWidget(remove, 0, Qt::AlignTop);
    v->addWidget(header);

    // The address and the dates.
    const ColorRole urlColor = active ? Palette::primary : Palette::textSecondary;
    auto* urlLine = new QWidget;
    auto* uh = bareRow(urlLine, Spacing::xsPlus);
    uh->addWidget(new IconView(QStringLiteral("link"), FM::urlIcon, urlColor, urlLine), 0, Qt::AlignTop);
    auto* address = new AddressText(formLinkUrl(link_.code, link_.language), urlColor, !active, urlLine);
    address->setObjectName(QStringLiteral("linkAddress"));
    uh->addWidget(address, 1);
    auto* created = new LinkMetaLine(QStringLiteral("calendar_today"), shortDateTimeText(link_.createdAt));
    // The expiry date turns red by date alone, whether or not the link was used. A used link past
    // its date therefore has the used pill next to a red expiry line.
    auto* expires = new LinkMetaLine(QStringLiteral("timer"), shortDateTimeText(link_.expiresAt),
                                     expired ? std::optional<ColorRole>(Palette::danger) : std::nullopt);
    expires->setObjectName(QStringLiteral("linkExpiry"));
    auto* dates = new DateLines(created, expires, nullptr);
    v->addWidget(new InfoPanel({urlLine, dates},
                               QMargins(DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV,
                                        DisplayMetrics::infoPanelPadH, DisplayMetrics::infoPanelPadV),
                               body));

    if (submission_) {
        panel_ = new FormSubmissionPanel(this, link_, *submission_, deps_.formLinks().clients(), body);
        // The flag lives in the row, so a panel made in the middle of a running process shows its
        // button as loading from the start.
        panel_->setProcessing(processing_);
        if (wasExpanded) panel_->setExpanded(true);
        v->addWidget(panel_);
    }

    SurfaceCard::Options o;
    o.accentColor = accent();
    // No padding, so that the tinted body reaches the card's edge; it uses the same corner radius
    // as the card for that reason. The body keeps its own inner margins.
    o.padding = 0;
    o.cornerRadius = FM::cardRadius;
    o.selected = pending;
    o.expandChild = true;
    card_ = new SurfaceCard(body, o, this);
    layout_->addWidget(card_);
}

// An injected copy function takes the place of the system clipboard. The address is put together
// from the link's code and language, just as on the card, so what is copied is what is shown.
void FormLinkRow::copyAddress() {
    const QString url = formLinkUrl(link_.code, link_.language);
    if (deps_.copy)
        deps_.copy(url);
    else
        QGuiApplication::clipboard()->setText(url);
    showSuccessToast(this, tx("form_link.link_copied"));
}

QCoro::Task<void> FormLinkRow::deleteLink() {
    if (busy_) co_return;
    // The list can delete this card while the sheet is open or while the repository is at work.
    // The guard is asked after each wait, before any member is read or any toast is shown.
    const LifeGuard alive(this);
    ConfirmOptions options;
    options.confirmLabel = tx("common.delete");
    options.showCancel = true;
    QCoro::Task<std::optional<bool>> ask =
        showConfirmSheet(this, tx("form_link.delete_confirm"), tx("common.delete"), options);
    const std::optional<bool> yes = co_await std::move(ask);
    // Only an explicit yes goes on. A sheet closed without an answer gives an empty optional,
    // which compares unequal to true just as false does.
    if (!alive || yes != true) co_return;
    busy_ = true;
    const QString id = link_.id;
    const FormLinkRepo& repo = deps_.formLinks();
    bool failed = false;
    try {
        QCoro::Task<void> remove = repo.deleteLink(id);
        co_await std::move(remove);
    } catch (...) {
        debugLog(QStringLiteral("[FormLinkRow] delete failed: ") + errorText(std::current_exception()));
        failed = true;
    }
    // A deleted link can leave the list, and its card with it, before the repository's task has
    // finished. In that case the coroutine ends here without a toast.
    if (!alive) co_return;
    busy_ = false;
    if (failed)
        showErrorToast(this, tx("common.error"));
    else
        showSuccessToast(this, tx("common.deleted"));
}

QCoro::Task<void> FormLinkRow::runProcess() {
    if (processing_ || !submission_) co_return;
    // Taken at once, so a second press while the matches load (or their sheet is open) does nothing.
    processing_ = true;
    const LifeGuard alive(this);
    // A copy, because setData() may replace submission_ during the waits below. The matches, the
    // choice and the processing must all refer to the same submission.
    const FormSubmission submission = *submission_;
    const FormLinkRepo& repo = deps_.formLinks();
    std::optional<QString> chosen;
    try {
        QCoro::Task<std::vector<Client>> match = repo.findMatchingClients(submission);
        const std::vector<Client> matches = co_await std::move(match);
        if (!alive) co_return;
        // Without matches the user is not asked. No matches, a sheet closed without a value and a
        // failed lookup all leave chosen empty, and processing then goes on without a chosen
        // client.
        if (!matches.empty()) {
            const QString phone = submittedText(submission.clientData, "phone");
            QCoro::Task<std::optional<QString>> choose = deps_.chooseExistingClient
                                                             ? deps_.chooseExistingClient(this, matches, phone)
                                                             : showExistingClientSheet(this, matches, phone);
            chosen = co_await std::move(choose);
        }
    } catch (...) {
        debugLog(QStringLiteral("[FormLinks] Eşleşen müşteri sorgusu başarısız: ") +
                 errorText(std::current_exception()));
        // A failed lookup does not stop the processing: it is logged and treated as if no match
        // had been chosen.
        chosen.reset();
    }
    if (!alive) co_return;
    // panel_ is read afresh here and again after the processing, since a rebuild in between may
    // have replaced the panel or removed it. A pointer kept across the wait could point to a
    // deleted one.
    if (panel_) panel_->setProcessing(true);
    bool ok = false;
    try {
        QCoro::Task<FormSubmissionOutcome> run = repo.processSubmission(submission, chosen);
        ok = (co_await std::move(run)).success;
    } catch (...) {
        debugLog(QStringLiteral("[FormLinks] Process submission error: ") + errorText(std::current_exception()));
        ok = false;
    }
    if (!alive) co_return;
    // Reached after success and after failure alike, so the button can be pressed again. The
    // earlier exits leave the flag set, but they are taken only when the row no longer exists.
    processing_ = false;
    if (panel_) panel_->setProcessing(false);
    if (ok)
        showSuccessToast(this, tx("form_link.processed_one"));
    else
        showErrorToast(this, tx("common.error"));
}

// ---- the list ----

FormLinksList::FormLinksList(const FormLinksDeps& deps, QWidget* parent)
    : QWidget(parent), deps_(deps), clock_(new QTimer(this)), scroll_(new QScrollArea(this)) {
    setObjectName(QStringLiteral("formLinksList"));
    auto* v = bareColumn(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    v->addWidget(scroll_);

    const FormLinkRepo& repo = deps_.formLinks();
    linksStream_ = repo.watchLinks();
    // links_ stays unset until the watch delivers for the first time, and rebuild() shows the
    // spinner as long as it is. An empty list that was delivered is something else and shows the
    // empty message.
    linksStream_.listen([this](const std::vector<FormLink>& rows) {
        links_ = rows;
        rebuild();
    });
    submissionsStream_ = repo.watchSubmissions();
    submissionsStream_.listen([this](const std::vector<FormSubmission>& rows) {
        submissions_ = rows;
        rebuild();
    });
    // Expiry depends on the time and not on a change of data, so the watches would not report it.
    // The timer redraws the list so that expired links change their look and their group while the
    // page stays open.
    clock_->setInterval(FM::clockMs);
    connect(clock_, &QTimer::timeout, this, &FormLinksList::refresh);
    clock_->start();
    followTheme(this, [this] { rebuild(); });

    wasOnline_ = deps_.online();
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
            &FormLinksList::connectivityChanged);
    // The pull's result is not used directly: what it brings reaches the cards through the
    // submissions watch. The page does not wait for it and draws what is stored already.
    detach(pullSubmissions(), this, QStringLiteral("FormLinksList"));
    rebuild();
}

FormLinksList::~FormLinksList() { *alive_ = false; }

QCoro::Task<void> FormLinksList::pullSubmissions() {
    // The pull may outlive the list: it keeps its own copy of the repository.
    const FormLinkRepo repo = deps_.formLinks();
    // The counter is shared for the same reason as the repository copy: after the wait the list
    // may be gone, and pulls_ could no longer be read through it.
    std::shared_ptr<int> pulls = pulls_;
    ++*pulls;
    try {
        QCoro::Task<void> pull = repo.pullSubmissionsFromCloud();
        co_await std::move(pull);
    } catch (...) {}
    // Reached when the pull fails as well, because the exception is swallowed just above. Each
    // raise of the counter is thus matched by one fall. A failed pull leaves the list as it was,
    // without a message.
    --*pulls;
}

// Pulls only on the step from offline to online. The list is connected to the monitor itself and
// is also called by the screen, so one change can arrive twice; the second call finds wasOnline_
// already updated and does nothing. Offline, online, online therefore gives a single pull.
void FormLinksList::connectivityChanged() {
    const bool online = deps_.online();
    const bool cameBack = online && !wasOnline_;
    wasOnline_ = online;
    if (cameBack) detach(pullSubmissions(), this, QStringLiteral("FormLinksList"));
}

void FormLinksList::setSort(const QString& sort) {
    // Choosing the current order again skips the whole redraw.
    if (sort == sort_) return;
    sort_ = sort;
    rebuild();
}

void FormLinksList::refresh() { rebuild(); }

void FormLinksList::rebuild() {
    // Take the cards out of the old content before it goes.
    for (const QPointer<FormLinkRow>& card : std::as_const(cards_))
        if (card) card->setParent(nullptr);
    // The new content is filled completely before it replaces the old one at the end. The two id
    // lists are refilled along with it and give the link ids in the order in which they are shown,
    // one list per group.
    QWidget* content = new QWidget;
    content->setAutoFillBackground(false);
    firstIds_.clear();
    secondIds_.clear();

    // A centred column whose texts wrap at its width.
    auto centred = [content](QWidget* inner) {
        auto* v = bareColumn(content);
        v->addStretch(1);
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        // The inner widget gets 100 parts against 1 on each side, so of 408 pixels it takes about
        // 400. This gives its texts a real width to wrap at, where a plain centred alignment would
        // hold it to its size hint. Room beyond its maximum width goes to the sides.
        line->addWidget(inner, 100);
        line->addStretch(1);
        v->addLayout(line);
        v->addStretch(1);
    };

    if (!links_) {
        centred(new SpinnerView(IconSize::xl, DisplayMetrics::spinnerStroke, content));
    } else if (links_->empty()) {
        // The cards were taken out of the old content above and have no parent now, so nothing
        // else would delete them.
        for (const QPointer<FormLinkRow>& card : std::as_const(cards_)) delete card;
        cards_.clear();
        auto* empty = new QWidget(content);
        empty->setObjectName(QStringLiteral("formLinksEmpty"));
        auto* ev = bareColumn(empty, Spacing::md);
        auto* icon = new IconView(QStringLiteral("link"), IconSize::hero, Palette::primary, empty);
        icon->setBox(IconSize::hero * 2, tinted(Palette::primary, FM::emptyTintAlpha), IconSize::hero);
        icon->setFixedSize(icon->sizeHint());
        ev->addWidget(icon, 0, Qt::AlignHCenter);
        auto* title = new AppText(tx("form_link.empty"), AppTextStyles::titleMedium(), 0, empty);
        title->setAlignment(Qt::AlignHCenter);
        ev->addWidget(title);
        auto* sub = new AppText(tx("form_link.empty_subtitle"),
                                AppTextStyles::bodyMedium().withColor(Palette::textSecondary()), 0, empty);
        sub->setAlignment(Qt::AlignHCenter);
        ev->addWidget(sub);
        empty->setMaximumWidth(Layout::messageColumnWidth);
        centred(empty);
    } else {
        const Instant now = deps_.now();
        const QHash<QString, FormSubmission> subs = submissionsByLink(submissions_);
        const std::vector<FormLink> sorted = sortFormLinks(*links_, subs, sort_);
        const auto [first, second] = splitFormLinkGroups(sorted, subs, now);
        QHash<QString, QPointer<FormLinkRow>> kept;
        // Finds the card for a link by its id or makes one. Reusing it keeps the unfolded panel,
        // the client chip and a running process alive while the card moves to another place or
        // group. A null pointer in cards_ counts as no card. Each card handed out is noted in
        // kept, which the clean-up below depends on.
        auto cardFor = [&](const FormLink& link) {
            const auto it = subs.constFind(link.id);
            std::optional<FormSubmission> sub;
            if (it != subs.constEnd()) sub = *it;
            FormLinkRow* card = cards_.value(link.id);
            if (card)
                card->setData(link, sub);
            else
                card = new FormLinkRow(link, sub, deps_);
            kept.insert(link.id, card);
            return card;
        };
        auto* v =
            bareColumn(content, FM::cardGap, QMargins(FM::listPadH, FM::listPadTop, FM::listPadH, FM::listBottomRoom));
        for (const FormLink& l : first) {
            v->addWidget(cardFor(l));
            firstIds_ << l.id;
        }
        if (!first.empty() && !second.empty()) {
            // The column already puts cardGap between the card and the line, so only the
            // difference is added. With a gap of 12 and a wanted distance of 20, for example, the
            // spacer would be 8. The line is drawn only if there are cards on both sides of it.
            v->addSpacing(FM::groupDividerGap - FM::cardGap);
            v->addWidget(hairline(content));
            v->addSpacing(FM::groupDividerGap - FM::cardGap);
        }
        if (!second.empty()) {
            auto* gridBox = new QWidget(content);
            auto* grid = new QGridLayout(gridBox);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setHorizontalSpacing(FM::cardGap);
            grid->setVerticalSpacing(FM::cardGap);
            grid->setColumnStretch(0, 1);
            // Both columns stretch equally, so a single card in the last row stays half as wide as
            // the list and does not spread over both.
            grid->setColumnStretch(1, 1);
            for (size_t i = 0; i < second.size(); ++i) {
                // The grid is filled row by row: cards 0, 1, 2 and 3 go to (0,0), (0,1), (1,0) and
                // (1,1). The top alignment lets a short card keep its own height next to a taller
                // one.
                const int r = int(i / 2), c = int(i % 2);
                grid->addWidget(cardFor(second[i]), r, c, Qt::AlignTop);
                secondIds_ << second[i].id;
            }
            v->addWidget(gridBox);
        }
        v->addStretch(1);
        // Cards whose link is gone are in neither group and have no parent any more, so they are
        // deleted by hand. This has to follow the two loops above, since kept is complete only
        // then; the cards still in use now belong to the new content.
        for (auto it = cards_.begin(); it != cards_.end(); ++it)
            if (!kept.contains(it.key()) && it.value()) delete it.value();
        cards_ = kept;
    }
    // takeWidget() hands the old content back to the caller, who must delete it. By now the cards
    // are out of it, so only the frame around them goes. On the first call there is none, and
    // deleting null does nothing.
    delete scroll_->takeWidget();
    scroll_->setWidget(content);
}

// ---- the screen ----

FormLinksScreen::FormLinksScreen(FormLinksDeps deps, QWidget* parent)
    : AppScaffold(translate(QStringLiteral("form_link.title")), new QWidget, parent), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("formLinksScreen"));
    auto* v = bareColumn(body(), Spacing::md);
    auto* cardBox = new QWidget(body());
    auto* cb = bareRow(cardBox, 0, QMargins(FM::listPadH, Spacing::sm, FM::listPadH, 0));
    summary_ = new FormLinksSummaryCard(deps_.formLinks(), deps_.clock, cardBox);
    cb->addWidget(summary_);
    v->addWidget(cardBox);
    // The list is made before the sort menu, because the menu takes its first selection from
    // list_->sort().
    list_ = new FormLinksList(deps_, body());
    v->addWidget(list_, 1);

    QList<ListSortEntry> sorts;
    for (const QString& s : formLinkSorts()) sorts.append({s, formLinkSortLabelKey(s)});
    sortMenu_ = new ListSortMenu(sorts, list_->sort(), [this](const QVariant& s) { setSort(s.toString()); });
    setActions({sortMenu_});

    // The floating create button: the link icon, or a spinner while a link is being made.
    auto* button = new QWidget;
    // The tour row in maybeStartTour names the same string, so a rename has to be made in both
    // places.
    button->setObjectName(QStringLiteral("form_links_create"));
    auto* stack = new QStackedLayout(button);
    // StackAll keeps both pages visible at the same time, so the spinner can be shown or hidden by
    // itself, without switching the page. Its box lets the mouse through, so it does not take
    // presses meant for the surface.
    stack->setStackingMode(QStackedLayout::StackAll);
    auto* face =
        new FloatingButtonFace(QStringLiteral("add_link"), FM::createIcon, ListMetrics::dialMainElevation, true);
    auto* surface = new TappableSurface(
        face, [this] { detach(onCreatePressed(), this, QStringLiteral("FormLinksScreen")); }, {},
        ListMetrics::dialRadius);
    createFace_ = surface;
    stack->addWidget(surface);
    auto* spinnerBox = new QWidget;
    spinnerBox->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* sl = bareColumn(spinnerBox);
    createSpinner_ = new SpinnerView(FM::createSpinner, DisplayMetrics::spinnerStroke, spinnerBox);
    sl->addWidget(createSpinner_, 0, Qt::AlignCenter);
    stack->addWidget(spinnerBox);
    button->setFixedSize(ListMetrics::dialButton, ListMetrics::dialButton);
    createButton_ = button;
    setFloatingAction(button);

    online_ = deps_.online();
    connect(&ConnectivityMonitor::instance(), &ConnectivityMonitor::stateChanged, this,
            &FormLinksScreen::connectivityChanged);
    connect(&SettingsService::instance(), &SettingsService::changed, list_, &FormLinksList::refresh);
    refreshCreateButton();
}

// Coroutines of this screen hold their own share of the flag. It outlives the screen, so they can
// still read it after a wait and see that they must stop.
FormLinksScreen::~FormLinksScreen() { *alive_ = false; }

void FormLinksScreen::setSort(const QString& sort) {
    list_->setSort(sort);
    // The menu is set from what the list holds and not from the argument, so the two cannot show
    // different orders.
    sortMenu_->setCurrent(list_->sort());
}

// The one place that turns online_ and creating_ into the button's look; call it after changing
// either of them. Offline hides the button, creating shows the spinner and takes away the tap. The
// cast relies on createFace_ holding the TappableSurface put there in the constructor.
void FormLinksScreen::refreshCreateButton() {
    createButton_->setVisible(online_);
    createSpinner_->setVisible(creating_);
    createFace_->setEnabled(!creating_);
    static_cast<TappableSurface*>(createFace_)->setOnTap(creating_ ? std::function<void()>() : [this] {
        detach(onCreatePressed(), this, QStringLiteral("FormLinksScreen"));
    });
}

void FormLinksScreen::connectivityChanged() {
    const bool online = deps_.online();
    if (online != online_) {
        online_ = online;
        refreshCreateButton();
    }
    list_->connectivityChanged();
}

// This runs each time the page is shown, not just the first. maybeStartTour() keeps the tour from
// starting more than once.
void FormLinksScreen::showEvent(QShowEvent* e) {
    AppScaffold::showEvent(e);
    // After the first frame.
    QTimer::singleShot(0, this, [this] { maybeStartTour(); });
}

void FormLinksScreen::maybeStartTour() {
    // The call was queued, so the page may have been hidden again before it runs. tourStarted_ is
    // set only once the tour is found to be due; until then each later show asks again.
    if (tourStarted_ || !isVisible()) return;
    const QString id = QStringLiteral("clients_form");
    const bool due = deps_.tourActive ? deps_.tourActive() : isTourActive(id);
    if (!due) return;
    tourStarted_ = true;
    // The hooks can run after the page was closed by other means. The guarded pointer is then null
    // and going back is skipped.
    QPointer<FormLinksScreen> self(this);
    // Finishing, skipping or leaving every tour records it and then closes the page.
    const ScreenTourHooks hooks = addScreenTourHooks(this, id, [self] {
        if (self) self->goBack();
    });
    runScreenTour(this, id,
                  buildTourSteps(id, {TourStepRow{QStringLiteral("create"), QStringLiteral("form_links_create")}}),
                  true, hooks);
}

// Takes the scope from the enabled modules and asks only when both are on. Vehicles are tested
// first: with them off the scope is "property", with only properties off it is "vehicle". Closing
// the choice without picking leaves the scope empty, and no link is made.
QCoro::Task<void> FormLinksScreen::onCreatePressed() {
    auto enabled = [this](const char* module) {
        const QString id = QString::fromLatin1(module);
        return deps_.moduleEnabled ? deps_.moduleEnabled(id) : AppModules::instance().isEnabled(id);
    };
    std::optional<QString> scope;
    if (!enabled("vehicles")) {
        scope = QStringLiteral("property");
    } else if (!enabled("properties")) {
        scope = QStringLiteral("vehicle");
    } else {
        std::shared_ptr<bool> alive = alive_;
        QCoro::Task<std::optional<QString>> choose =
            showCreateLinkChoice(this, tx("form_link.create_link"), tx("form_link.empty_subtitle"));
        scope = co_await std::move(choose);
        if (!*alive) co_return;
    }
    if (!scope) co_return;
    QCoro::Task<void> create = createAndCopyLink(*scope);
    co_await std::move(create);
}

QCoro::Task<void> FormLinksScreen::createAndCopyLink(QString scope) {
    if (creating_) co_return;
    // The connection is asked afresh, because online_ holds the state of the last change that was
    // reported. If the two disagree, the button is corrected along with the error, and creating_
    // has not been set yet, so there is nothing to undo.
    if (!deps_.online()) {
        online_ = false;
        refreshCreateButton();
        showFormLinkError(this, std::make_exception_ptr(FormLinkOfflineException()));
        co_return;
    }
    std::shared_ptr<bool> alive = alive_;
    // Set before the first wait, so a second press while the link is being made ends at the check
    // at the top.
    creating_ = true;
    refreshCreateButton();
    const FormLinkRepo& repo = deps_.formLinks();
    const QString language = repo.settings().invoiceLanguage();
    const QString country = repo.settings().defaultPhoneCountryCode();
    std::exception_ptr failure;
    try {
        QCoro::Task<FormLink> make = repo.createLink(language, country, scope);
        const FormLink link = co_await std::move(make);
        if (!*alive) co_return;
        // Uses the language that was passed to createLink(), read once before the wait, so a
        // change of the setting in the meantime does not alter the address.
        const QString url = formLinkUrl(link.code, language);
        if (deps_.copy)
            deps_.copy(url);
        else
            QGuiApplication::clipboard()->setText(url);
        showSuccessToast(this, tx("form_link.link_copied"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before the failure is handled, since both the toast and the button need the screen.
    // If the screen has gone, the error is dropped without a message.
    if (!*alive) co_return;
    if (failure) {
        debugLog(QStringLiteral("[FormLinks] Create link error: ") + errorText(failure));
        showFormLinkError(this, failure);
    }
    // Both success and failure come through here. The exits in between happen only once the screen
    // is gone, so the button cannot stay stuck on its spinner.
    creating_ = false;
    refreshCreateButton();
}

QCoro::Task<std::optional<QString>> showCreateLinkChoice(QWidget* context, QString title, QString subtitle) {
    // The page's body needs the flow to close it, yet the flow is built from the page. The shared
    // pointer breaks the circle: the body captures it while still empty, it is filled once the
    // flow exists, and a tap reads it later. The inner QPointer turns null if the flow is deleted
    // first.
    auto flow = std::make_shared<QPointer<QuickAddFlow>>();
    QuickAddPage page;
    page.icon = QStringLiteral("add_link");
    page.title = title;
    page.subtitle = subtitle;
    page.body = [flow]() -> QWidget* {
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("createLinkChoice"));
        auto* h = bareRow(box, FM::optionGap);
        auto pick = [flow](const QString& scope) {
            return [flow, scope] {
                if (*flow) (*flow)->close(scope);
            };
        };
        h->addWidget(new CreateLinkOptionTile(QStringLiteral("directions_car"), tx("form_link.create_vehicle_link"),
                                              pick(QStringLiteral("vehicle")), box),
                     1);
        h->addWidget(new CreateLinkOptionTile(QStringLiteral("home"), tx("form_link.create_property_link"),
                                              pick(QStringLiteral("property")), box),
                     1);
        return box;
    };
    auto* own = new QuickAddFlow(page, context);
    *flow = own;
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(context, page, true, own);
    const std::optional<QVariant> chosen = co_await std::move(shown);
    // Deleted later and not at once, because this coroutine can be resumed from within the flow's
    // own close(), and deleting the object there would pull it away under the running call.
    if (*flow) (*flow)->deleteLater();
    // Gives "vehicle" or "property" after a tap on a tile, and nothing when the sheet was closed
    // without a choice or its value is no text.
    if (!chosen || !chosen->canConvert<QString>()) co_return std::nullopt;
    co_return chosen->toString();
}

QCoro::Task<std::optional<QString>> showExistingClientSheet(QWidget* context, std::vector<Client> matches,
                                                            QString submittedPhone) {
    // The builder captures its own copies of the matches and the phone, and so does not depend on
    // the lifetime of the parameters. A row's tap closes the sheet with that client's id, which
    // becomes the result of this function.
    SheetBuilder build = [matches, submittedPhone](BottomSheet& sheet) -> QWidget* {
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("existingClientRows"));
        auto* v = bareColumn(rows, 0);
        for (const Client& c : matches) {
            auto* line = new QWidget;
            auto* h =
                bareRow(line, Spacing::md, QMargins(Spacing::sm, FM::clientRowPadV, Spacing::sm, FM::clientRowPadV));
            h->addWidget(new IconView(QStringLiteral("person"), IconSize::lg, Palette::primary, line), 0,
                         Qt::AlignVCenter);
            auto* texts = new QWidget(line);
            auto* tv = bareColumn(texts, Spacing::xxs);
            tv->addWidget(new AppText(c.name, AppTextStyles::bodyMediumStrong(), 1, texts));
            // Shows the number matchedPhoneOf() finds for the submitted phone, so the user can see
            // why the client is offered. Without one the row has the name alone.
            const QString phone = matchedPhoneOf(c, submittedPhone);
            if (!phone.isEmpty())
                tv->addWidget(new AppText(phone, AppTextStyles::caption().withColor(Palette::textMuted()), 1, texts));
            h->addWidget(texts, 1);
            h->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::lg, Palette::textMuted, line), 0,
                         Qt::AlignVCenter);
            // The tap handler keeps a guarded pointer, so a tap that arrives when the sheet is
            // already gone does nothing.
            QPointer<BottomSheet> guard(&sheet);
            const QString id = c.id;
            auto* surface = new TappableSurface(
                line,
                [guard, id] {
                    if (guard) guard->close(id);
                },
                {}, Radius::control);
            surface->setObjectName(QStringLiteral("existingClientRow"));
            surface->setProperty("clientId", id);
            v->addWidget(surface);
        }
        QPointer<BottomSheet> guard(&sheet);
        auto* create = new AppButton(tx("form_link.create_new_client"), [guard] {
            if (guard) guard->closeWithoutValue();
        });
        create->setObjectName(QStringLiteral("createNewClient"));
        create->setFullWidth(true);
        SheetBodyLayout::Options o;
        o.title = tx("form_link.existing_client_title");
        o.message = tx("form_link.existing_client_body");
        o.content = rows;
        o.actions = create;
        o.maxWidth = FM::sheetMaxWidth;
        return new SheetBodyLayout(o);
    };
    QCoro::Task<std::optional<QVariant>> shown = showAppBottomSheet(build, context);
    const std::optional<QVariant> value = co_await std::move(shown);
    // An empty text counts as no choice too, so a caller never receives an empty client id.
    if (!value || value->toString().isEmpty()) co_return std::nullopt;
    co_return value->toString();
}

QCoro::Task<void> createClientBoundFormLink(QWidget* context, const FormLinkRepo& repo, QString scope,
                                            std::optional<QString> clientId, std::optional<QString> clientName,
                                            ClientBoundLinkDeps deps) {
    // The context widget may be closed during the client choice or while the link is made, so it
    // is watched by a guarded pointer. The repository is held by reference over the same waits:
    // the caller has to keep it alive until the task is done.
    QPointer<QWidget> screen(context);
    if (!repo.isOnline()) {
        showFormLinkError(context, std::make_exception_ptr(FormLinkOfflineException()));
        co_return;
    }
    if (!screen) co_return;
    // The user picks a client only if the caller gave none. An injected pickClient goes before the
    // app's own selection screen; with neither that nor a router, picked stays empty and the
    // function ends quietly. The picked map has to carry "id" and "name".
    if (!clientId || clientId->isEmpty()) {
        std::optional<QVariantMap> picked;
        if (deps.pickClient) {
            QCoro::Task<std::optional<QVariantMap>> pick = deps.pickClient(context);
            picked = co_await std::move(pick);
        } else if (AppRouter* router = rootNavigatorKey().router) {
            QCoro::Task<std::optional<QVariantMap>> pick = ClientSelectionScreen::open(*router);
            picked = co_await std::move(pick);
        }
        if (!picked || !screen) co_return;
        clientId = picked->value(QStringLiteral("id")).toString();
        clientName = picked->value(QStringLiteral("name")).toString();
    }
    // Tested a second time because a picked entry may lack an id, and a link without a client must
    // not come out of this function.
    if (!clientId || clientId->isEmpty()) co_return;
    std::exception_ptr failure;
    try {
        const QString language = repo.settings().invoiceLanguage();
        QCoro::Task<FormLink> make =
            repo.createLink(language, repo.settings().defaultPhoneCountryCode(), scope, clientId);
        const FormLink link = co_await std::move(make);
        const QString url = formLinkUrl(link.code, link.language);
        if (deps.copy)
            deps.copy(url);
        else
            QGuiApplication::clipboard()->setText(url);
        // The address is copied even if the widget has been closed in the meantime; only the
        // message needs it. This differs from FormLinksScreen::createAndCopyLink, which stops
        // before copying once its screen is gone.
        if (screen)
            showSuccessToast(screen, translate(QStringLiteral("form_link.client_link_copied"),
                                               {{QStringLiteral("name"), clientName.value_or(QString())}}));
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is logged in any case and shown only while the widget still exists.
    if (failure) {
        debugLog(QStringLiteral("[FormLinks] createClientBoundFormLink error: ") + errorText(failure));
        if (screen) showFormLinkError(screen, failure);
    }
}

QCoro::Task<void> createFormLinkFor(QWidget* context, QString scope) {
    return createClientBoundFormLink(context, FormLinkRepo::instance(), std::move(scope));
}

// Rethrows the stored exception to sort it by type, the only way to look into an exception_ptr.
// Offline and the daily quota have texts of their own; other exceptions and a null pointer give
// "common.error".
QString formLinkErrorKey(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const FormLinkOfflineException&) {
        return QStringLiteral("form_link.offline");
    } catch (const FormLinkQuotaException&) {
        return QStringLiteral("form_link.daily_limit");
    } catch (...) {}
    return QStringLiteral("common.error");
}

void showFormLinkError(QWidget* context, const std::exception_ptr& error) {
    // A null context is allowed and shows nothing.
    if (context) showErrorToast(context, translate(formLinkErrorKey(error)));
}

}  // namespace qw
