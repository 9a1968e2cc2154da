#pragma once
// The three suggestion sheets (a vehicle the base lacks, a new key variant
// of a vehicle, a fill or correction of one field of a record) and the
// thank-you view they turn into. Each sends one row and keeps its input when
// sending fails.
#include "features/vehicle_keys/key_correction_form.h"
#include "features/vehicle_keys/key_pieces.h"
#include "features/vehicle_keys/vehicle_key_suggestion.h"
#include "ui/app_button.h"
#include "ui/form_text_field.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qw {

class FitScrollArea;
class StepSwitcher;

// Sends a new vehicle or new variant suggestion; on failure shows the error dialog while the
// form is still open. True when the row was stored.
QCoro::Task<bool> submitNewEntrySuggestion(QWidget* form, QString action, std::optional<QString> note, QString marker,
                                           QString summary);
// The error dialog of a failed suggestion ("errors.no_connection" for a lost connection).
QCoro::Task<void> showSuggestionError(QWidget* context, std::exception_ptr error);

// A choice chip: white on the accent when selected; the sheet moves its choice in place.
class SuggestChoiceChip : public KeyChoicePill {
    Q_OBJECT
public:
    SuggestChoiceChip(QString token, QString label, bool selected, bool large, std::function<void()> onTap,
                      QWidget* parent = nullptr);
    const QString& token() const { return token_; }
    void tap();

private:
    QString token_;
    std::function<void()> onTap_;
};

// The part every suggestion sheet shares: handle, header, body or thanks, the action row.
// The body cross-fades into the thanks, and is released once it has faded out.
class SuggestSheetBase : public QWidget {
    Q_OBJECT
public:
    bool sending() const { return sending_; }
    bool submitted() const { return submitted_; }
    AppButton* sendButton() const { return send_; }
    AppButton* cancelButton() const { return cancel_; }
    QWidget* thanksView() const { return thanks_; }
    virtual bool canSend() const = 0;
    // Runs the send button's action (nothing while it is disabled).
    virtual QCoro::Task<void> send() = 0;
    // As high as the content, so the sheet follows the switch to the thanks.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // bodyGap: the space above the body.
    SuggestSheetBase(const QString& icon, const QString& title, int bodyGap, QWidget* parent);
    QVBoxLayout* form() const { return formLayout_; }
    // A piece between the header and the body, gap below the header.
    void addUnderHeader(QWidget* piece, int gap);
    void addActionRow();
    void refreshActions();
    void setSending(bool on);
    void showThanks();
    void close();
    // The new vehicle and new variant sends: the row, then the thanks or the input back.
    QCoro::Task<void> sendNewEntry(QString action, QString marker, QString summary, QString note);

    bool sending_ = false;
    bool submitted_ = false;

private:
    QVBoxLayout* topLayout_;
    QVBoxLayout* formLayout_;
    FitScrollArea* scroll_;
    StepSwitcher* body_;
    QPointer<AppButton> send_;
    QPointer<AppButton> cancel_;
    QWidget* thanks_ = nullptr;
};

class SuggestVehicleSheet : public SuggestSheetBase {
    Q_OBJECT
public:
    SuggestVehicleSheet(QString make, QString model, QString year, QWidget* parent = nullptr);
    FormTextField* makeField() const { return make_; }
    FormTextField* modelField() const { return model_; }
    FormTextField* yearField() const { return year_; }
    FormTextField* noteField() const { return note_; }
    bool canSend() const override;
    QCoro::Task<void> send() override;

private:
    QPointer<FormTextField> make_, model_, year_, note_;
};

class SuggestVariantSheet : public SuggestSheetBase {
    Q_OBJECT
public:
    SuggestVariantSheet(QString make, QString model, QString year, QWidget* parent = nullptr);
    FormTextField* nameField() const { return name_; }
    FormTextField* chipField() const { return chip_; }
    FormTextField* frequencyField() const { return freq_; }
    FormTextField* batteryField() const { return battery_; }
    FormTextField* noteField() const { return note_; }
    QList<SuggestChoiceChip*> keyTypeChips() const { return typeRow_ ? typeChips_ : QList<SuggestChoiceChip*>(); }
    QList<SuggestChoiceChip*> regionChips() const { return regionRow_ ? regionChips_ : QList<SuggestChoiceChip*>(); }
    const std::optional<QString>& keyType() const { return keyType_; }
    const QStringList& regions() const { return regions_; }
    VariantSummaryInput input() const;
    bool canSend() const override;
    QCoro::Task<void> send() override;

private:
    void buildChips();
    void refreshChips();
    QString make_, model_, year_;
    QPointer<FormTextField> name_, chip_, freq_, battery_, note_;
    std::optional<QString> keyType_;
    QStringList regions_;
    QPointer<QWidget> typeRow_;
    QPointer<QWidget> regionRow_;
    QList<SuggestChoiceChip*> typeChips_;
    QList<SuggestChoiceChip*> regionChips_;
};

class SuggestCorrectionSheet : public SuggestSheetBase {
    Q_OBJECT
public:
    SuggestCorrectionSheet(VehicleKeyRecord record, KeyFieldSpec spec, std::optional<QString> current,
                           std::optional<QString> keyId, QWidget* parent = nullptr);
    const KeyCorrectionForm& model() const { return form_; }
    QList<SuggestChoiceChip*> chips() const { return chipRow_ ? chips_ : QList<SuggestChoiceChip*>(); }
    FormTextField* valueField() const { return value_; }
    FormTextField* manualField() const { return manual_; }
    QWidget* currentBox() const { return currentBox_; }
    bool canSend() const override { return !sending_ && !submitted_ && form_.canSend(); }
    QCoro::Task<void> send() override;

private:
    void buildChips();
    void refreshChips();
    bool chipChosen(const QString& token) const;
    KeyCorrectionForm form_;
    QPointer<FormTextField> value_;
    QPointer<FormTextField> manual_;
    QPointer<QWidget> chipRow_;
    QPointer<QWidget> currentBox_;
    QList<SuggestChoiceChip*> chips_;
};

// Each opens its sheet as a modal bottom sheet and completes when it closes.
QCoro::Task<void> showSuggestVehicleSheet(QWidget* context, QString make, QString model, QString year);
QCoro::Task<void> showSuggestVariantSheet(QWidget* context, QString make, QString model, QString year);
QCoro::Task<void> showSuggestCorrectionSheet(QWidget* context, VehicleKeyRecord record, KeyFieldSpec spec,
                                             std::optional<QString> current, std::optional<QString> keyId);

}  // namespace qw
