#pragma once
// Pieces the my-feedback page and the administrators' pages share: the list area with its
// error, progress, list and empty views that can always be pulled to load again, and the
// display texts of dates, error kinds and suggestion fields.
#include "core/json.h"
#include "core/timestamps.h"
#include "settings/admin_services.h"
#include "ui/app_text_styles.h"
#include "ui/style/palette.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QVBoxLayout;

namespace qw {

class CenteredScrollBody;

// A pull-to-refresh list area showing one of: an error text, a progress spinner, the items,
// or an empty notice (icon over text).
class StatefulListBody : public QWidget {
    Q_OBJECT
public:
    enum class View { loading, list, empty, error };

    explicit StatefulListBody(std::function<QCoro::Task<void>()> onRefresh, QWidget* parent = nullptr);

    void showLoading();
    // The error text, with an icon above it when one is given.
    void showError(const QString& text, const QString& icon = {});
    void showEmpty(const QString& icon, const QString& text);
    // The widgets become the list's items (the body owns them).
    void showItems(const QList<QWidget*>& items);

    View view() const { return view_; }
    CenteredScrollBody* scroll() const { return scroll_; }

private:
    void clear();
    void showNotice(const QString& icon, const QString& text, const ColorRole& color, const char* name);

    CenteredScrollBody* scroll_;
    QWidget* content_;
    QVBoxLayout* layout_;
    View view_ = View::loading;
};

// Takes every item out of the layout; their widgets leave the page at once (finders and the
// layout no longer see them) and are freed later.
void clearLayout(QLayout* layout);

// "05.03.2025 09:07" (day, month, year, 24-hour time); empty without a time.
QString formatAdminDateTime(const std::optional<Instant>& at);
// The label of an error kind; a kind outside the known ones shows as itself.
QString errorKindLabel(const QString& kind);
// The icon of an error kind in the list.
QString errorKindIcon(const QString& kind);
// The group's error type, or its kind's label when the type says nothing (empty, a hang's
// or an unexpected exit's type, or a minified name).
QString errorGroupTitle(const AdminErrorGroup& group);
// The translated name of a key record's field ("key.chip" -> "vehicle_key.field.key_chip"),
// or the path itself when there is no translation.
QString suggestionFieldLabel(const QString& path);
// "-" for nothing, a list's items joined with ", ", else the value's text.
QString suggestionValueText(const Json& value);

}  // namespace qw
