// Shots of the job form: a new one as it opens, and one with a client and a vehicle picked,
// two stock lines, tax on with the typed amount's rate chips, and the payment method error.
#include "gallery_shots.h"

#include "core/async.h"
#include "features/jobs/add_job_screen.h"
#include "ui/form_text_field.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

using namespace qw;

QVariantMap mapOf(std::initializer_list<std::pair<const char*, QVariant>> entries) {
    QVariantMap m;
    for (const auto& [key, value] : entries) m[QString::fromLatin1(key)] = value;
    return m;
}

AddJobScreen* jobForm(QWidget* w) {
    JobFormDeps deps;
    deps.moduleOn = [](const QString&) { return true; };
    deps.pick = [](JobPick kind, QWidget*, std::optional<QString>) -> QCoro::Task<std::optional<QVariantMap>> {
        switch (kind) {
        case JobPick::client: co_return mapOf({{"id", "c1"}, {"name", "Ann Smith"}});
        case JobPick::vehicle: co_return mapOf({{"id", "v1"}, {"info", "VW Golf (B-AB 123)"}});
        case JobPick::property: co_return std::nullopt;
        case JobPick::stock: break;
        }
        static int next = 0;
        ++next;
        if (next % 2)
            co_return mapOf({{"id", "s1"},
                             {"name", "Transponder key ID48"},
                             {"costPrice", 12.0},
                             {"sellingPrice", 45.0},
                             {"price2", 30.0},
                             {"currentQty", 6},
                             {"taxRate", 20.0}});
        co_return mapOf({{"id", "s2"},
                         {"name", "Euro cylinder 30/30"},
                         {"costPrice", 18.0},
                         {"sellingPrice", 39.0},
                         {"currentQty", 2},
                         {"taxRate", 20.0}});
    };
    auto* screen = new AddJobScreen(std::nullopt, deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen;
}

static gallery::GalleryShotRegistration empty(QStringLiteral("job-form-new"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1000));
    jobForm(w);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration priced(QStringLiteral("job-form-priced"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1400));
    AddJobScreenState* form = jobForm(w)->form();
    w->show();
    QTimer::singleShot(0, form, [form] {
        detach(form->selectClient(), form, QStringLiteral("gallery"));
        detach(form->selectVehicle(), form, QStringLiteral("gallery"));
        for (int i = 0; i < 3; ++i) detach(form->addStockItem(), form, QStringLiteral("gallery"));
        form->chooseQuickTitle(QStringLiteral("quick_title_car_programming"));
        form->manualCostField()->setText(QStringLiteral("60"));
        form->setApplyTax(true);
        form->setManualCostTaxRate(20);
    });
    return w;
});

}  // namespace
