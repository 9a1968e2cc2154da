/*
 * Shows a three-field form in a bottom sheet and hands the validated vehicle back to the coroutine
 * that awaits it. The sheet's button calls submit(), and only a complete vehicle closes the flow,
 * packed as a list of make, model and year. askKeyHelperVehicle unpacks that list by position, so
 * both ends must keep the same order and length. A sheet that ends without an answer gives no
 * vehicle.
 */
#include "features/vehicles/vehicle_key_helper_form.h"

#include "core/translations.h"
#include "features/vehicles/vehicle_service.h"
#include "features/vehicles/vehicle_suggestions.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"
#include "ui/inputs/suggestion_text_field.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/style/vehicle_style.h"

#include <QPointer>
#include <QVBoxLayout>

namespace qw {

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }

// An empty field's error is its own label.
FieldValidator requiredAs(QString label) {
    // The label is captured by value because the validator is kept in the field's options and runs
    // long after this call. Text of blanks alone counts as empty.
    return [label](const QString& text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return label;
        return std::nullopt;
    };
}

}  // namespace

VehicleKeyHelperForm::VehicleKeyHelperForm(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vehicleKeyHelperForm"));
    VehicleService::instance().loadLocalData();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(VehicleMetrics::fieldGap);
    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.make");
        o.icon = QStringLiteral("directions_car");
        o.capitalisation = FieldCapitalisation::words;
        o.validator = requiredAs(o.label);
        o.suggest = [](const QString& typed) { return rankedMakeSuggestions(typed); };
        make_ = new SuggestionTextField(o, this);
        v->addWidget(make_);
    }
    {
        SuggestionTextFieldOptions o;
        o.label = tx("vehicles.model");
        o.capitalisation = FieldCapitalisation::words;
        o.validator = requiredAs(o.label);
        // The make is read each time suggestions are asked for, so the models offered follow what
        // the make field holds at that moment. The make field must therefore be built before this
        // one.
        o.suggest = [this](const QString& typed) { return rankedModelSuggestions(make_->text(), typed); };
        model_ = new SuggestionTextField(o, this);
        v->addWidget(model_);
    }
    {
        FormTextFieldOptions o;
        o.label = tx("vehicles.year");
        o.keyboard = FieldKeyboard::number;
        o.validator = requiredAs(o.label);
        year_ = new FormTextField(o, this);
        v->addWidget(year_);
    }
}

std::optional<KeyHelperVehicle> VehicleKeyHelperForm::submit() {
    // Every field shows its error at once, not only the first.
    const bool makeOk = !make_->field()->validate();
    // validate() gives the error, so an empty result means the field passed.
    const bool modelOk = !model_->field()->validate();
    const bool yearOk = !year_->validate();
    if (!makeOk || !modelOk || !yearOk) return std::nullopt;
    KeyHelperVehicle vehicle{make_->text().trimmed(), model_->text().trimmed(), std::nullopt};
    bool whole = false;
    // The flag decides, not the number, since toInt gives 0 on failure: "2019" sets the year to
    // 2019, while "2019a" leaves the vehicle without one and is still accepted.
    const int year = year_->text().trimmed().toInt(&whole);
    if (whole) vehicle.year = year;
    return vehicle;
}

QCoro::Task<std::optional<KeyHelperVehicle>> askKeyHelperVehicle(QWidget* context) {
    QPointer<QWidget> ctx(context);
    if (!ctx) co_return std::nullopt;
    auto* flow = new QuickAddFlow;
    QPointer<QuickAddFlow> f(flow);
    // The form lives with the page that shows it; the button reaches it through this pointer.
    auto form = std::make_shared<QPointer<VehicleKeyHelperForm>>();
    QuickAddPage page;
    page.icon = QStringLiteral("auto_awesome");
    page.title = tx("vehicles.helper_title");
    page.subtitle = tx("vehicles.helper_subtitle");
    page.body = [form]() -> QWidget* {
        auto* built = new VehicleKeyHelperForm;
        *form = built;
        return built;
    };
    page.primary = [form, f]() -> QWidget* {
        auto* open = new AppButton(
            tx("vehicles.helper_open"),
            [form, f] {
                // Both are weak pointers: the form is null until the page body is built and after
                // it is destroyed, and the flow may go on its own.
                if (!*form || !f) return;
                if (const std::optional<KeyHelperVehicle> v = (*form)->submit())
                    f->close(QVariant::fromValue(
                        QVariantList{v->make, v->model, v->year ? QVariant(*v->year) : QVariant()}));
            },
            ButtonVariant::primary, ButtonSize::medium);
        open->setIcon(QStringLiteral("search"));
        open->setObjectName(QStringLiteral("vehicleKeyHelperOpen"));
        open->setFullWidth(true);
        return open;
    };
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(ctx, page, true, flow);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // Deletion waits for the event loop, so code of the flow that may still be on the stack when
    // this coroutine resumes can finish first.
    if (f) f->deleteLater();
    if (!answer) co_return std::nullopt;
    const QVariantList parts = answer->toList();
    if (parts.size() != 3) co_return std::nullopt;
    KeyHelperVehicle vehicle{parts.at(0).toString(), parts.at(1).toString(), std::nullopt};
    // An invalid third value stands for no year; toInt alone would turn it into year 0.
    if (parts.at(2).isValid()) vehicle.year = parts.at(2).toInt();
    co_return vehicle;
}

}  // namespace qw
