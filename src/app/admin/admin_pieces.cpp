/*
 * Builds the list area that shows progress, a notice or cards, and turns dates, error kinds and
 * suggestion values into display text. The area is one column inside a pull-to-refresh scroll
 * body: a change of view empties the column, fills it again and records the view, so two views
 * never overlap. The text functions keep no state beyond one constant table of error kinds, and a
 * kind or field they do not know comes back as it was given.
 */
#include "app/admin/admin_pieces.h"

#include "core/translations.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/admin_metrics.h"

#include <QHash>
#include <QLabel>
#include <QLayoutItem>
#include <QVBoxLayout>

namespace qw {

namespace AM = AdminMetrics;

StatefulListBody::StatefulListBody(std::function<QCoro::Task<void>()> onRefresh, QWidget* parent) : QWidget(parent) {
    content_ = new QWidget;
    // The notices sit in the middle of a column at least as tall as the page, so they can be pulled.
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout_ = bareColumn(content_, AM::cardGap);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(AM::listPadding, AM::listPadding, AM::listPadding, AM::listPadding);
    so.maxWidth = AM::columnMaxWidth;
    so.onRefresh = std::move(onRefresh);
    scroll_ = new CenteredScrollBody({content_}, so);
    bareColumn(this)->addWidget(scroll_);
    showLoading();
}

// The layout gives up each item on takeAt(), so the item is deleted here, while its widget waits
// for deleteLater(): the clear may have been started by a signal from that very widget.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
}

void StatefulListBody::clear() { clearLayout(layout_); }

void StatefulListBody::showLoading() {
    clear();
    view_ = View::loading;
    layout_->addStretch(1);
    auto* spinner = new SpinnerView(AM::spinnerSide, AM::spinnerStroke);
    spinner->setObjectName(QStringLiteral("listSpinner"));
    layout_->addWidget(spinner, 0, Qt::AlignHCenter);
    layout_->addStretch(1);
}

// Leaves view_ to its callers, which set it once the notice is up. The box takes the column's
// whole height, so its two stretches hold the text in the middle; an empty icon name leaves out
// the icon.
void StatefulListBody::showNotice(const QString& icon, const QString& text, const ColorRole& color, const char* name) {
    clear();
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* v = bareColumn(box, AM::stateGap);
    v->addStretch(1);
    if (!icon.isEmpty()) v->addWidget(new IconView(icon, AM::stateIcon, Palette::textSecondary), 0, Qt::AlignHCenter);
    auto* label = new AppText(text, AppTextStyles::bodyMediumStrong().withColor(color()));
    label->setObjectName(QStringLiteral("noticeText"));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    v->addWidget(label);
    v->addStretch(1);
    layout_->addWidget(box, 1);
}

void StatefulListBody::showError(const QString& text, const QString& icon) {
    showNotice(icon, text, Palette::danger, "listError");
    view_ = View::error;
}

void StatefulListBody::showEmpty(const QString& icon, const QString& text) {
    showNotice(icon, text, Palette::textSecondary, "listEmpty");
    view_ = View::empty;
}

void StatefulListBody::showItems(const QList<QWidget*>& items) {
    // An empty list returns before clear(), so the present view and view_ stay as they were;
    // emptiness is shown through showEmpty().
    if (items.isEmpty()) return;
    clear();
    view_ = View::list;
    for (QWidget* item : items) layout_->addWidget(item);
    // Takes up the spare height, so that a few cards stay at the top.
    layout_->addStretch(1);
}

QString formatAdminDateTime(const std::optional<Instant>& at) {
    if (!at) return {};
    const Instant::Fields f = at->fields();
    return QString::asprintf("%02d.%02d.%04lld %02d:%02d", f.day, f.month, static_cast<long long>(f.year), f.hour,
                             f.minute);
}

namespace {
struct KindInfo {
    // A translation key, not a text: it is translated on each lookup, so the table, built once,
    // does not tie the labels to one language.
    const char* label;
    const char* icon;
};
const QHash<QString, KindInfo>& kinds() {
    static const QHash<QString, KindInfo> k = {
        {QStringLiteral("toolkit"), {QW_TR_KEY("admin.errors_kind_toolkit"), "developer_board"}},
        {QStringLiteral("platform"), {QW_TR_KEY("admin.errors_kind_platform"), "error_outline"}},
        {QStringLiteral("zone"), {QW_TR_KEY("admin.errors_kind_zone"), "error_outline"}},
        {QStringLiteral("native_crash"), {QW_TR_KEY("admin.errors_kind_native_crash"), "warning"}},
        {QStringLiteral("hang"), {QW_TR_KEY("admin.errors_kind_hang"), "hourglass_empty"}},
        {QStringLiteral("unexpected_exit"), {QW_TR_KEY("admin.errors_kind_unexpected_exit"), "power_settings_new"}},
        {QStringLiteral("js"), {QW_TR_KEY("admin.errors_kind_js"), "language"}},
    };
    return k;
}
}  // namespace

QString errorKindLabel(const QString& kind) {
    const auto it = kinds().find(kind);
    return it == kinds().end() ? kind : translate(QString::fromLatin1(it->label));
}

QString errorKindIcon(const QString& kind) {
    const auto it = kinds().find(kind);
    return QString::fromLatin1(it == kinds().end() ? "error_outline" : it->icon);
}

// A type of "minified:aB" with kind "js" gives the label of "js"; "TypeError" is returned as it
// is.
QString errorGroupTitle(const AdminErrorGroup& group) {
    const QString& type = group.errorType;
    // The reporter's own names for a hang and an unexpected exit, and minified names, say nothing.
    if (type.isEmpty() || type == QLatin1String("Donma") || type == QStringLiteral("Beklenmedik kapanma") ||
        type.startsWith(QLatin1String("minified:")))
        return errorKindLabel(group.kind);
    return type;
}

// Counts on translate() returning the key itself when it has no text for it. Dots become
// underscores, so "key.chip" and "key_chip" share one label.
QString suggestionFieldLabel(const QString& path) {
    const QString key =
        QStringLiteral("vehicle_key.field.") + QString(path).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString label = translate(key);
    return label == key ? path : label;
}

// Strings are unwrapped because dump() would put quotes round them: ["a", 5] gives "a, 5". An
// empty list gives an empty text, and a null inside a list reads "null".
QString suggestionValueText(const Json& value) {
    if (value.is_null()) return QStringLiteral("-");
    auto text = [](const Json& v) {
        return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
    };
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value) items << text(item);
        return items.join(QStringLiteral(", "));
    }
    return text(value);
}

}  // namespace qw
