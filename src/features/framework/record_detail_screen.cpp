/*
 * Drives a record's detail page from loading to deletion. showPage() is the centre: it picks the
 * spinner, the not-found page or the content from loading_ and hasRecord(), and runs again
 * whenever the record changes. The content is built once, with the first record shown; after that
 * only the cards are replaced. Editing and deleting are coroutines that can outlive the page, so
 * they hold a QPointer and test it together with closed_ after waiting.
 */
#include "features/framework/record_detail_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "features/framework/detail_column.h"
#include "ui/app_button.h"
#include "ui/box_layouts.h"
#include "ui/sheets/page_bodies.h"
#include "ui/theme_rebuilder.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace qw {

// The base class is initialised before setup_, so the title is read from the parameter while it is
// still whole. In the body the parameter has been moved from, and only setup_ may be used.
RecordDetailPage::RecordDetailPage(QString recordId, RecordDetailSetup setup, QWidget* parent)
    : AppScaffold(translate(QString::fromLatin1(setup.texts.title)), new QWidget, parent),
      recordId_(std::move(recordId)),
      setup_(std::move(setup)) {
    setObjectName(setup_.objectName);
    auto* holder = body();
    stack_ = new QStackedLayout(holder);
    pages_ = addDetailStatusPages(stack_, holder, translate(QString::fromLatin1(setup_.texts.notFound)),
                                  setup_.notFoundStyle.value_or(AppTextStyles::bodyLarge()));
    guard_ = new DetailRecordGuard(this, recordKey(setup_.table, recordId_),
                                   detailPageRoute(this, setup_.route.router, setup_.route.leave));
}

// For the subclass to call once it is constructed: showPage() uses pure virtual methods such as
// hasRecord(), which the base constructor could not call.
void RecordDetailPage::openPage() {
    if (setup_.followTheme)
        followThemeAndLanguage(this, [this] {
            rebuildCards();
            restyle();
        });
    showPage();
}

QList<QWidget*> RecordDetailPage::headerActions(AppButton* edit) {
    if (!edit) return {};
    return {edit};
}

void RecordDetailPage::stopHistory() { historyStream_.cancel(); }

QString RecordDetailPage::watchErrorLine() const {
    return QLatin1Char('[') + setup_.logTag + QStringLiteral("] watch: ");
}

void RecordDetailPage::logFailure(const QString& line, std::exception_ptr error) { debugLog(line + errorText(error)); }

// Before the content is built there is no banner and the call does nothing; buildContent() later
// hands the current bannerName() to the new banner.
void RecordDetailPage::renameBanner(const QString& recordName) {
    if (banner_ && setup_.banner.rename) setup_.banner.rename(banner_, recordName);
}

void RecordDetailPage::showPage() {
    // While loading, a record in hand shows only with showBeforeLoaded. Without a record it is the
    // spinner during loading and the not-found page afterwards.
    if ((loading_ && !setup_.showBeforeLoaded) || !hasRecord()) {
        stack_->setCurrentWidget(loading_ ? pages_.spinner : pages_.notFound);
        setActions({});
        // The button goes with the header's actions. Clearing the flag as well makes the next
        // record shown get a new one.
        edit_ = nullptr;
        actionsShown_ = false;
        recordHidden();
        return;
    }
    if (!contentPage_) buildContent();
    // Updates of a record already on screen leave the header alone, so the edit button is not
    // replaced each time.
    if (!actionsShown_) {
        actionsShown_ = true;
        if (setup_.editable) {
            edit_ = new AppButton(
                translate(QStringLiteral("common.edit")), [this] { detach(openEdit(), this, taskTag()); },
                ButtonVariant::outline, ButtonSize::medium);
            edit_->setIcon(QStringLiteral("edit"));
        }
        setActions(headerActions(edit_));
    }
    recordShown();
    rebuildCards();
    // Switched to last, when the cards are already in place.
    stack_->setCurrentWidget(contentPage_);
}

void RecordDetailPage::buildContent() {
    std::function<QWidget*(QWidget*)> makeBanner;
    if (setup_.banner.make)
        makeBanner = [this](QWidget* column) {
            return setup_.banner.make(
                setup_.table, recordId_, hasRecord() ? bannerName() : QString(),
                [this](const QString& location) {
                    if (setup_.route.go) setup_.route.go(location);
                },
                column);
        };
    // An unset cardsGap falls back to sectionGap; a set one wins even when it is 0.
    const DetailColumn c = startDetailColumn(makeBanner, setup_.layout.cardsGap.value_or(setup_.layout.sectionGap));
    QWidget* column = c.column;
    QVBoxLayout* v = c.layout;
    banner_ = c.banner;
    cardsLayout_ = c.cards;
    buildSections(v, column);

    const RecordDetailTexts& t = setup_.texts;
    history_ = addDetailHistory(c,
                                {.titleKey = QString::fromLatin1(t.history),
                                 .emptyKey = QString::fromLatin1(t.noHistory),
                                 .sheetTitleKey = QString::fromLatin1(t.fullHistory),
                                 .styles = setup_.historyStyles ? setup_.historyStyles() : HistoryEntryStyles(),
                                 .itemBuilder = setup_.historyItem,
                                 .describe = setup_.describeHistory},
                                historyStream_, setup_.historyStream, setup_.logTag);

    const RecordDetailLayout& m = setup_.layout;
    v->addSpacing(m.deleteGap);
    delete_ = new AppButton(
        translate(QString::fromLatin1(setup_.texts.deleteButton)), [this] { detach(confirmDelete(), this, taskTag()); },
        ButtonVariant::outline, ButtonSize::medium, column);
    delete_->setIcon(QStringLiteral("delete"));
    if (m.fullWidthDelete) delete_->setFullWidth(true);
    v->addWidget(delete_, 0, m.deleteAlignment);
    v->addSpacing(m.sectionGap);
    CenteredScrollBodyOptions so;
    so.padding = QMargins(m.pagePadding, m.pagePadding, m.pagePadding, m.pagePadding);
    so.maxWidth = m.maxWidth;
    contentPage_ = new CenteredScrollBody({column}, so, body());
    stack_->addWidget(contentPage_);
}

void RecordDetailPage::rebuildCards() {
    // A theme or language change during loading ends here, since there are no cards to replace
    // yet.
    if (!cardsLayout_ || !hasRecord()) return;
    if (cards_) {
        cardsLayout_->removeWidget(cards_);
        cards_->hide();
        // The rebuild may have been started from a widget inside the old cards, so they are hidden
        // now and deleted from the event loop.
        cards_->deleteLater();
    }
    auto* group = new QWidget(cardsLayout_->parentWidget());
    auto* v = bareColumn(group, setup_.layout.cardGap);
    buildCards(v, group);
    cards_ = group;
    cardsLayout_->addWidget(group);
}

QCoro::Task<void> RecordDetailPage::openEdit() {
    QPointer<RecordDetailPage> self(this);
    auto edit = editRecord();
    co_await std::move(edit);
    // The page may have closed while the form was open, and editClosed() is virtual and needs a
    // living page.
    if (!self || self->closed_) co_return;
    auto after = self->editClosed();
    co_await std::move(after);
}

QCoro::Task<void> RecordDetailPage::editRecord() {
    if (!setup_.edit) co_return;
    auto edit = setup_.edit(recordId_);
    co_await std::move(edit);
}

// The watch shows the saved row by itself.
QCoro::Task<void> RecordDetailPage::editClosed() { co_return; }

void RecordDetailPage::closePage() {
    GuardedRoute route = detailPageRoute(this, setup_.route.router, setup_.route.leave);
    // Pops only when this page is on top; otherwise the page lying above it would be closed
    // instead.
    if (route.isTop()) route.pop();
}

QCoro::Task<void> RecordDetailPage::confirmDelete() {
    if (!hasRecord()) co_return;
    QPointer<RecordDetailPage> self(this);
    const QString label = deleteLabel();
    bool confirmed = false;
    if (setup_.confirmDelete) {
        auto ask = setup_.confirmDelete(this, label);
        confirmed = co_await std::move(ask);
    } else {
        auto ask = confirmRecordDelete(this, QString::fromLatin1(setup_.texts.deleteTitle),
                                       QString::fromLatin1(setup_.texts.deleteQuestion), label);
        confirmed = co_await std::move(ask);
    }
    // A yes counts only while the page is still open, as it may have closed during the question.
    if (!confirmed || !self || self->closed_) co_return;
    auto remove = self->deleteRecord();
    co_await std::move(remove);
}

QCoro::Task<void> RecordDetailPage::deleteRecord() {
    QPointer<RecordDetailPage> self(this);
    // The test for a closed page is passed as a function because its answer can change while the
    // delete runs. Both lambdas hold the QPointer rather than `this`, so they can still be called
    // after the page is destroyed.
    QCoro::Task<void> run = runDetailDelete(
        this, [self] { return !self || self->closed_; }, guard_, setup_.remove, setup_.deleteHow,
        [self] {
            if (self) self->closePage();
        });
    co_await std::move(run);
}

}  // namespace qw
