/*
 * Builds a scrolling document page from translation keys. LegalPage keeps the title key, icon
 * name, section keys and back callback, and build() turns them into widgets; the two pages at the
 * end differ only in the values and object name they supply. Because keys are stored and not
 * translated texts, build() can run again after a theme or language change: it empties the page's
 * layout and makes the contents anew. The layout therefore has to exist before the first build().
 */
#include "features/onboarding/legal_pages.h"

#include "core/translations.h"
#include "features/onboarding/setup_widgets.h"
#include "ui/app_icons.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/style/setup_style.h"
#include "ui/style/style_sheets.h"
#include "ui/theme_rebuilder.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qw {

namespace {

// Paints its own tinted frame and leaves its contents to the layout set on it. The colour is read
// on each paint.
class ContactBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::primary();
        fill.setAlphaF(SetupMetrics::contactFillAlpha);
        QColor border = Palette::primary();
        border.setAlphaF(SetupMetrics::contactBorderAlpha);
        p.setPen(QPen(border, 1));
        p.setBrush(fill);
        // The half-pixel inset keeps the 1-wide border inside the widget: at a width of 100 the
        // outline runs from 0.5 to 99.5, so the stroke covers 0 to 1 and 99 to 100 and is not cut
        // off at the edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SetupMetrics::contactRadius,
                          SetupMetrics::contactRadius);
    }
};

// The page's back button: the base class handles the tap, this class supplies the arrow and the
// shape.
class BackArrow : public PaintedControl {
public:
    explicit BackArrow(std::function<void()> onTap, QWidget* parent = nullptr) : PaintedControl(parent) {
        setObjectName(QStringLiteral("legalBack"));
        setOnTap(std::move(onTap));
        setFixedSize(ControlHeight::small + Spacing::sm, ControlHeight::small + Spacing::sm);
    }

protected:
    // The widget is a fixed square, so half its height as radius makes the box a full circle.
    CornerRadii boxRadius() const override { return CornerRadii::all(height() / 2.0); }
    void paintBox(QPainter& p, const QRectF& box) override {
        p.setRenderHint(QPainter::Antialiasing);
        const double s = SetupMetrics::iconSize;
        AppIcons::paint(p, QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s),
                        QStringLiteral("arrow_back"), Palette::textPrimary());
    }
};

// Turns short names into translation keys: "tracking" becomes "legal.tracking". Names are read as
// Latin-1, so keep them plain ASCII.
QStringList sectionKeys(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* n : names) out << QStringLiteral("legal.") + QString::fromLatin1(n);
    return out;
}

}  // namespace

// The list order is the order on the page. A name added here needs two translations, for example
// "legal.tracking" for the heading and "legal.tracking_text" for the body. The list is built on
// the first call and the reference stays valid afterwards.
const QStringList& privacyPolicySections() {
    static const QStringList s =
        sectionKeys({"privacy_intro", "data_collection", "data_usage", "data_sharing", "data_controller",
                     "data_security", "tracking", "your_rights", "ai_processing", "data_retention", "communication"});
    return s;
}

const QStringList& termsSections() {
    static const QStringList s =
        sectionKeys({"acceptance", "license", "user_responsibilities", "fiscal_disclaimer", "ip_rights",
                     "warranty_disclaimer", "indemnification", "termination", "severability", "data_processing"});
    return s;
}

// The bottom margin belongs to the section itself, which is why the page's content layout can use
// a spacing of 0 and still keep sections apart.
QWidget* legalSection(const QString& heading, const QString& body, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* lay = new QVBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, Spacing::lg);
    lay->setSpacing(Spacing::xs);
    lay->addWidget(setupText(heading, AppTextStyles::bodyMedium().withWeight(700), Palette::textPrimary()));
    TextStyle text = AppTextStyles::bodySmall();
    text.lineHeight = 1.6;
    lay->addWidget(setupText(body, text, Palette::textSecondary()));
    return w;
}

LegalPage::LegalPage(QString titleKey, QString icon, QStringList sections, std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      titleKey_(std::move(titleKey)),
      icon_(std::move(icon)),
      sections_(std::move(sections)),
      back_(std::move(back)) {
    // Makes Qt fill the page with the palette's Window colour, which build() sets.
    setAutoFillBackground(true);
    // Constructing the layout with the page as parent installs it, and build() reaches it through
    // layout(). It stays for the page's whole life; just its items are replaced.
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    build();
    followThemeAndLanguage(this, [this] { build(); });
}

void LegalPage::goBack() {
    if (back_) back_();
}

// Runs once from the constructor and again on theme or language changes, so it must leave no trace
// of the previous run. A rebuild also makes a new scroll area, which starts at the top.
void LegalPage::build() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Palette::background());
    setPalette(pal);
    // takeAt() hands over the item but not the widget, so both need deleting. The layout's direct
    // items are the top bar and the scroll area, and deleting those takes their children along.
    // deleteLater() puts the widgets' end off until control returns to the event loop, so a
    // handler still running on one of them can finish.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    auto* top = new QWidget();
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(Spacing::sm, Spacing::sm, Spacing::sm, 0);
    topRow->addWidget(new BackArrow([this] { goBack(); }, top));
    topRow->addStretch(1);
    layout()->addWidget(top);

    auto* content = new QWidget();
    auto* lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, Spacing::xxxl, 0, Spacing::xxxl);
    lay->setSpacing(0);
    auto* iconRow = new QHBoxLayout();
    iconRow->addStretch(1);
    iconRow->addWidget(new IconView(icon_, SetupMetrics::legalIconSize, Palette::primary, content));
    iconRow->addStretch(1);
    lay->addLayout(iconRow);
    lay->addSpacing(Spacing::md);
    auto* title =
        setupText(translate(titleKey_), AppTextStyles::displaySmall(), Palette::textPrimary(), Qt::AlignHCenter);
    title->setObjectName(QStringLiteral("legalTitle"));
    lay->addWidget(title);
    lay->addSpacing(Spacing::sm);
    lay->addWidget(setupText(translate(QStringLiteral("legal.last_updated")), AppTextStyles::bodySmall(),
                             Palette::textSecondary(), Qt::AlignHCenter));
    lay->addSpacing(Spacing::xxxl);
    // Each key is looked up twice: "legal.license" gives the heading and "legal.license_text" the
    // body.
    for (const QString& key : sections_)
        lay->addWidget(legalSection(translate(key), translate(key + QStringLiteral("_text")), content));
    lay->addSpacing(Spacing::xxxl);
    auto* contact = new ContactBox(content);
    auto* contactLay = new QVBoxLayout(contact);
    contactLay->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    contactLay->setSpacing(Spacing::sm);
    auto* contactHead = new QHBoxLayout();
    contactHead->setSpacing(Spacing::sm);
    contactHead->addWidget(new IconView(QStringLiteral("support_agent"), Spacing::xxl, Palette::primary, contact));
    contactHead->addWidget(setupText(translate(QStringLiteral("legal.contact_us")),
                                     AppTextStyles::bodyMedium().withWeight(700), Palette::textPrimary()),
                           1);
    contactLay->addLayout(contactHead);
    contactLay->addWidget(
        setupText(translate(QStringLiteral("legal.contact_text")), AppTextStyles::bodySmall(), Palette::textPrimary()));
    lay->addWidget(contact);
    lay->addStretch(1);

    auto* centred = new QWidget();
    auto* row = new QHBoxLayout(centred);
    // The body's own padding on every side, outside the content's 32 at top and bottom.
    row->setContentsMargins(Spacing::lg, Spacing::lg, Spacing::lg, Spacing::lg);
    // The stretches of 1, 100 and 1 centre the content: a row with 1020 to share gives it 1000 and
    // leaves 10 on either side. Once the content reaches its maximum width, the remaining space is
    // split evenly between the sides.
    content->setMaximumWidth(SetupMetrics::legalMaxWidth);
    row->addStretch(1);
    row->addWidget(content, 100);
    row->addStretch(1);
    auto* area = new QScrollArea();
    area->setObjectName(QStringLiteral("legalScroll"));
    area->setWidget(centred);
    // Lets the content follow the viewport's width, so long texts wrap to it; without this the
    // body would keep its own size hint.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    StyleSheets::applyAppScrollArea(area);
    layout()->addWidget(area);
}

PrivacyPolicyPage::PrivacyPolicyPage(std::function<void()> back, QWidget* parent)
    : LegalPage(QStringLiteral("common.privacy_policy"), QStringLiteral("privacy_tip"), privacyPolicySections(),
                std::move(back), parent) {
    setObjectName(QStringLiteral("privacyPolicyPage"));
}

TermsPage::TermsPage(std::function<void()> back, QWidget* parent)
    : LegalPage(QStringLiteral("legal.terms_of_service"), QStringLiteral("description"), termsSections(),
                std::move(back), parent) {
    setObjectName(QStringLiteral("termsPage"));
}

}  // namespace qw
