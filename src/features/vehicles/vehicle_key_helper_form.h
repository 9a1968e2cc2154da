#pragma once
// The list's key-helper sheet: the make, model and year of the vehicle whose keys the helper
// looks up. Every field is required; the year is read as a whole number when it is one.
#include "features/vehicle_keys/key_helper_rules.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

namespace qw {

class FormTextField;
class SuggestionTextField;

class VehicleKeyHelperForm : public QWidget {
    Q_OBJECT
public:
    explicit VehicleKeyHelperForm(QWidget* parent = nullptr);

    // Shows each empty field's own label as its error; the vehicle when all are filled.
    std::optional<KeyHelperVehicle> submit();

    SuggestionTextField* make() const { return make_; }
    SuggestionTextField* model() const { return model_; }
    FormTextField* year() const { return year_; }

private:
    SuggestionTextField* make_;
    SuggestionTextField* model_;
    FormTextField* year_;
};

// The sheet over the context's window; the vehicle once the form validates, nothing when the
// sheet is dismissed.
QCoro::Task<std::optional<KeyHelperVehicle>> askKeyHelperVehicle(QWidget* context);

}  // namespace qw
