#pragma once
// The quick-add page that picks one of a client's vehicles or properties: the newest changed
// first, the first six until the user searches (the search field shows only for more than six),
// and a new one made on the spot in the same flow and picked at once. The list follows the
// table while the page is shown; of overlapping loads only the latest one is applied.
#include "core/enums.h"
#include "data/app_database.h"
#include "features/forms/quick_form_controls.h"
#include "features/forms/quick_record_refs.h"
#include "features/properties/property_repo.h"
#include "features/vehicles/vehicle_repo.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qw {

class AppText;
class SeciciArama;

// How many assets are listed before the user searches; more than this shows the search field.
inline constexpr int kAssetPickerFirst = 6;

// A client's vehicles or properties as options: newest change first (the creation time where a
// record was never changed). Vehicles are labelled by make, model, plate and year; properties by
// name and address. They carry no client: the picker's client is the one already chosen.
std::vector<RecordRef> vehicleAssetOptions(std::vector<Vehicle> vehicles);
std::vector<RecordRef> propertyAssetOptions(std::vector<Property> properties);
// The option a record saved from the picker's quick form becomes.
RecordRef assetOptionOfSaved(AssetKind kind, const QVariantMap& saved);

// What opens the full form of the quick vehicle or property form the picker pushes: given the
// form's state and what takes the record saved there. Unset, the form's all-fields button does
// nothing.
struct AssetFullForms {
    std::function<void(QObject* form, std::function<void(QVariantMap)> picked)> vehicle;
    std::function<void(QObject* form, std::function<void(QVariantMap)> picked)> property;
};

class AssetPickerState : public QObject {
    Q_OBJECT
public:
    struct Deps {
        VehicleRepo vehicles = VehicleRepo::instance();
        PropertyRepo properties = PropertyRepo::instance();
        // Whose table changes are followed (the kind's repository's when unset).
        AppDatabase* database = nullptr;
        // The client's options (the repositories when unset).
        std::function<QCoro::Task<std::vector<RecordRef>>(AssetKind, QString clientId)> load;
        // The ids a search text matches (every record of the kind, no row limit; the
        // repositories' searches when unset).
        std::function<QCoro::Task<QSet<QString>>(AssetKind, QString query)> searchIds;
        AssetFullForms fullForms;
    };
    AssetPickerState(AssetKind kind, ClientRef client, Deps deps, QObject* parent = nullptr);
    ~AssetPickerState() override;

    AssetKind kind() const { return kind_; }
    const ClientRef& client() const { return client_; }
    // None until the first load ended.
    const std::optional<std::vector<RecordRef>>& options() const { return options_; }
    int loadCounter() const { return loads_; }
    bool searchOffered() const { return options_ && int(options_->size()) > kAssetPickerFirst; }

    // Loads the client's assets; a load that ends after a newer one started is dropped. A failed
    // first load leaves an empty list, a failed later one the earlier list.
    QCoro::Task<void> loadAssets();
    void setQuery(const QString& text);
    // The options shown now: the first six, or with a search the matching ones, best first.
    std::vector<RecordRef> shown() const;

signals:
    void changed();

private:
    AssetKind kind_;
    ClientRef client_;
    Deps deps_;
    std::optional<std::vector<RecordRef>> options_;
    int loads_ = 0;
    std::unique_ptr<SeciciArama> search_;
};

// One option: the kind's icon, the label and a chevron.
class AssetPickerTile : public PaintedControl {
    Q_OBJECT
public:
    AssetPickerTile(const QString& icon, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;
};

class AssetPicker : public QuickPickerList {
    Q_OBJECT
public:
    // `onNew` runs the "new" button under the list.
    AssetPicker(AssetPickerState* state, std::function<void(RecordRef)> onPick, std::function<void()> onNew,
                QWidget* parent = nullptr);
    QList<AssetPickerTile*> tiles() const { return rowsOf<AssetPickerTile>(); }
    QWidget* newButton() const { return new_; }

private:
    void rebuild();
    QPointer<AssetPickerState> state_;
    std::function<void(RecordRef)> onPick_;
    QWidget* new_;
};

// The picker's page in a flow ("vehicles.select_vehicle" / "properties.select_property", the
// client's name under it). Its "new" button pushes the kind's quick form with the client preset;
// the record saved there is picked. The state lives with the flow.
QuickAddPage assetPickerPage(QuickAddFlow* flow, QWidget* context, AssetKind kind, ClientRef client,
                             std::function<void(RecordRef)> onPick, AssetPickerState::Deps deps = {});

}  // namespace qw
