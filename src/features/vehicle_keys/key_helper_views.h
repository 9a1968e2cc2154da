#pragma once
// The key helper page's views: loading, offline, no match, filter empty,
// the header bar, the region filter, the result cards as a grid or a list.
// Each shows what it is given and hands actions back to the page.
#include "features/vehicle_keys/key_helper_rules.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/vehicle_key_record.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

namespace qw {

class AppButton;
class SurfaceCard;

QWidget* makeKeyHelperLoading(QWidget* parent = nullptr);
QWidget* makeKeyHelperOffline(std::function<void()> retry, QWidget* parent = nullptr);
QWidget* makeKeyHelperNoMatch(const KeyHelperVehicle& vehicle, QWidget* parent = nullptr);
QWidget* makeKeyHelperFilterEmpty(std::function<void()> clear, QWidget* parent = nullptr);
QWidget* makeKeyHelperHeader(const QString& text, QWidget* parent = nullptr);

// One chip of the region filter; a tap always selects (a second tap does not deselect).
class RegionFilterChip : public KeyChoicePill {
    Q_OBJECT
public:
    RegionFilterChip(QString label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
};

// "All" and one chip per region; nothing (no room taken) under two regions.
class RegionFilterBar : public QWidget {
    Q_OBJECT
public:
    RegionFilterBar(const QStringList& regions, const std::optional<QString>& selected,
                    std::function<void(std::optional<QString>)> onSelect, QWidget* parent = nullptr);
    QList<RegionFilterChip*> chips() const { return chips_; }
    // Moves the choice to `region` (none: "all"); the chips stay and fade.
    void setSelected(const std::optional<QString>& region);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<RegionFilterChip*> chips_;
    QList<std::optional<QString>> codes_;  // each chip's region, none for "all"
};

// A record as a card: photo or key type badge, name, key type, spec chips and region tags.
class KeyRecordCard : public QWidget {
    Q_OBJECT
public:
    KeyRecordCard(VehicleKeyRecord record, std::function<void()> onTap, bool grid, QWidget* parent = nullptr);
    const VehicleKeyRecord& record() const { return record_; }
    SurfaceCard* card() const { return card_; }

private:
    VehicleKeyRecord record_;
    SurfaceCard* card_;
};

// The cards in a grid from 1100 of window width (3 columns at 1400), else a list.
class KeyHelperResultList : public QWidget {
    Q_OBJECT
public:
    KeyHelperResultList(std::vector<VehicleKeyRecord> records, std::function<void(const VehicleKeyRecord&)> open,
                        QWidget* parent = nullptr);
    bool isGrid() const { return grid_; }
    int columns() const { return columns_; }
    QList<KeyRecordCard*> cards() const { return cards_; }
    // Grid or list for a window width; the number of grid columns for a width.
    static bool gridFor(int windowWidth);
    static int columnsFor(int availableWidth);

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    int windowWidth() const;
    std::vector<VehicleKeyRecord> records_;
    std::function<void(const VehicleKeyRecord&)> open_;
    bool grid_ = false;
    bool built_ = false;
    int columns_ = 0;
    QWidget* content_ = nullptr;
    QList<KeyRecordCard*> cards_;
};

}  // namespace qw
