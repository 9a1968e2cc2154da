// The collect and outcome sheets in a window, worked as a user would: the pages, the
// choices they close with, the rows of a result page, the paid-another-way road and the
// in-place terminal check.
#include "core/translations.h"
#include "features/payments/payment_sheet_lock.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/payments/payment_sheets.h"
#include "settings/settings_service.h"
#include "ui/bottom_sheet.h"
#include "ui/display/app_text.h"
#include "ui/form_text_field.h"
#include "ui/outcome_sheet_model.h"
#include "ui/sheets/sheet_frame.h"
#include "ui/ui_test_support.h"

#include <QLineEdit>

namespace qw::test {
namespace {

class PaymentSheets : public UiFixture {
public:
    void TearDown() override {
        while (BottomSheet* sheet = topSheet(window.get())) {
            sheet->closeWithoutValue();
            clock->advance(500);
        }
        UiFixture::TearDown();
    }
    QuickAddSheetFrame* frame() {
        BottomSheet* sheet = topSheet(window.get());
        return sheet ? qobject_cast<QuickAddSheetFrame*>(sheet->content()) : nullptr;
    }
    // The visible widgets of a type and name on the sheet's current page.
    template <class W> QList<W*> shown(const char* name = nullptr) {
        QList<W*> out;
        if (QuickAddSheetFrame* f = frame())
            for (W* w : f->findChildren<W*>(name ? QString::fromLatin1(name) : QString()))
                if (w->isVisibleTo(f)) out << w;
        return out;
    }
    template <class W> W* one(const char* name) {
        const QList<W*> all = shown<W>(name);
        EXPECT_EQ(all.size(), 1) << name;
        return all.isEmpty() ? nullptr : all.first();
    }
    void tap(QWidget* w) {
        ASSERT_TRUE(w);
        if (auto* b = qobject_cast<OutcomeActionButton*>(w)) {
            b->tap();
        } else {
            keyPress(w, Qt::Key_Return);
        }
        clock->advance(400);
    }
    PaymentChoiceTile* tile(const QString& label) {
        for (PaymentChoiceTile* t : shown<PaymentChoiceTile>())
            if (t->option().label == label) return t;
        ADD_FAILURE() << "no tile " << label.toStdString();
        return nullptr;
    }
    OutcomeActionButton* button(const QString& label) {
        for (OutcomeActionButton* b : shown<OutcomeActionButton>())
            if (b->label() == label) return b;
        return nullptr;
    }
    QStringList buttonLabels() {
        QStringList out;
        for (OutcomeActionButton* b : shown<OutcomeActionButton>()) out << b->label();
        return out;
    }
    void type(const QString& text) {
        QList<AmountInputField*> fields = shown<AmountInputField>();
        ASSERT_FALSE(fields.isEmpty());
        fields.first()->input()->setText(text);
        clock->advance(50);
    }
    QString title() { return frame() ? frame()->page().title : QString(); }

    std::shared_ptr<Outcome<std::optional<CollectChoice>>> collect(CollectSheetRequest r) {
        auto out = track(showCollectPaymentSheet(window.get(), r));
        clock->advance(700);
        return out;
    }
    std::shared_ptr<Outcome<std::optional<PaymentOutcomeResult>>> outcome(OutcomeSheetRequest r) {
        auto out = track(showPaymentOutcomeSheet(window.get(), r));
        clock->advance(700);
        return out;
    }
    QString money(double v) { return SettingsService::instance().invoiceSettings().formatMoney(v); }
};

TEST_F(PaymentSheets, CollectChoicesByPage) {
    struct Case {
        const char* name;
        const char* typed;  // nullptr: as pre-filled
        std::function<void(PaymentSheets&)> steps;
        std::optional<CollectChoice> want;
    };
    const QString later = translate("payments.rest_later");
    const Case cases[] = {
        {"continue with all of it", nullptr, [](PaymentSheets& t) { t.tap(t.one<QWidget>("collectContinue")); },
         CollectChoice{40, {}, {}}},
        {"part by card, the rest in cash", "25",
         [](PaymentSheets& t) {
             t.tap(t.one<QWidget>("collectContinue"));
             EXPECT_EQ(t.title(), translateArgs("payments.rest_title", {t.money(15)}));
             t.tap(t.tile(translate("jobs.payment_cash")));
         },
         CollectChoice{25, 15, PaymentMethod::cash}},
        {"the rest later", "25",
         [later](PaymentSheets& t) {
             t.tap(t.one<QWidget>("collectContinue"));
             PaymentChoiceTile* l = t.tile(later);
             ASSERT_TRUE(l);
             EXPECT_TRUE(l->iconMuted());
             EXPECT_EQ(l->iconName(), "schedule");
             t.tap(l);
         },
         CollectChoice{25, 15, std::nullopt}},
        {"by hand", "25",
         [](PaymentSheets& t) {
             t.tap(t.one<QWidget>("collectManualTile"));
             t.tap(t.tile(translate("jobs.payment_transfer")));
         },
         CollectChoice{0, 25, PaymentMethod::transfer}},
        {"dismissed on the method page", "25",
         [](PaymentSheets& t) {
             t.tap(t.one<QWidget>("collectManualTile"));
             topSheet(t.window.get())->closeWithoutValue();
             t.clock->advance(500);
         },
         std::nullopt},
        {"too much stays on the page with its error", "41",
         [](PaymentSheets& t) {
             t.tap(t.one<QWidget>("collectContinue"));
             AppText* error = t.one<AppText>("paymentAmountError");
             ASSERT_TRUE(error);
             EXPECT_EQ(error->text(), translate("payments.amount_exceeds"));
             EXPECT_EQ(t.title(), translate("payments.collect_title"));
             t.type(QStringLiteral("40.004"));
             t.tap(t.one<QWidget>("collectContinue"));
         },
         CollectChoice{40, {}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = collect(CollectSheetRequest{std::nullopt, std::nullopt, 40});
        ASSERT_TRUE(frame());
        AmountInputField* field = one<AmountInputField>("collectAmountField");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->textForTest(), SettingsService::instance().invoiceSettings().formatNumber(40));
        if (c.typed) type(QString::fromLatin1(c.typed));
        c.steps(*this);
        clock->advance(500);
        ASSERT_TRUE(out->done);
        EXPECT_EQ(out->value, c.want);
        EXPECT_FALSE(PaymentSheetLock::isOpen());
    }
}

TEST_F(PaymentSheets, ABlockedCardRouteOffersOnlyTheManualPart) {
    auto out = collect(CollectSheetRequest{PaymentBlockReason::notConnected, QStringLiteral("Not connected"), 40});
    EXPECT_TRUE(shown<QWidget>("collectContinue").isEmpty());
    AppText* message = one<AppText>("collectBlockMessage");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), "Not connected");
    EXPECT_EQ(shown<QWidget>("collectManualTile").size(), 1);
}

TEST_F(PaymentSheets, AFailedAttemptPaidAnotherWayWithTheRestLeftOpen) {
    OutcomeSheetRequest r;
    r.attempt = 40;
    r.total = 100;
    r.isTerminal = true;
    auto out = outcome(r);
    EXPECT_EQ(title(), translate("payments.outcome_failed_title"));
    EXPECT_EQ(buttonLabels(), (QStringList{translate("payments.retry"), translate("payments.actually_succeeded")}));
    tap(one<QWidget>("outcomeDispute"));
    EXPECT_EQ(buttonLabels(),
              (QStringList{translate("payments.retry"), translate("payments.actually_succeeded"),
                           translate("payments.paid_another_way"), translate("payments.sumup_succeeded")}))
        << "the terminal offers no payment link";
    tap(button(translate("payments.paid_another_way")));
    EXPECT_EQ(title(), translate("payments.paid_another_way"));
    AmountInputField* field = one<AmountInputField>(nullptr);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->textForTest(), SettingsService::instance().invoiceSettings().formatNumber(40));
    type(QStringLiteral("30"));
    EXPECT_EQ(shown<QWidget>("outcomeTookItAll").size(), 1);
    // Without a method the continue button does nothing.
    tap(button(translate("common.continue")));
    EXPECT_EQ(title(), translate("payments.paid_another_way"));
    tap(shown<PaymentMethodOption>().at(0));
    tap(button(translate("common.continue")));
    EXPECT_EQ(title(), translateArgs("payments.rest_title", {money(70)}));
    tap(button(translate("payments.rest_later")));
    clock->advance(500);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value);
    PaymentOutcomeResult want;
    want.action = PaymentOutcomeAction::recordedManually;
    want.amount = 30;
    want.method = PaymentMethod::cash;
    EXPECT_EQ(*out->value, want);
}

TEST_F(PaymentSheets, WentThroughAfterAllThenClosedReportsTheConfirmation) {
    struct Case {
        const char* name;
        bool createInvoice;
        PaymentOutcomeAction want;
    };
    const Case cases[] = {
        {"closed", false, PaymentOutcomeAction::confirmedBySumUp},
        {"invoice created", true, PaymentOutcomeAction::createInvoice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutcomeSheetRequest r;
        r.isPending = true;
        r.attempt = 40;
        r.total = 100;
        auto out = outcome(r);
        EXPECT_EQ(title(), translate("payments.pending_check"));
        EXPECT_TRUE(shown<AppText>("outcomeErrorDetail").isEmpty());
        ASSERT_TRUE(button(translate("payments.sumup_succeeded")));
        tap(one<QWidget>("outcomeDispute"));
        // The choice in the opened area (the toggle itself reads the same while pending).
        OutcomeActionButton* wentThrough = nullptr;
        for (OutcomeActionButton* b : shown<OutcomeActionButton>("outcomeDisputeChoice"))
            if (b->label() == translate("payments.sumup_succeeded")) wentThrough = b;
        tap(wentThrough);
        EXPECT_EQ(title(), translate("payments.outcome_success_title"));
        AppText* note = one<AppText>("outcomePartialNote");
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text(), translateArgs("payments.invoice_partial_note", {money(60)}));
        if (c.createInvoice)
            tap(one<QWidget>("outcomeCreateInvoice"));
        else
            topSheet(window.get())->closeWithoutValue();
        clock->advance(500);
        ASSERT_TRUE(out->done);
        ASSERT_TRUE(out->value);
        EXPECT_EQ(out->value->action, c.want);
    }
}

TEST_F(PaymentSheets, AnUnreachableTerminalIsCheckedInPlace) {
    std::vector<bool> answers{false, true};
    int probes = 0;
    OutcomeSheetRequest r;
    r.isTerminal = true;
    r.terminalUnreachable = true;
    r.errorText = QStringLiteral("ignored while unreachable");
    r.probeAction = [&]() -> QCoro::Task<bool> { co_return answers.at(size_t(probes++)); };
    auto out = outcome(r);
    EXPECT_EQ(title(), translate("terminal.connect_failed_title"));
    EXPECT_EQ(buttonLabels(), QStringList{translate("payments.retry")});
    EXPECT_TRUE(shown<AppText>("outcomeErrorDetail").isEmpty());
    tap(button(translate("payments.retry")));
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(out->done) << "a failed check keeps the page";
    ASSERT_TRUE(button(translate("payments.retry")));
    EXPECT_FALSE(button(translate("payments.retry"))->busy());
    tap(button(translate("payments.retry")));
    clock->advance(500);
    EXPECT_EQ(probes, 2);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->action, PaymentOutcomeAction::retry);
}

TEST_F(PaymentSheets, TheLinkPageTakesACodeFromALink) {
    OutcomeSheetRequest r;
    r.isLinkCheck = true;
    auto out = outcome(r);
    EXPECT_EQ(buttonLabels(),
              (QStringList{translate("payments.link_mark_received"), translate("payments.link_fix_code")}));
    tap(button(translate("payments.link_fix_code")));
    EXPECT_EQ(title(), translate("payments.link_title"));
    QList<QLineEdit*> edits = shown<QLineEdit>();
    ASSERT_FALSE(edits.isEmpty());
    edits.first()->setText(QStringLiteral("https://example.com/p/AB12CD34"));
    tap(button(translate("common.ok")));
    EXPECT_FALSE(out->done) << "another site's link is refused";
    QList<FormTextField*> fields = shown<FormTextField>();
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields.first()->errorMessage(), translate("payments.link_invalid"));
    edits.first()->setText(QStringLiteral("https://pay.sumup.com/b2c/AB12CD34"));
    tap(button(translate("common.ok")));
    clock->advance(500);
    ASSERT_TRUE(out->done);
    ASSERT_TRUE(out->value);
    EXPECT_EQ(out->value->action, PaymentOutcomeAction::paymentLinkSent);
    EXPECT_EQ(out->value->linkCode, "AB12CD34");
}

}  // namespace
}  // namespace qw::test
