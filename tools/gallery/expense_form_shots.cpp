// Shots of the expense form: filled from a receipt scan with its photo and PDF, tax deductible
// with the rate chips and the preview, and a recurring stock purchase from an inbound order.
#include "gallery_shots.h"

#include "features/expenses/add_expense_screen.h"
#include "ui/sheets/info_sheet.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace qw;

// Puts the form on the page with a tour that is never active and an info callback that does
// nothing, so neither covers the form. The page must not have a layout yet, because this installs
// one. The form state is returned so that a shot can change it after the prefill.
ExpenseFormState* expenseForm(QWidget* w, ExpenseFormArgs args) {
    ExpenseFormDeps deps;
    deps.tour.isTourActive = [](const QString&) { return false; };
    deps.showInfo = [](QWidget*, InfoSheetKind) {};
    auto* screen = new AddExpenseScreen(std::move(args), deps);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(screen);
    return screen->form();
}

static gallery::GalleryShotRegistration scanned(QStringLiteral("expense-form-scan"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1400));
    return gallery::settled([w] {
        ReceiptScanResult scan;
        scan.title = QStringLiteral("Diesel for the van");
        scan.vendor = QStringLiteral("Aral Station 12");
        scan.amount = 89.4;
        scan.category = QStringLiteral("expenses.cat_fuel");
        scan.date = QDate(2025, 3, 8);
        scan.timeOfDay = QTime(7, 12);
        scan.isTaxDeductible = true;
        // The figures agree with each other: 89.40 includes 19 percent tax, and 89.40 * 19 / 119
        // gives 14.27. Change them together.
        scan.taxPercentage = 19;
        scan.taxAmount = 14.27;
        scan.notes = QStringLiteral("Full tank before the Munich job");
        ExpenseFormArgs args;
        args.scan = scan;
        args.scanImage = gallery::receiptPhoto(QSize(240, 320));
        // These bytes are only a PDF header without any page, so there is no content to preview.
        args.scanPdf = QByteArray("%PDF-1.4");
        expenseForm(w, args);
        return w;
    });
});

static gallery::GalleryShotRegistration stock(QStringLiteral("expense-form-inbound"), [](QWidget*) -> QWidget* {
    QWidget* w = gallery::page(QSize(1300, 1400));
    return gallery::settled([w] {
        InboundExpensePrefill order;
        order.orderId = QStringLiteral("gallery-order");
        order.title = QStringLiteral("INB-250301-001");
        order.vendor = QStringLiteral("Silca GmbH");
        // Gross amount: 400 net plus 19 percent, which is 76, makes 476.
        order.amount = 476;
        order.taxAmount = 76;
        order.taxPercentage = 19;
        order.date = QDate(2025, 3, 1);
        ExpenseFormArgs args;
        args.inbound = order;
        ExpenseFormState* form = expenseForm(w, args);
        // Recurrence is not among the values prefilled above, so it is switched on through the
        // form state, and then the frequency is chosen.
        form->toggleRecurring();
        form->selectFrequency(QStringLiteral("quarterly"));
        return w;
    });
});

}  // namespace
