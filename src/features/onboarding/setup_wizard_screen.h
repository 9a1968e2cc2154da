#pragma once
// The first-run setup at "/setup": eleven pages of answers, kept as a draft in the account
// while the user moves through them, written to the settings when the last page is done.
#include "features/onboarding/setup_wizard_state.h"
#include "settings/currency_lock.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

namespace qw {

class ThemeRebuilder;
class AppButton;

class SetupWizardScreen : public QWidget {
    Q_OBJECT
public:
    struct Deps {
        // Replaces the page stack (the router); default: the main window's router.
        std::function<void(const QString& location)> go;
        // The card-payment connection that may fix the currency; none: never locked.
        PaymentConnectionReader paymentConnection;
        std::function<QDateTime()> now;
    };
    explicit SetupWizardScreen(Deps deps = {}, QWidget* parent = nullptr);
    ~SetupWizardScreen() override;

    const SetupWizardState& state() const { return state_; }
    int page() const { return state_.page; }
    ThemeRebuilder* frame() const { return frame_; }
    bool pageMoving() const { return moving_; }
    QVariantAnimation* pager() const { return pager_; }

    void next();
    void back();
    // Straight to a page without the slide (a restored draft's page, the gallery).
    void jumpToPage(int index) { onPageChanged(index); }
    QCoro::Task<void> finish();
    void chooseTheme(bool dark);

    // The sheets of the pages.
    void pickLanguage(const QString& title, std::function<void(const QString&)> onPick, const QString& current,
                      bool offerSameAsApp);
    void pickCurrency();
    void pickDateTimeFormat();
    void pickPhoneCountry();

    QString dateTimeLabel() const;
    QString phoneCountryLabel() const;

private:
    QWidget* buildFrame();
    QWidget* buildPage(int index);
    QWidget* introPage();
    QWidget* themePicker();
    QWidget* languagePage();
    QWidget* currencyPage();
    QWidget* taxPage();
    QWidget* regionPage();
    QWidget* numberFormatPage();
    QWidget* companyPage();
    QWidget* tradePage();
    QWidget* shopPage();
    QWidget* modulePage(bool* value, const char* titleKey, const char* bodyKey, const char* icon);
    QWidget* setupPage(const QString& titleKey, const QString& bodyKey, QWidget* content, QWidget* extra,
                       int contentShare = 4);
    void goToPage(int index);
    void onPageChanged(int index);
    void saveDraft();
    void rebuild();
    void updateTaxExample();
    QCoro::Task<void> loadCurrencies();
    QCoro::Task<void> loadLockedCurrency();
    QCoro::Task<void> prefillTaxRate();
    QCoro::Task<void> showCurrencyLocked();
    QCoro::Task<void> runPickCurrency();
    QDateTime now() const;

    Deps deps_;
    SetupWizardState state_;
    ThemeRebuilder* frame_;
    QVariantAnimation* pager_;
    bool moving_ = false;
    QPointer<QWidget> taxExample_;
    int dotsPage_ = -1;  // the page the last drawn dots showed
};

}  // namespace qw
