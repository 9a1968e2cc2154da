#pragma once
// One key record on a page: a summary (photos, name, vehicle line, key
// facts, regions) and four tabs with the programming, cutting, decoding and
// repair information. A long press on a shown value suggests a correction.
#include "features/vehicle_keys/vehicle_key_record.h"
#include "ui/display/app_scaffold.h"

#include <QCoroTask>
#include <optional>

class QScrollArea;
class QStackedLayout;

namespace qw {

class KeyCorrectionScope;
class KeyDetailTabBar;
class PinnedTabBarHeader;

// Opens the correction sheet of a field of the record (a path the catalogue lacks is plain
// text) and completes when it closes.
QCoro::Task<void> openKeyFieldCorrection(QWidget* context, VehicleKeyRecord record, QString path,
                                         std::optional<QString> keyId, std::optional<QString> current);
// Explains how corrections are suggested.
QCoro::Task<void> showCorrectionHowTo(QWidget* context);

// The summary's key facts: chip line, cloneable, frequencies, batteries and turn direction,
// each only when present; null when there is none.
QWidget* makeKeyFactsCard(const VehicleKeyRecord& record, QWidget* parent = nullptr);
QWidget* makeKeySummaryPanel(const VehicleKeyRecord& record, int galleryHeight, QWidget* parent = nullptr);

class VehicleKeyDetailScreen : public AppScaffold {
    Q_OBJECT
public:
    explicit VehicleKeyDetailScreen(VehicleKeyRecord record, QWidget* parent = nullptr);
    ~VehicleKeyDetailScreen() override;

    const VehicleKeyRecord& record() const { return record_; }
    bool fetching() const { return fetching_; }
    bool wide() const { return wide_; }
    int currentTab() const { return tab_; }
    void setTab(int index);
    QWidget* panel() const { return panel_; }
    QWidget* tabPage() const { return page_; }
    KeyDetailTabBar* tabBar() const { return bar_; }
    // Narrow only: the strip that holds the tab bar at the top once the page scrolls past it.
    PinnedTabBarHeader* pinnedHeader() const { return pinnedHeader_; }
    static int panelWidthFor(int windowWidth);
    static bool wideFor(int windowWidth);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void fetchFor(const QString& language);
    QCoro::Task<void> runFetch(QString language);
    void rebuild();
    int windowWidth() const;

    VehicleKeyRecord record_;
    std::optional<QString> language_;
    bool fetching_ = false;
    bool wide_ = true;
    bool closed_ = false;
    int tab_ = 0;
    int fetchGeneration_ = 0;
    KeyCorrectionScope* scope_;
    QWidget* holder_;
    QWidget* content_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* page_ = nullptr;
    KeyDetailTabBar* bar_ = nullptr;
    KeyDetailTabBar* pinnedBar_ = nullptr;
    PinnedTabBarHeader* pinnedHeader_ = nullptr;
    QScrollArea* scroll_ = nullptr;
};

// Four tabs, the chosen one's label bold in the accent over a 3 px indicator.
class KeyDetailTabBar : public QWidget {
    Q_OBJECT
public:
    KeyDetailTabBar(int current, std::function<void(int)> onSelect, QWidget* parent = nullptr);
    int current() const { return current_; }
    QList<QWidget*> tabs() const { return tabs_; }
    // The line of tabs, scrolling sideways when the bar is narrower than the tabs.
    QScrollArea* strip() const { return strip_; }

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    int current_;
    QList<QWidget*> tabs_;
    QScrollArea* strip_;
};

}  // namespace qw
