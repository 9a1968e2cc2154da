// Shots of the screen frame, cards, small status views, record number badges, the copyable
// secret field and the amount curtain, with Arabic and Japanese samples.
#include "gallery_shots.h"

#include "core/errors.h"
#include "ui/app_button.h"
#include "ui/display/amount_hiding_curtain.h"
#include "ui/display/app_scaffold.h"
#include "ui/display/app_text.h"
#include "ui/display/copyable_secret_field.h"
#include "ui/display/detail_cards.h"
#include "ui/display/record_number.h"
#include "ui/display/status_views.h"
#include "ui/sheets/small_pieces.h"
#include "ui/style/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

using namespace qw;
using gallery::caption;
using gallery::page;

// Gives a page body with one line of text at the top; the trailing stretch takes the spare height,
// so the text is not centred. The widget is returned without a parent, and the scaffold it is
// passed to receives it. Keep the layout a QVBoxLayout with the text at index 0 and the stretch at
// index 1, because the Japanese sample below inserts a row by position.
QWidget* sampleBody(const QString& text) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(24, 16, 24, 16);
    v->addWidget(new AppText(text, AppTextStyles::bodyMedium(), 0, body));
    v->addStretch(1);
    return body;
}

// The lambda ignores the widget it is handed and returns a page of its own. It captures nothing,
// as the registration is a static object and the lambda can be run long after that object is
// constructed.
static gallery::GalleryShotRegistration scaffolds(QStringLiteral("display-scaffold"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1200, 760));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(16);
    // Scaffolds are created without a parent. Adding the cell to a grid that is already installed
    // on w makes Qt reparent the cell's widgets to w, so the page owns them. The captures by
    // reference are fine because add is used only while this lambda runs.
    auto add = [&](AppScaffold* s, const QString& label, int row, int col) {
        auto* cell = new QVBoxLayout;
        // Two rows of 300 plus the 16 margins above and below and the 16 gap make 648, which
        // leaves 112 of the 760 page height for the two rows of captions and the spacing inside
        // the cells.
        s->setMinimumHeight(300);
        cell->addWidget(s);
        cell->addWidget(caption(label, w));
        grid->addLayout(cell, row, col);
    };
    auto* first = new AppScaffold(QStringLiteral("Clients"), sampleBody(QStringLiteral("First page: no back button")));
    first->setActions({new FormSaveAction([] {})});
    add(first, QStringLiteral("first page, save action"), 0, 0);

    // With two columns of equal width each scaffold gets (1200 - 32 - 16) / 2 = 576 pixels, which
    // the back button and the save action share with this title. Shortening the text could make it
    // fit, and the shot would no longer show what its caption says.
    auto* pushed = new AppScaffold(QStringLiteral("Edit job: replacement transponder key for the rear service door"),
                                   sampleBody(QStringLiteral("Own back action, saving")));
    pushed->setOnBack([] {});
    pushed->setActions({new FormSaveAction([] {}, true)});
    auto* filters = new QWidget;
    auto* fr = new QHBoxLayout(filters);
    fr->setContentsMargins(24, 8, 24, 8);
    fr->addWidget(new AppText(QStringLiteral("Bottom bar strip"), AppTextStyles::bodySmall(), 1, filters));
    pushed->setBottomBar(filters);
    add(pushed, QStringLiteral("back, long title scrolls, bottom bar, spinner"), 0, 1);

    auto* arabic = new AppScaffold(QString::fromUtf8("تفاصيل العميل"), sampleBody(QString::fromUtf8("المبلغ المستحق")));
    // Set on this scaffold alone, so the other three samples keep the default direction. Qt hands
    // the direction on to child widgets that have not set their own, including ones added later
    // such as the floating button.
    arabic->setLayoutDirection(Qt::RightToLeft);
    arabic->setOnBack([] {});
    arabic->setCompactTitle(true);
    auto* fab = new AppButton(
        QString::fromUtf8("إضافة"), [] {}, ButtonVariant::primary, ButtonSize::medium);
    fab->setIcon(QStringLiteral("add"));
    arabic->setFloatingAction(fab);
    add(arabic, QStringLiteral("Arabic, compact title, floating action"), 1, 0);

    auto* japanese =
        new AppScaffold(QString::fromUtf8("顧客の詳細と作業履歴"), sampleBody(QString::fromUtf8("鍵の交換")));
    japanese->setOnBack([] {});
    auto* section =
        new CollapsibleSection(new AppText(QString::fromUtf8("折りたたみ可能な行"), AppTextStyles::bodySmall(), 1));
    // The cast is unchecked, so the body's layout has to be a QVBoxLayout, as sampleBody makes it.
    // Index 1 puts the section between the text and the stretch; appending it instead would push
    // it to the bottom of the page.
    static_cast<QVBoxLayout*>(japanese->body()->layout())->insertWidget(1, section);
    add(japanese, QStringLiteral("Japanese, collapsible row"), 1, 1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration cards(QStringLiteral("display-cards"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1200, 820));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(20);
    // The first row has no callback and the second has one, so both forms of a detail row appear
    // in one card.
    auto* card = new DetailSectionCard(
        QStringLiteral("Vehicle details with a title long enough to wrap onto a second line"),
        QStringLiteral("directions_car"),
        {new DetailInfoRow(QStringLiteral("lock"), QStringLiteral("Key code"), QStringLiteral("X-2041-B")),
         new DetailInfoRow(QStringLiteral("receipt"), QStringLiteral("VIN"), QStringLiteral("WVWZZZ1JZXW000001"),
                           [] {})});
    // Top alignment lets a card keep its own height while still filling the column's width.
    // Without it the shorter card in a row would be stretched to the height of its taller
    // neighbour.
    grid->addWidget(card, 0, 0, Qt::AlignTop);
    auto* arabicCard = new DetailSectionCard(QString::fromUtf8("سجل الأعمال"), QStringLiteral("work"),
                                             {new DetailInfoRow(QStringLiteral("payment"), QString::fromUtf8("المبلغ"),
                                                                QStringLiteral("1.250,00 €"), [] {})});
    arabicCard->setLayoutDirection(Qt::RightToLeft);
    grid->addWidget(arabicCard, 0, 1, Qt::AlignTop);

    auto* section = new DetailSection(
        QStringLiteral("Optional details of this client, a title that scrolls in its line"), QStringLiteral("person"),
        {new OptionalLabel, new AppText(QStringLiteral("Notes go here"), AppTextStyles::bodyMedium())},
        new AppButton(
            QStringLiteral("Scan"), [] {}, ButtonVariant::outline, ButtonSize::small));
    grid->addWidget(section, 1, 0, Qt::AlignTop);
    auto* japanese = new DetailSection(QString::fromUtf8("作業の詳細"), QStringLiteral("build"),
                                       {new AppText(QString::fromUtf8("玄関の鍵の交換"), AppTextStyles::bodyMedium())});
    grid->addWidget(japanese, 1, 1, Qt::AlignTop);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(12);
    // The palette function itself is passed, not a colour it returned, so the card can look the
    // colour up when it needs it.
    stats->addWidget(new SummaryStatCard(QStringLiteral("work"), QStringLiteral("Total jobs"), QStringLiteral("42"),
                                         Palette::primary));
    stats->addWidget(new SummaryStatCard(QStringLiteral("payment"), QString::fromUtf8("総売上"),
                                         QStringLiteral("12.480,00 €"), Palette::success));
    // The stat cards have their own row layout that spans both columns, so their widths do not
    // depend on the columns above. Row 3 stays empty and is the only one with a stretch factor, so
    // it takes the height left over.
    grid->addLayout(stats, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration status(QStringLiteral("display-status"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(1000, 520));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setSpacing(20);
    // make_exception_ptr wraps an error without throwing it. Both errors have the same type, so
    // the message text is the only thing that tells the lost connection from the database failure;
    // changing the wording can change which view appears.
    const auto network = std::make_exception_ptr(std::runtime_error("Connection refused"));
    const auto other = std::make_exception_ptr(std::runtime_error("database disk image is malformed"));
    grid->addWidget(new DataLoadErrorView(network, [] {}), 0, 0);
    // An empty callback stands for "no retry possible", in contrast to the do-nothing lambda on
    // the left, which counts as a callback that is set.
    grid->addWidget(new DataLoadErrorView(other, {}), 0, 1);
    grid->addWidget(caption(QStringLiteral("no connection, retry"), w), 1, 0);
    grid->addWidget(caption(QStringLiteral("other error, no retry (inactive)"), w), 1, 1);
    grid->addWidget(new LoadingMoreIndicator, 2, 0);
    grid->addWidget(caption(QStringLiteral("loading more"), w), 3, 0);
    auto* bars = new QVBoxLayout;
    bars->addWidget(new PrintNowBar(QStringLiteral("Kitchen TM-m30"), [] {}));
    bars->addWidget(new PrintNowBar(QString(), [] {}));
    grid->addLayout(bars, 2, 1);
    grid->addWidget(caption(QStringLiteral("print bar; empty printer name"), w), 3, 1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration numbers(QStringLiteral("display-record-numbers"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(900, 260));
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(24);
    // Badges go in row 0 and their captions in row 1 of the same column. Centre alignment keeps
    // each badge at its natural size, so the shot shows how its width grows with the number, for
    // instance from 7 to 1234.
    auto add = [&](QWidget* badge, const QString& label, int col) {
        grid->addWidget(badge, 0, col, Qt::AlignCenter);
        grid->addWidget(caption(label, w), 1, col);
    };
    add(new JobNumberPill(7), QStringLiteral("job 7"), 0);
    add(new JobNumberPill(1234), QStringLiteral("job 1234"), 1);
    add(new PropertyNumberBadge(12, Palette::primary), QStringLiteral("property 12"), 2);
    add(new PropertyNumberBadge(305, Palette::success), QStringLiteral("property, green accent"), 3);
    add(new VehicleNumberPlate(5), QStringLiteral("vehicle 5"), 4);
    add(new VehicleNumberPlate(48213), QStringLiteral("vehicle 48213"), 5);
    // A pill without a number should leave nothing to see, so the brackets mark where it would be:
    // a gap between them would show that it still takes up room. The stretch at the end keeps the
    // pair together on the left.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("[")));
    row->addWidget(new JobNumberPill(std::nullopt));
    row->addWidget(new QLabel(QStringLiteral("]")));
    row->addStretch(1);
    grid->addLayout(row, 2, 0, 1, 2);
    grid->addWidget(
        caption(QStringLiteral("no number: no badge, no gap; client ") + formatRecordNumber(RecordKind::client, 7), w),
        3, 0, 1, 3);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration secrets(QStringLiteral("display-secret-field"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(700, 420));
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(24, 16, 24, 16);
    // The fields are filled by position. The two flags sit side by side, and so do the two
    // callbacks, so swapping either pair still compiles and only changes what the shot shows.
    v->addWidget(new CopyableSecretField({QStringLiteral("person"),
                                          QStringLiteral("User name"),
                                          QStringLiteral("workshop@example.test"),
                                          false,
                                          false,
                                          std::nullopt,
                                          {},
                                          [] {}}));
    // The value is already a run of eight bullet characters (U+2022), so the mask comes from the
    // caller and the field is not given a password here.
    v->addWidget(new CopyableSecretField({QStringLiteral("lock"), QStringLiteral("Password"), QString(8, QChar(0x2022)),
                                          true, false, std::nullopt, [] {}, [] {}}));
    // Unlike the other rows this one passes readable text, sets the second flag and fills the
    // optional number, which together give the revealed state with its ring.
    v->addWidget(new CopyableSecretField({QStringLiteral("lock"), QStringLiteral("PIN (revealed, ring)"),
                                          QStringLiteral("4711"), true, true, 20000, [] {}, [] {}}));
    auto* copied = new CopyableSecretField({QStringLiteral("security"), QString::fromUtf8("パスワード (copied)"),
                                            QString(4, QChar(0x2022)), true, false, std::nullopt, [] {}, [] {}});
    // Triggered from code because nobody clicks in a shot; it puts this one field into its copied
    // state before the page is shown.
    copied->copy();
    v->addWidget(copied);
    v->addStretch(1);
    w->show();
    return w;
});

static gallery::GalleryShotRegistration curtain(QStringLiteral("display-amount-curtain"), [](QWidget*) -> QWidget* {
    QWidget* w = page(QSize(900, 300));
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(24);
    // Each pass builds its own content, since a widget can have only one parent. The order false,
    // true puts the open curtain on the left and the closed one on the right.
    for (bool hidden : {false, true}) {
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        // The four lines vary how an amount sits in its text: two amounts with the currency after
        // them, the same in a FittingText, one inside Arabic, and one with the currency sign in
        // front next to one with it behind.
        v->addWidget(
            new AppText(QStringLiteral("Open balance: 1.250,00 € of 3.400,00 €"), AppTextStyles::bodyMedium()));
        v->addWidget(new FittingText(QStringLiteral("Paid today 480,00 € by card, 120,00 € cash"),
                                     AppTextStyles::bodySmall(), 1));
        v->addWidget(new AppText(QString::fromUtf8("المبلغ 250 €"), AppTextStyles::bodyMedium(), 1));
        v->addWidget(new AppText(QString::fromUtf8("合計 ¥12,000 と 80 €"), AppTextStyles::bodyMedium(), 1));
        auto* col = new QVBoxLayout;
        col->addWidget(new AmountHidingCurtain(content, hidden, [] {}));
        col->addWidget(caption(hidden ? QStringLiteral("hidden") : QStringLiteral("shown"), w));
        row->addLayout(col);
    }
    w->show();
    return w;
});

}  // namespace
