/*
 * Builds the pages of two payment bottom sheets, one to collect an amount and one for the outcome
 * of an attempt, and runs each as a coroutine that returns the user's choice. The make functions
 * create a model and give it a flow holding the first page. Taps then either push a further page
 * onto that flow or close it with a result packed in a QVariant. The show functions wait for their
 * turn at the lock, display the flow and unpack that value. The model is the state shared by the
 * pages: its changed signal refreshes the widgets, and it must outlive the wait for the sheet.
 */
#include "features/payments/payment_sheets.h"

#include "core/async.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/payments/payment_sheet_lock.h"
#include "features/payments/payment_sheet_parts.h"
#include "features/records/payment_text.h"
#include "ui/display/app_text.h"
#include "ui/display/brand_gradient.h"
#include "ui/display/display_kit.h"
#include "ui/form_text_field.h"
#include "ui/motion.h"
#include "ui/outcome_sheet_model.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/payment_sheet_metrics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace qw {

namespace M = PaymentSheetMetrics;

namespace {

QString tx(const char* key) { return translate(QString::fromLatin1(key)); }
QString money(const std::shared_ptr<const InvoiceSettings>& s, double amount) { return s->formatMoney(amount); }

// Stacks the children top to bottom. Null entries are skipped, and the layout makes the others
// children of the returned widget, so they are deleted with it.
QWidget* column(QList<QWidget*> children) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::md);
    for (QWidget* c : children)
        if (c) col->addWidget(c);
    return w;
}

AppText* text(const QString& t, const TextStyle& style, int lines, const char* name = nullptr,
              Qt::Alignment align = Qt::AlignLeft) {
    auto* a = new AppText(t, style, lines);
    a->setAlignment(align);
    if (name) a->setObjectName(QString::fromLatin1(name));
    return a;
}

// A text in a colour of the palette, taken again when the theme changes.
AppText* text(const QString& t, const TextStyle& style, const ColorRole& role, int lines, const char* name = nullptr,
              Qt::Alignment align = Qt::AlignLeft) {
    AppText* a = text(t, style.withColor(role()), lines, name, align);
    // The role is captured by reference, so it must outlive the text. Pass one that stays in
    // place, as the Palette roles used here do, not a temporary.
    followTheme(a, [a, style, &role] { a->setStyle(style.withColor(role())); });
    return a;
}

// A line that shows a model's error key, translated, in the error colour while one is set.
template <class Model>
AppText* errorLine(Model* model, std::function<std::optional<QString>()> error, Qt::Alignment align) {
    // Starts empty. The refresh below hides the line while there is no key, so it takes no room in
    // the column until an error is set.
    auto* line =
        text(QString(), AppTextStyles::bodySmall(), Palette::danger, M::errorLines, "paymentAmountError", align);
    auto refresh = [line, error] {
        const std::optional<QString> key = error();
        line->setText(key ? translate(*key) : QString());
        line->setVisible(key.has_value());
    };
    // Run once by hand before connecting, because the model may already hold an error when the
    // page is built. With the line as the connection's context, the refresh stops once the line is
    // deleted.
    refresh();
    QObject::connect(model, &Model::changed, line, refresh);
    return line;
}

// Rebuilds its content from `build` whenever the model notifies.
template <class Model> QWidget* rebuilding(Model* model, std::function<void(QVBoxLayout*)> build) {
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Spacing::sm);
    // The layout item is deleted at once, but its widget only through deleteLater: the change may
    // come from that widget's own tap handler, which is then still running. Deleting it directly
    // would pull the handler away from under itself.
    auto fill = [col, build] {
        while (QLayoutItem* item = col->takeAt(0)) {
            if (QWidget* w = item->widget()) w->deleteLater();
            delete item;
        }
        build(col);
    };
    fill();
    QObject::connect(model, &Model::changed, box, fill);
    return box;
}

// The went-through area: grows and shrinks in 220 ms as the expander opens and closes; its
// content is hidden while it is shut.
class ExpandArea : public QWidget {
public:
    // The starting state is applied through settle() without animation, so an area built already
    // open appears at full height straight away.
    ExpandArea(QWidget* content, bool open) : content_(content), anim_(new QVariantAnimation(this)), open_(open) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(content);
        anim_->setDuration(M::expanderMs);
        anim_->setEasingCurve(Motion::easeOutCubic());
        // The animation drives only the maximum height. The layout around the area follows it, and
        // the content is cut off rather than squeezed by a scale.
        connect(anim_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setMaximumHeight(v.toInt()); });
        connect(anim_, &QVariantAnimation::finished, this, [this] { settle(); });
        settle();
    }
    void setOpen(bool open) {
        // Callers pass the state on every model change, also when something else changed. Without
        // this return each of those would restart the animation.
        if (open == open_) return;
        open_ = open;
        // Stopping early does not emit finished, so settle() does not run for the interrupted
        // direction.
        anim_->stop();
        // Shown before the animation so that it can be seen while the area grows. On closing it
        // stays visible until settle() hides it at the end.
        content_->show();
        const int full = content_->sizeHint().height();
        if (Motion::reduced()) {
            settle();
            return;
        }
        // Closing starts from the height reached so far, capped at the content's own. With a
        // content of 120 that is only 50 high when closed again, it runs from 50 to 0; opening
        // runs from 0 to 120.
        anim_->setStartValue(open ? 0 : std::min(height(), full));
        anim_->setEndValue(open ? full : 0);
        anim_->start();
    }
    bool isOpen() const { return open_; }

private:
    // Open removes the height cap altogether, so the content can still grow later, for instance
    // when a text wraps. Shut sets it to 0 as well as hiding the content.
    void settle() {
        content_->setVisible(open_);
        setMaximumHeight(open_ ? QWIDGETSIZE_MAX : 0);
    }
    QWidget* content_;
    QVariantAnimation* anim_;
    bool open_;
};

PaymentOutcomeResult resultOf(PaymentOutcomeAction action) {
    PaymentOutcomeResult r;
    r.action = action;
    return r;
}

// Does nothing when the model is gone or has no flow yet. The result type put into the QVariant
// must be the one the matching show function tests for with canConvert, or the choice is taken as
// no answer.
void closeWith(OutcomeSheetModel* model, const PaymentOutcomeResult& r) {
    if (model && model->flow()) model->flow()->close(QVariant::fromValue(r));
}

// The flow's sheet once it is its turn: none when the lock dropped the request, else what
// the sheet closed with.
QCoro::Task<std::optional<std::optional<QVariant>>> showThroughLock(QPointer<QWidget> ctx, QuickAddFlow* flow) {
    // Two levels of optional keep the cases apart: outer empty means the request never got its
    // turn, inner empty means its turn came but no value was left, and both set means the sheet
    // closed with a value.
    QCoro::Task<std::optional<std::optional<QVariant>>> running = PaymentSheetLock::run<std::optional<QVariant>>(
        [ctx, flow]() -> QCoro::Task<std::optional<QVariant>> {
            // The context widget can be destroyed while the request waits for its turn. The
            // guarded pointer shows that here, and the turn then ends with an empty inner value
            // instead of opening a sheet on a dead parent.
            if (!ctx) co_return std::nullopt;
            QCoro::Task<std::optional<QVariant>> shown = showAnimatedBottomSheet(ctx, flow->current(), true, flow);
            co_return co_await std::move(shown);
        },
        [ctx] { return !ctx.isNull(); });
    co_return co_await std::move(running);
}

void closeWith(CollectSheetModel* model, const CollectChoice& c) {
    if (model && model->flow()) model->flow()->close(QVariant::fromValue(c));
}

}  // namespace

// ---------------------------------------------------------------- collect sheet

QuickAddPage collectAmountPage(CollectSheetModel* model) {
    // The closures below keep this guarded pointer instead of the raw one, because they run later,
    // when the page is built or tapped. Once the model is deleted they do nothing.
    QPointer<CollectSheetModel> m(model);
    QuickAddPage page;
    page.icon = QStringLiteral("point_of_sale");
    page.title = tx("payments.collect_title");
    page.subtitle =
        translateArgs(QStringLiteral("payments.remaining_is"), {money(model->settings(), model->remaining())});
    page.hideClose = true;
    page.body = [m]() -> QWidget* {
        if (!m) return nullptr;
        QList<QWidget*> parts;
        parts << text(tx("payments.amount_to_collect"), AppTextStyles::labelLarge(), 1);
        parts << makeCollectAmountField(m);
        parts << errorLine(
            m.data(), [m]() -> std::optional<QString> { return m ? m->amountError() : std::nullopt; }, Qt::AlignLeft);
        // The reason is shown only when the card is blocked and the message has text, so an empty
        // message leaves no blank line.
        if (m->cardBlocked() && m->blockMessage() && !m->blockMessage()->isEmpty()) {
            auto* info = text(*m->blockMessage(), AppTextStyles::bodySmall(), Palette::textMuted, M::blockLines,
                              "collectBlockMessage");
            parts << info;
        }
        PaymentChoiceOption manual;
        manual.label = tx("payments.manual_title");
        manual.hint = tx("payments.manual_hint");
        manual.icon = QStringLiteral("payments");
        auto* tile = new PaymentChoiceTile(manual, [m] {
            // The amount must pass validation before the push, since the method page puts it into
            // its title as it is made. A failed check stays here, where the error line can show
            // the model's error.
            if (!m || !m->validateAmount() || !m->flow()) return;
            m->flow()->push(collectMethodPage(m));
        });
        tile->setObjectName(QStringLiteral("collectManualTile"));
        parts << tile;
        return column(parts);
    };
    // With the card blocked the page gets no continue button at all, so the manual tile is the
    // only way on. This is decided once, when the page is made.
    if (!model->cardBlocked())
        page.primary = [m]() -> QWidget* {
            auto* b = new GradientPillButton(tx("common.continue"), QStringLiteral("arrow_forward"), [m] {
                if (!m || !m->validateAmount()) return;
                // An open rest has to be settled before closing. With a rest of 40 the rest page
                // opens; with 0 the sheet closes with the card amount alone and no manual part.
                if (m->rest() > 0) {
                    if (m->flow()) m->flow()->push(collectRestPage(m));
                    return;
                }
                CollectChoice c;
                c.cardAmount = m->amount();
                closeWith(m, c);
            });
            b->setObjectName(QStringLiteral("collectContinue"));
            return b;
        };
    return page;
}

QuickAddPage collectMethodPage(CollectSheetModel* model) {
    QPointer<CollectSheetModel> m(model);
    QuickAddPage page;
    page.icon = QStringLiteral("payments");
    // The title is fixed when the page is made, so call this only after the amount was validated.
    // A later change of the amount would need a new page.
    page.title =
        translateArgs(QStringLiteral("payments.manual_method_title"), {money(model->settings(), model->amount())});
    page.subtitle = tx("payments.manual_hint");
    page.hideClose = true;
    page.body = [m]() -> QWidget* {
        QList<QWidget*> tiles;
        for (PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::transfer}) {
            PaymentChoiceOption o;
            o.method = method;
            o.label = paymentMethodLabel(storedValue(method));
            // The whole amount goes into the manual part and cardAmount is left as it is by
            // default, which is how the caller tells this path from a card payment. The method is
            // captured by value because the loop variable is gone by the time of the tap.
            tiles << new PaymentChoiceTile(o, [m, method] {
                if (!m) return;
                CollectChoice c;
                c.manualAmount = m->amount();
                c.manualMethod = method;
                closeWith(m, c);
            });
        }
        return column(tiles);
    };
    return page;
}

QuickAddPage collectRestPage(CollectSheetModel* model) {
    QPointer<CollectSheetModel> m(model);
    QuickAddPage page;
    page.icon = QStringLiteral("account_balance_wallet");
    page.title = translateArgs(QStringLiteral("payments.rest_title"), {money(model->settings(), model->rest())});
    page.subtitle = tx("payments.rest_subtitle");
    page.hideClose = true;
    page.body = [m]() -> QWidget* {
        QList<QWidget*> tiles;
        // The helper captures the list by reference because it runs only while the body is built.
        // The tap closure inside it outlives that call and so copies what it needs.
        auto add = [&](std::optional<PaymentMethod> method, QString label, std::optional<QString> hint) {
            PaymentChoiceOption o;
            o.method = method;
            o.label = std::move(label);
            o.hint = std::move(hint);
            // Both parts are filled together. With a card amount of 60 and a rest of 40, the cash
            // tile closes with cardAmount 60, manualAmount 40 and cash; the later tile gives the
            // same two amounts but no method, so test the method and not the amount to tell them
            // apart.
            tiles << new PaymentChoiceTile(o, [m, method] {
                if (!m) return;
                CollectChoice c;
                c.cardAmount = m->amount();
                c.manualAmount = m->rest();
                c.manualMethod = method;
                closeWith(m, c);
            });
        };
        add(PaymentMethod::cash, paymentMethodLabel(QStringLiteral("CASH")), std::nullopt);
        add(PaymentMethod::card, paymentMethodLabel(QStringLiteral("CARD")), tx("payments.rest_card_hint"));
        add(PaymentMethod::transfer, paymentMethodLabel(QStringLiteral("TRANSFER")), std::nullopt);
        add(std::nullopt, tx("payments.rest_later"), tx("payments.rest_later_hint"));
        return column(tiles);
    };
    return page;
}

CollectSheetModel* makeCollectSheetModel(const CollectSheetRequest& request, QObject* parent) {
    // The card counts as blocked when a block reason is present, whatever the message says. The
    // message is only passed along for display.
    auto* model =
        new CollectSheetModel(request.remaining, request.blockReason.has_value(), request.blockMessage, {}, parent);
    // The first page is made before the flow exists, so page builders must not use model->flow()
    // directly; their tap closures look it up when they run. The flow is a child of the model and
    // is deleted with it.
    model->setFlow(new QuickAddFlow(collectAmountPage(model), model));
    return model;
}

QCoro::Task<std::optional<CollectChoice>> showCollectPaymentSheet(QWidget* context, CollectSheetRequest request) {
    // Held in the coroutine's frame so that the model and its flow stay alive across the wait.
    // Both are deleted when the coroutine ends, after the result has been copied out.
    const QScopedPointer<CollectSheetModel> model(makeCollectSheetModel(request));
    QCoro::Task<std::optional<std::optional<QVariant>>> running = showThroughLock(context, model->flow());
    const std::optional<std::optional<QVariant>> value = co_await std::move(running);
    // A dropped request, a sheet closed without a value and a value of another type all come back
    // as no choice.
    if (!value || !*value || !(*value)->canConvert<CollectChoice>()) co_return std::nullopt;
    co_return (*value)->value<CollectChoice>();
}

// ---------------------------------------------------------------- outcome sheet

QuickAddPage outcomeResultPage(OutcomeSheetModel* model, OutcomeSheetRequest request) {
    QPointer<OutcomeSheetModel> m(model);
    const OutcomePresentation look = OutcomePresentation::forRequest(request);
    QuickAddPage page;
    page.icon = request.isPending ? QStringLiteral("hourglass_empty") : QStringLiteral("error");
    page.title = translate(look.titleKey);
    page.hideBack = true;
    // The request and its presentation are copied into the closure, since the body can be built
    // after this function has returned.
    page.body = [m, request, look]() -> QWidget* {
        if (!m) return nullptr;
        QList<QWidget*> parts;
        parts << new OutcomeAnimation(
            look.animation, true, look.playFailureSound ? std::optional<QString>(kOutcomeFailedSound) : std::nullopt,
            m);
        parts << text(translate(look.bodyKey), AppTextStyles::bodyMedium(), 0, "outcomeBody", Qt::AlignHCenter);
        // Detail is shown only for an outcome that is neither pending nor caused by an unreachable
        // terminal. A non-empty errorText wins; a missing or empty one falls back to the
        // translated errorKey, and with neither there is no line.
        if (!request.isPending && !request.terminalUnreachable) {
            // Texts from the terminal or the backend: AppText draws them as plain text.
            const QString detail = request.errorText && !request.errorText->isEmpty() ? *request.errorText
                                   : request.errorKey                                 ? translate(*request.errorKey)
                                                                                      : QString();
            if (!detail.isEmpty()) {
                auto* line = text(detail, AppTextStyles::bodySmall(), Palette::warningText, M::errorLines,
                                  "outcomeErrorDetail", Qt::AlignHCenter);
                parts << line;
            }
        }
        // The presentation decides which rows appear and in what order; the switch only knows how
        // to build each one.
        for (OutcomeRow row : look.rows) {
            switch (row) {
            case OutcomeRow::markReceivedAnyway:
                parts << new OutcomeActionButton(
                    QStringLiteral("task_alt"), tx("payments.link_mark_received"),
                    [m] { closeWith(m, resultOf(PaymentOutcomeAction::markReceivedAnyway)); }, true);
                break;
            case OutcomeRow::fixLinkCode:
                parts << new OutcomeActionButton(
                    QStringLiteral("edit"), tx("payments.link_fix_code"),
                    [m] {
                        if (m && m->flow()) m->flow()->push(paymentLinkPage(m));
                    },
                    false);
                break;
            case OutcomeRow::retry: {
                auto probe = request.probeAction;
                // Retrying inside the sheet needs both an unreachable terminal and a probe to
                // call. Otherwise the tap closes the sheet with retry and leaves the new attempt
                // to the caller.
                const bool inPlace = request.terminalUnreachable && bool(probe);
                auto* b = new OutcomeActionButton(
                    QStringLiteral("refresh"), tx("payments.retry"),
                    [m, inPlace, probe] {
                        if (!m) return;
                        if (!inPlace) {
                            closeWith(m, resultOf(PaymentOutcomeAction::retry));
                            return;
                        }
                        // The model and the probe are passed as parameters, not captured.
                        // Parameters are copied into the coroutine's frame, while captures belong
                        // to the temporary lambda, which is gone when the coroutine resumes after
                        // its first wait.
                        detach(
                            [](QPointer<OutcomeSheetModel> m,
                               std::function<QCoro::Task<bool>()> probe) -> QCoro::Task<void> {
                                if (!m) co_return;
                                QCoro::Task<bool> checking = m->checkTerminal(probe);
                                const bool reachable = co_await std::move(checking);
                                // The sheet may have been closed and the model deleted during the
                                // check, so the pointer is tested again. If the terminal does not
                                // answer, the sheet stays open.
                                if (reachable && m) closeWith(m, resultOf(PaymentOutcomeAction::retry));
                            }(m, probe),
                            nullptr, QStringLiteral("[PaymentOutcome]"));
                    },
                    true, m->retryBusy());
                b->setObjectName(QStringLiteral("outcomeRetry"));
                // The button keeps its own busy state, so it is brought in line on each model
                // change. Its ring therefore follows the probe without the page being rebuilt.
                QObject::connect(m.data(), &OutcomeSheetModel::changed, b, [b, m] {
                    if (m) b->setBusy(m->retryBusy());
                });
                parts << b;
                break;
            }
            case OutcomeRow::disputeExpander: {
                const QString label =
                    request.isPending ? (request.isTerminal ? tx("terminal.succeeded") : tx("payments.sumup_succeeded"))
                                      : tx("payments.actually_succeeded");
                auto* toggle = new OutcomeActionButton(
                    QStringLiteral("task_alt"), label,
                    [m] {
                        if (m) m->toggleExpander();
                    },
                    false);
                toggle->setObjectName(QStringLiteral("outcomeDispute"));
                parts << toggle;
                QList<QWidget*> choices;
                choices << new OutcomeActionButton(
                    QStringLiteral("swap_horiz"), tx("payments.paid_another_way"),
                    [m] {
                        if (m && m->flow()) m->flow()->push(paidAnotherWayPage(m));
                    },
                    false, false, true);
                // A payment link is offered only for attempts that were not made on a terminal.
                if (!request.isTerminal)
                    choices << new OutcomeActionButton(
                        QStringLiteral("link"), tx("payments.sumup_link_sent"),
                        [m] {
                            if (m && m->flow()) m->flow()->push(paymentLinkPage(m));
                        },
                        false, false, true);
                choices << new OutcomeActionButton(
                    QStringLiteral("check"), tx("payments.sumup_succeeded"),
                    [m] {
                        if (!m || !m->flow()) return;
                        // Stored before the success page opens, because that page can be dismissed
                        // without pressing anything. The show function then falls back to this
                        // action, and the user's confirmation is not lost.
                        m->rememberedAction = PaymentOutcomeAction::confirmedBySumUp;
                        m->flow()->push(outcomeSuccessPage(m, false, false, true));
                    },
                    false, false, true);
                for (QWidget* c : choices) c->setObjectName(QStringLiteral("outcomeDisputeChoice"));
                // Takes the current expander state, so coming back to this page from one of the
                // choices shows the area as it was left, without replaying the animation.
                auto* area = new ExpandArea(column(choices), m->expanderOpen());
                area->setObjectName(QStringLiteral("outcomeExpander"));
                QObject::connect(m.data(), &OutcomeSheetModel::changed, area, [area, m] {
                    if (m) area->setOpen(m->expanderOpen());
                });
                parts << area;
                break;
            }
            }
        }
        return column(parts);
    };
    return page;
}

QuickAddPage outcomeSuccessPage(OutcomeSheetModel* model, bool isLinkCheck, bool jobNotClosed, bool afterWentThrough) {
    QPointer<OutcomeSheetModel> m(model);
    QuickAddPage page;
    page.icon = QStringLiteral("check_circle");
    page.title = tx("payments.outcome_success_title");
    page.hideBack = true;
    page.body = [m, isLinkCheck, jobNotClosed, afterWentThrough]() -> QWidget* {
        if (!m) return nullptr;
        QList<QWidget*> parts;
        parts << new OutcomeAnimation(kOutcomeSuccessAnimation, false, kOutcomeSuccessSound, m);
        parts << text(isLinkCheck ? tx("payments.link_check_paid") : tx("payments.outcome_success_body"),
                      AppTextStyles::bodyMedium(), 0, "outcomeBody", Qt::AlignHCenter);
        if (jobNotClosed)
            parts << text(tx("payments.job_not_closed"), AppTextStyles::bodySmall(), Palette::warningText,
                          M::errorLines, "outcomeJobNotClosed", Qt::AlignHCenter);
        // The offer has three cases: hidden shows nothing, visible without an invoice shows the
        // create button, and visible with one shows a note that it already exists.
        if (!m->hideInvoiceOffer && !m->invoiceExists) {
            auto* create = new OutcomeActionButton(
                QStringLiteral("receipt"), tx("invoices.create"),
                [m] { closeWith(m, resultOf(PaymentOutcomeAction::createInvoice)); }, true);
            create->setObjectName(QStringLiteral("outcomeCreateInvoice"));
            parts << create;
        }
        if (!m->hideInvoiceOffer && m->invoiceExists)
            parts << text(tx("payments.invoice_already_exists"), AppTextStyles::bodySmall(), Palette::textMuted, 2,
                          "outcomeInvoiceExists", Qt::AlignHCenter);
        const double open = m->openAfterSuccess(afterWentThrough);
        // The note on an open amount is left out only where the already-exists text stands. With
        // 30 open it appears when the offer is hidden or no invoice exists; with 0 open it never
        // does.
        if ((m->hideInvoiceOffer || !m->invoiceExists) && open > 0)
            parts << text(translateArgs(QStringLiteral("payments.invoice_partial_note"), {money(m->settings(), open)}),
                          AppTextStyles::bodySmall(), Palette::textMuted, 2, "outcomePartialNote", Qt::AlignHCenter);
        return column(parts);
    };
    return page;
}

QuickAddPage paidAnotherWayPage(OutcomeSheetModel* model) {
    QPointer<OutcomeSheetModel> m(model);
    // The field is preset to the attempted amount when the page is made, not in the body. Going
    // back to this page from the rest page builds the body again and so keeps what the user typed.
    model->setAmountText(model->settings()->formatNumber(model->attempt));
    QuickAddPage page;
    page.icon = QStringLiteral("swap_horiz");
    page.title = tx("payments.paid_another_way");
    page.subtitle =
        translateArgs(QStringLiteral("payments.outstanding_is"), {money(model->settings(), model->remaining())});
    page.body = [m]() -> QWidget* {
        if (!m) return nullptr;
        QList<QWidget*> parts;
        parts << new PaymentMethodSelector(m);
        parts << new OutcomeAmountField(m);
        parts << errorLine(
            m.data(), [m]() -> std::optional<QString> { return m ? m->amountError() : std::nullopt; },
            Qt::AlignHCenter);
        auto* all = new OutcomeActionButton(
            QStringLiteral("task_alt"), tx("payments.took_it_all"),
            [m] {
                if (m) m->takeItAll();
            },
            false);
        all->setObjectName(QStringLiteral("outcomeTookItAll"));
        // The button disappears while the count-up has a target, so it cannot be pressed a second
        // time during the run, and comes back if the model still allows it.
        auto show = [all, m] {
            if (m) all->setVisible(m->canTakeItAll() && !m->countUpTarget());
        };
        show();
        QObject::connect(m.data(), &OutcomeSheetModel::changed, all, show);
        parts << all;
        return column(parts);
    };
    page.primary = [m]() -> QWidget* {
        // The button takes its primary look only in its constructor and has no setter for it, so
        // it is built anew on each change. That is how it turns from secondary to primary once a
        // method is chosen.
        return rebuilding(m.data(), [m](QVBoxLayout* col) {
            if (!m) return;
            auto go = [m] {
                // The button can be tapped before a method is chosen, but nothing happens until
                // there is one.
                if (!m || !m->selectedMethod()) return;
                const std::optional<double> amount = m->validateAmount();
                if (!amount || !m->flow()) return;
                const double rest = m->restAfter(*amount);
                // A remaining rest is settled on its own page first. For 70 with 30 left over,
                // that page is opened with both numbers; with nothing left over, the sheet closes
                // here with the amount and method.
                if (rest > 0) {
                    m->flow()->push(outcomeRestPage(m, *amount, rest));
                    return;
                }
                PaymentOutcomeResult r = resultOf(PaymentOutcomeAction::recordedManually);
                r.amount = *amount;
                r.method = m->selectedMethod();
                closeWith(m, r);
            };
            auto* b = new OutcomeActionButton(QStringLiteral("arrow_forward"), tx("common.continue"), go,
                                              m->selectedMethod().has_value());
            b->setObjectName(QStringLiteral("outcomeContinue"));
            col->addWidget(b);
        });
    };
    return page;
}

QuickAddPage outcomeRestPage(OutcomeSheetModel* model, double amount, double rest) {
    QPointer<OutcomeSheetModel> m(model);
    QuickAddPage page;
    page.icon = QStringLiteral("account_balance_wallet");
    page.title = translateArgs(QStringLiteral("payments.rest_title"), {money(model->settings(), rest)});
    page.subtitle = tx("payments.rest_subtitle");
    // The amount and rest are fixed copies from the moment continue was pressed, while the first
    // method is read from the model at the tap.
    page.body = [m, amount, rest]() -> QWidget* {
        QList<QWidget*> parts;
        auto base = [m, amount] {
            PaymentOutcomeResult r = resultOf(PaymentOutcomeAction::recordedManually);
            r.amount = amount;
            if (m) r.method = m->selectedMethod();
            return r;
        };
        for (PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::transfer}) {
            const QString code = storedValue(method);
            // With 70 taken in cash and a rest of 30, tapping card closes with amount 70, method
            // cash, restAmount 30 and restMethod card. The later button below returns the base
            // alone, so there both rest fields keep their defaults.
            parts << new OutcomeActionButton(
                paymentMethodIcon(code), paymentMethodLabel(code),
                [m, base, rest, method] {
                    PaymentOutcomeResult r = base();
                    r.restAmount = rest;
                    r.restMethod = method;
                    closeWith(m, r);
                },
                false);
        }
        parts << new OutcomeActionButton(
            QStringLiteral("schedule"), tx("payments.rest_later"), [m, base] { closeWith(m, base()); }, false);
        return column(parts);
    };
    return page;
}

QuickAddPage paymentLinkPage(OutcomeSheetModel* model) {
    QPointer<OutcomeSheetModel> m(model);
    // The clipboard is read once the page is up; a link on it fills an empty field.
    QTimer::singleShot(0, model, [m] {
        if (!m) return;
        // An exception must not escape into Qt's event loop. A missing clipboard is thrown on
        // purpose so that it ends in the same log line, and the field simply stays as it was.
        try {
            QClipboard* clipboard = QGuiApplication::clipboard();
            if (!clipboard) throw std::runtime_error("no clipboard");
            m->offerLinkCode(linkCodeFromPastedLink(clipboard->text()));
        } catch (const std::exception& e) {
            debugLog(QString::fromUtf8("[PaymentOutcome] pano okunamadı: ") + QString::fromUtf8(e.what()));
        }
    });
    QuickAddPage page;
    page.icon = QStringLiteral("link");
    page.title = tx("payments.link_title");
    page.subtitle = tx("payments.link_subtitle");
    page.body = [m]() -> QWidget* {
        if (!m) return nullptr;
        FormTextFieldOptions o;
        o.hint = tx("payments.link_hint");
        o.prefixIcon = QStringLiteral("link");
        o.onChanged = [m](const QString& t) {
            if (m) m->setLinkText(t);
        };
        auto* field = new FormTextField(o);
        field->setObjectName(QStringLiteral("paymentLinkField"));
        field->setText(m->linkText());
        auto refresh = [field, m] {
            if (!m) return;
            // Typing goes to the model, whose change comes back here. Setting a text that is
            // already there would move the cursor to the end while the user edits in the middle,
            // so only a real difference is written, such as a code taken from the clipboard.
            if (field->text() != m->linkText()) field->setText(m->linkText());
            field->setErrorText(m->linkError() ? translate(*m->linkError()) : QString());
        };
        QObject::connect(m.data(), &OutcomeSheetModel::changed, field, refresh);
        refresh();  // the page may be built again (going back to it) with an error already set
        auto* ok = new OutcomeActionButton(
            QStringLiteral("check"), tx("common.ok"),
            [m] {
                if (!m) return;
                // A text without a usable code sets the error and keeps the sheet open, so the
                // user can correct it. Only the extracted code is returned, not the text as typed.
                const std::optional<QString> code = linkCodeFrom(m->linkText());
                if (!code) {
                    m->setLinkError(QStringLiteral("payments.link_invalid"));
                    return;
                }
                m->rememberedAction = PaymentOutcomeAction::paymentLinkSent;
                PaymentOutcomeResult r = resultOf(PaymentOutcomeAction::paymentLinkSent);
                r.linkCode = *code;
                closeWith(m, r);
            },
            true);
        ok->setObjectName(QStringLiteral("paymentLinkOk"));
        return column({field, ok,
                       text(tx("payments.link_note"), AppTextStyles::bodySmall(), Palette::textMuted, 4,
                            "paymentLinkNote", Qt::AlignHCenter)});
    };
    return page;
}

OutcomeSheetModel* makeOutcomeSheetModel(const OutcomeSheetRequest& request, QObject* parent) {
    auto* model = new OutcomeSheetModel(request.total, request.paid, parent);
    // These fields are filled before the flow is attached, since the page bodies and the
    // paid-another-way page read them from the model, not from the request.
    model->attempt = request.attempt;
    model->invoiceExists = request.invoiceExists;
    model->hideInvoiceOffer = request.hideInvoiceOffer;
    // A success opens directly on the success page; pending and failed attempts start on the
    // result page, from which the other pages are reached.
    const QuickAddPage first = request.succeeded
                                   ? outcomeSuccessPage(model, request.isLinkCheck, request.jobNotClosed, false)
                                   : outcomeResultPage(model, request);
    model->setFlow(new QuickAddFlow(first, model));
    return model;
}

QCoro::Task<std::optional<PaymentOutcomeResult>> showPaymentOutcomeSheet(QWidget* context,
                                                                         OutcomeSheetRequest request) {
    const QScopedPointer<OutcomeSheetModel> model(makeOutcomeSheetModel(request));
    QCoro::Task<std::optional<std::optional<QVariant>>> running = showThroughLock(context, model->flow());
    const std::optional<std::optional<QVariant>> value = co_await std::move(running);
    // The model is told that the sheet is over before the result is worked out; it is still alive
    // here, so the remembered action can be read afterwards.
    model->close();
    const std::optional<PaymentOutcomeAction> remembered = model->rememberedAction;
    // A result given by a button wins over the remembered action. Creating an invoice after a
    // confirmation therefore returns createInvoice.
    if (value && *value && (*value)->canConvert<PaymentOutcomeResult>())
        co_return (*value)->value<PaymentOutcomeResult>();
    // The outer value must be set, so a request dropped by the lock never reports an action. If
    // the user confirmed the payment and then dismissed the success page, the outer value is set,
    // the inner one is empty, and the remembered confirmation is returned.
    if (value && remembered) co_return resultOf(*remembered);
    co_return std::nullopt;
}

}  // namespace qw
