#pragma once
// The quick new-record form of the record kinds with an owner (a vehicle, a property): the
// state's owner, "more fields" flag, form memory and save, and the form's owner row and the
// fields that fold in behind "more fields". Each kind adds its own fields, checks and columns.
#include "core/json.h"
#include "core/quick_form_memory.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_refs.h"
#include "features/forms/quick_record_sheet.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace qw {

class ClientPickerField;
class CollapsibleSection;
class QuickFormExtra;

// What every kind's draft holds besides its own fields.
struct QuickRecordDraft {
    std::optional<ClientRef> owner;
    bool moreFields = false;
};

// One save of a kind: the readable part of its files' names, their kind and the writes.
struct QuickRecordSave {
    QString name;
    QuickAttachmentKind kind;
    QuickRecordWrites writes;
};

class QuickRecordFormState : public QObject {
    Q_OBJECT
public:
    QuickFormMemory& memory() { return memory_; }
    const QuickFormMemory& memory() const { return memory_; }
    bool clientError() const { return clientError_; }
    bool saving() const { return controller_.saving(); }
    QuickAddSheetController& controller() { return controller_; }
    const QuickRecordDraft& recordDraft() const { return *shared_; }

    // The kind's fields filled and an owner chosen; the errors show until the next check.
    virtual bool validate() = 0;
    // The new record's columns.
    virtual Json values() const = 0;
    void toggleMoreFields();
    void setOwner(std::optional<ClientRef> owner);
    // Creates the record once (a second call gives the same map): its values with "id";
    // photos and files the full form left in the memory are stored with it. None when the
    // form is not valid; failures reach the caller, and a record stored before the failure
    // is updated by the next call instead of stored again.
    QCoro::Task<std::optional<QVariantMap>> create();

signals:
    void changed();

protected:
    explicit QuickRecordFormState(QObject* parent);
    // Marks the owner missing for the form while none is chosen; whether one is.
    bool checkOwner();
    // The owner's columns, null without an owner.
    void putOwner(Json& columns) const;
    // The owner the memory holds, when it holds one.
    void restoreOwner();
    virtual QuickRecordSave saveOf(const Json& values) const = 0;

    QuickRecordDraft* shared_ = nullptr;

private:
    QuickFormMemory memory_;
    QuickAddSheetController controller_;
    bool clientError_ = false;
};

template <class Draft> class QuickRecordFormStateOf : public QuickRecordFormState {
public:
    Draft& draft() { return draft_; }

protected:
    QuickRecordFormStateOf(std::optional<ClientRef> owner, QObject* parent) : QuickRecordFormState(parent) {
        shared_ = &draft_;
        draft_.owner = std::move(owner);
    }

    Draft draft_;
};

// The form over a state: a column whose first row is the owner and whose last is the folding
// section of the fields behind "more fields"; the kind fills in between.
class QuickRecordForm : public QWidget {
    Q_OBJECT
public:
    QuickFormExtra* moreToggle() const { return extra_; }
    CollapsibleSection* moreFields() const { return more_; }

protected:
    QuickRecordForm(QuickRecordFormState* state, const QString& objectName, int fieldGap, QWidget* parent);
    QVBoxLayout* column() const { return column_; }
    void addOwner(const QString& objectName, const QString& errorText, std::function<void()> pickOwner);
    // The "more fields" toggle; the kind places it.
    QuickFormExtra* makeMoreToggle(const QString& objectName);
    // The column of the fields behind the toggle; foldingFields() is their parent.
    QVBoxLayout* startFoldingFields();
    QWidget* foldingFields() const { return foldingFields_; }
    // Puts the folding fields last and follows the state from now on.
    void addFoldingFields();
    // The kind's error lines, on every change of the state.
    virtual void showFieldErrors() {}

private:
    void refresh();
    QPointer<QuickRecordFormState> base_;
    int fieldGap_;
    QVBoxLayout* column_;
    ClientPickerField* owner_ = nullptr;
    QuickFormExtra* extra_ = nullptr;
    QWidget* foldingFields_ = nullptr;
    CollapsibleSection* more_ = nullptr;
};

// The form's page of a state in a flow (the quick-add chain): `onSaved` receives the created
// record's map; `onAllFields` the state when the full form is asked for.
template <class Form, class State>
QuickAddPage quickRecordFormPage(QuickAddFlow* flow, QWidget* context, State* state, QuickSheetLook look,
                                 std::function<void(QVariantMap)> onSaved, std::function<void(State*)> onAllFields) {
    QPointer<State> s(state);
    return detail::quickRecordPage<State, Form, ClientRef>(flow, state, context, std::move(look), std::move(onSaved),
                                                           [s, onAllFields] {
                                                               if (s && onAllFields) onAllFields(s);
                                                           });
}

}  // namespace qw
