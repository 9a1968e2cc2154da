#pragma once
// The quick new-record sheet of the record kinds with an owner (a vehicle, a property): the
// owner row of its form, and the sheet's run — create here, pick the owner on a page over the
// form, or go to the full form and come back to the quick one with what it kept.
#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/forms/quick_add_sheet_controller.h"
#include "features/forms/quick_record_refs.h"
#include "ui/app_button.h"
#include "ui/app_router.h"
#include "ui/painted_control.h"
#include "ui/sheets/quick_add_flow.h"
#include "ui/toast.h"

#include <QCoroTask>
#include <QPointer>
#include <QScopedPointer>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace qw {

class AppText;

// The owner row (or another picked record's): tappable, bordered, red with its error line while
// the record is missing after a check.
class ClientPickerField : public PaintedControl {
public:
    ClientPickerField(const QString& objectName, const QString& errorText, std::function<void()> onTap, QWidget* parent,
                      const QString& icon = QStringLiteral("people"));
    // The owner's name (or the prompt) and whether it is missing after a check.
    void display(const QString& text, bool error);
    AppText* text() const { return text_; }

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    AppText* text_;
    AppText* error_;
    bool errorShown_ = false;
};

// What tells one kind's sheet apart.
struct QuickSheetLook {
    QString icon;
    QString title;
    // The buttons are <prefix>Create and <prefix>FullForm.
    QString objectPrefix;
    QString createErrorLog;
    QString tag;
    // The body of the page the owner is picked on, handing on the picked client; the kind's form
    // gives it (unset, the owner row does nothing).
    std::function<QWidget*(QuickAddFlow*, std::function<void(const ClientRef&)> onPick)> ownerPicker;
};

namespace detail {

// Marks a full-form request of the sheet apart from any result.
inline const QString kQuickFullForm = QStringLiteral("__full_form__");

// With `saving` given, the button is off while that sheet saves, and the primary one shows it is busy.
QWidget* quickSheetButton(const QString& label, const QString& icon, const QString& objectName, bool primary,
                          std::function<void()> onTap, QuickAddSheetController* saving = nullptr);

// The form's page in a flow: the form, its owner picked on a page over it, the create button
// (the saved map goes to `onSaved`, or closes the flow with it when there is none) and the
// all-fields button (runs `onAllFields`).
template <class State, class Form, class Owner>
QuickAddPage quickRecordPage(QuickAddFlow* flow, State* state, QWidget* context, QuickSheetLook look,
                             std::function<void(QVariantMap)> onSaved, std::function<void()> onAllFields) {
    QPointer<QuickAddFlow> f(flow);
    QPointer<State> s(state);
    QPointer<QWidget> ctx(context);
    QuickAddPage page;
    page.icon = look.icon;
    page.title = look.title;
    page.subtitle = translate(QStringLiteral("quick_add.required_only"));
    page.body = [f, s, ownerPicker = look.ownerPicker]() -> QWidget* {
        return new Form(s, [f, s, ownerPicker] {
            if (!f || !s || !ownerPicker) return;
            QuickAddPage pick;
            pick.icon = QStringLiteral("people");
            pick.title = translate(QStringLiteral("selection.select_client"));
            // The form's page, however many pages the picker put over it (a new client's sheet).
            const int formPage = f->depth();
            pick.body = [f, s, formPage, ownerPicker]() -> QWidget* {
                return ownerPicker(f, [f, s, formPage](const ClientRef& c) {
                    if (s) s->setOwner(Owner{c.id, c.name});
                    if (f) f->goBackTo(formPage);
                });
            };
            f->push(pick);
        });
    };
    page.primary = [f, s, ctx, look, onSaved]() -> QWidget* {
        return quickSheetButton(
            translate(QStringLiteral("quick_add.create")), QStringLiteral("check"),
            look.objectPrefix + QStringLiteral("Create"), true,
            [f, s, ctx, look, onSaved] {
                if (!s || s->saving()) return;
                detach(
                    [](QPointer<QuickAddFlow> f, QPointer<State> s, QPointer<QWidget> ctx, QString errorLog,
                       std::function<void(QVariantMap)> onSaved) -> QCoro::Task<void> {
                        try {
                            QCoro::Task<std::optional<QVariantMap>> made = s->create();
                            const std::optional<QVariantMap> result = co_await std::move(made);
                            if (!result || !f) co_return;
                            if (onSaved)
                                onSaved(*result);
                            else
                                f->close(QVariant(*result));
                        } catch (...) {
                            debugLog(errorLog + errorText(std::current_exception()));
                            if (ctx) showErrorToast(ctx, translate(QStringLiteral("common.error")));
                        }
                    }(f, s, ctx, look.createErrorLog, onSaved),
                    nullptr, look.tag);
            },
            s ? &s->controller() : nullptr);
    };
    page.secondary = [s, look, onAllFields]() -> QWidget* {
        return quickSheetButton(
            translate(QStringLiteral("quick_add.all_fields")), QStringLiteral("open_in_new"),
            look.objectPrefix + QStringLiteral("FullForm"), false,
            [s, onAllFields] {
                if (!s || s->saving() || !onAllFields) return;
                onAllFields();
            },
            s ? &s->controller() : nullptr);
    };
    return page;
}

// One showing of the sheet: the flow's value is the created map, the full-form marker, or
// nothing when dismissed.
template <class State, class Form, class Owner>
QCoro::Task<std::optional<QVariant>> showQuickRecordSheetOnce(QWidget* context, State* state, QuickSheetLook look) {
    auto* flow = new QuickAddFlow;
    QPointer<QuickAddFlow> f(flow);
    QuickAddPage page = quickRecordPage<State, Form, Owner>(flow, state, context, look, {}, [f] {
        if (f) f->close(QVariant(kQuickFullForm));
    });
    QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(context, page, true, flow);
    const std::optional<QVariant> value = co_await std::move(shown);
    if (f) f->deleteLater();
    co_return value;
}

}  // namespace detail

// Shows the sheet for `state` (owned here) until it ends: the created record's map, the full
// form's record, or none when it is left. Leaving the full form comes back to the quick sheet
// with what the full form kept. `openFull(router, state)` opens the full form.
template <class Form, class Owner, class State, class OpenFull>
QCoro::Task<std::optional<QVariantMap>> runQuickRecordSheet(QWidget* context, State* state, AppRouter* router,
                                                            QuickSheetLook look, OpenFull openFull) {
    QPointer<QWidget> ctx(context);
    QPointer<AppRouter> nav(router);
    const QScopedPointer<State> holder(state);
    while (ctx) {
        QCoro::Task<std::optional<QVariant>> shown =
            detail::showQuickRecordSheetOnce<State, Form, Owner>(ctx, state, look);
        const std::optional<QVariant> value = co_await std::move(shown);
        if (!value) co_return std::nullopt;
        if (value->canConvert<QVariantMap>() && value->typeId() == QMetaType::QVariantMap) co_return value->toMap();
        if (value->toString() != detail::kQuickFullForm || !nav) co_return std::nullopt;
        // The full form in between; what it keeps comes back into the quick form.
        state->captureMemory();
        QCoro::Task<std::optional<QVariantMap>> full = openFull(*nav, *state);
        const std::optional<QVariantMap> added = co_await std::move(full);
        if (added) co_return added;
        state->restoreFromMemory();
    }
    co_return std::nullopt;
}

}  // namespace qw
