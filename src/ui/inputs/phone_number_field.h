#pragma once
// The input of an international phone number: a country button with its dial code and the
// national number in one box, and the searchable country menu it opens.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "settings/phone_countries.h"
#include "ui/form_text_field.h"
#include "ui/overlay_host.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace qw {

class TappableSurface;

// The country list under a phone field: a search box above the countries, over an invisible
// catcher that closes it on a click anywhere else.
class CountryCodeMenu : public OverlayEntry {
    Q_OBJECT
public:
    struct Options {
        QWidget* anchor = nullptr;  // the phone box the panel hangs under
        int width = 0;
        int height = 0;
        QList<const PhoneCountry*> countries;
        QString languageCode;
        std::function<void(const PhoneCountry&)> onSelect;
        std::function<void()> onDismiss;
        std::function<void(const QString&)> onSearchChanged;
    };
    explicit CountryCodeMenu(Options options, QWidget* parent);

    void setCountries(QList<const PhoneCountry*> countries);
    const QList<const PhoneCountry*>& countries() const { return options_.countries; }
    QLineEdit* search() const { return search_; }
    QListWidget* list() const { return list_; }
    QWidget* panel() const { return panel_; }
    void placeInOverlay(const QRect& windowRect) override;
    bool closeAsPopup() override;
    void reposition();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildShownRows();

    Options options_;
    QWidget* panel_;
    QLineEdit* search_;
    QListWidget* list_;
    QList<QPointer<QWidget>> watched_;
};

struct PhoneNumberFieldOptions {
    QString label;  // empty: no label
    std::function<void()> onSubmitted;
    // The composed number, or an empty text while an optional field has no digit.
    std::function<void(const QString&)> onChanged;
    std::function<void(const QString&)> onCountryChanged;  // ISO code of a country chosen in the menu
    FieldValidator validator;                              // run after the built-in checks
    std::optional<QString> initialCountryCode;
    std::optional<QString> initialPhone;
    bool showErrorText = true;
    bool isRequired = true;
    QWidget* leading = nullptr;  // shown before the box, 8 px apart
    QString languageCode;        // for country names; empty: the app's language
};

class PhoneNumberField : public QWidget {
    Q_OBJECT
public:
    explicit PhoneNumberField(PhoneNumberFieldOptions options, QWidget* parent = nullptr);
    ~PhoneNumberField() override;

    QString fullNumber() const;
    bool isBlankOptional() const;
    // The checks of a form run on a value: blank optional, required, too few digits, caller.
    std::optional<QString> validate(const std::optional<QString>& value) const;
    // Runs validate on the composed number and shows the outcome; true when it passed.
    bool validateField();
    std::optional<QString> error() const { return error_; }

    void toggleCountryMenu();
    void openCountryMenu();
    void closeCountryMenu();
    void selectCountry(const PhoneCountry& country);
    void filterCountries(const QString& search);

    const PhoneCountry& selectedCountry() const { return *selected_; }
    QString nationalNumber() const { return national_; }
    bool isRawInternational() const { return raw_; }
    QLineEdit* input() const { return input_; }
    TappableSurface* countryButton() const { return countryButton_; }
    QWidget* box() const { return box_; }
    CountryCodeMenu* countryMenu() const { return menu_; }
    const QList<const PhoneCountry*>& menuCountries() const { return menuCountries_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyInitialPhone(const QString& phone, const QString& preferredIso);
    void textChanged(const QString& text);
    QString reported() const;
    void refreshCountryButton();
    void paintBox(QPainter& p, const QRectF& rect);
    void setShownError(std::optional<QString> error);
    QString languageCode() const;

    PhoneNumberFieldOptions options_;
    const PhoneCountry* selected_ = nullptr;
    QString national_;
    bool raw_ = false;
    bool settingText_ = false;
    std::optional<QString> error_;
    QWidget* box_;
    TappableSurface* countryButton_;
    QWidget* countryContent_;
    QLineEdit* input_;
    QWidget* errorLine_;
    QLabel* errorText_;
    QPointer<CountryCodeMenu> menu_;
    QList<const PhoneCountry*> menuCountries_;
};

}  // namespace qw
