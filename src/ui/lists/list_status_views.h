#pragma once
// What a record list shows instead of rows: its empty view (the list's own empty state, or a
// no-results view while a search or a filter is on) and the view of a failed load.
#include <QString>
#include <QWidget>
#include <functional>

namespace qw {

class AppButton;
class AppText;
class IconView;

// One empty view, as data: the tables of the lists compare them.
struct ListEmptySpec {
    enum class Badge { none, circle, square };
    // primary: the accent (#2563EB); muted: the grey of secondary text.
    enum class Tint { primary, muted };
    enum class TitleStyle { titleLarge, titleMedium, headlineSmall };

    QString icon;
    int iconSize = 48;
    Tint tint = Tint::primary;
    Badge badge = Badge::none;
    // Opacity of the badge's fill in the tint.
    double badgeAlpha = 0.10;
    QString titleKey;
    TitleStyle titleStyle = TitleStyle::titleLarge;
    bool titleMuted = false;
    QString subtitleKey;  // empty: no second line

    bool operator==(const ListEmptySpec&) const = default;

    // The list's own empty state: the icon in #2563EB on a 10 % tinted circle or square, the
    // title large, the subtitle in the secondary body style.
    static ListEmptySpec emptyState(QString icon, Badge badge, QString titleKey, QString subtitleKey);
    // A search or filter found nothing: a grey search-off icon over the text.
    static ListEmptySpec noResults(QString textKey = QStringLiteral("common.no_results"),
                                   TitleStyle style = TitleStyle::titleMedium);
};

// The view of one spec, centred.
class ListEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit ListEmptyView(ListEmptySpec spec, QWidget* parent = nullptr);
    const ListEmptySpec& spec() const { return spec_; }
    IconView* icon() const { return icon_; }
    AppText* title() const { return title_; }
    AppText* subtitle() const { return subtitle_; }

private:
    void restyle();
    ListEmptySpec spec_;
    IconView* icon_;
    AppText* title_;
    AppText* subtitle_ = nullptr;
};

// A list whose rows could not be loaded: a red error icon, "common.data_load_error" and a
// text button "common.retry" that runs the retry action.
class ListLoadErrorView : public QWidget {
    Q_OBJECT
public:
    explicit ListLoadErrorView(std::function<void()> onRetry, QWidget* parent = nullptr);
    AppText* message() const { return message_; }
    AppButton* retryButton() const { return retry_; }

private:
    AppText* message_;
    AppButton* retry_;
};

}  // namespace qw
