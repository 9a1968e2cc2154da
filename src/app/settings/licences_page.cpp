/*
 * Shows the registered licences as a scrolling page, one heading with package names and one text
 * block per entry. The constructor prepares an empty column and build fills it, then fills it
 * again whenever the theme or language changes. The two list functions read back what the widgets
 * currently show.
 */
#include "app/settings/licences_page.h"

#include "app/asset_licences.h"
#include "core/translations.h"
#include "ui/app_colors.h"
#include "ui/box_layouts.h"
#include "ui/display/app_text.h"
#include "ui/sheets/page_bodies.h"
#include "ui/style/metrics.h"
#include "ui/theme_rebuilder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qw {

namespace {
constexpr int kMaxWidth = 760;
}

LicencesPage::LicencesPage(QWidget* parent)
    : AppScaffold(translate(QStringLiteral("settings.licences_title")), new QWidget, parent) {
    setObjectName(QStringLiteral("licencesPage"));
    // Has to come before build, which takes this layout for granted when it clears and refills the
    // page.
    bareColumn(body());
    // Colours and the translated title are fixed when the widgets are made, so a change needs a
    // full rebuild.
    followThemeAndLanguage(this, [this] { build(); });
    build();
}

void LicencesPage::build() {
    setTitle(translate(QStringLiteral("settings.licences_title")));
    QLayout* holder = body()->layout();
    while (QLayoutItem* item = holder->takeAt(0)) {
        // The old widgets live on until control returns to the event loop. Replacing scroll_ below
        // keeps them out of the lists read afterwards.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QList<QWidget*> children;
    for (const LicenceEntry& entry : LicenceRegistry::instance().entries()) {
        auto* name = new AppText(entry.packages.join(QStringLiteral(", ")), AppTextStyles::titleMedium());
        name->setObjectName(QStringLiteral("licencePackages"));
        auto* text = new QLabel(entry.text);
        text->setObjectName(QStringLiteral("licenceText"));
        // Left to itself, QLabel guesses the format and could take angle brackets in a licence for
        // markup.
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        // Licence texts are often copied into a request or a notice.
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setContentsMargins(0, 0, 0, Spacing::lg);
        applyTextStyle(text, AppTextStyles::bodySmall().withColor(AppColors::textSecondary()));
        children << name << text;
    }
    CenteredScrollBodyOptions o;
    o.padding = QMargins(Spacing::md, Spacing::md, Spacing::md, Spacing::lg);
    o.maxWidth = kMaxWidth;
    scroll_ = new CenteredScrollBody(children, o, body());
    // Spacing is set if the column really has a vertical box layout; with another kind the page is
    // still shown.
    if (auto* column = qobject_cast<QVBoxLayout*>(scroll_->column()->layout())) column->setSpacing(Spacing::sm);
    holder->addWidget(scroll_);
}

// Finds the headings by the object name set in build, so renaming it there without changing it
// here would give an empty list.
QStringList LicencesPage::shownPackages() const {
    QStringList out;
    if (!scroll_) return out;
    for (AppText* t : scroll_->column()->findChildren<AppText*>(QStringLiteral("licencePackages"))) out << t->text();
    return out;
}

QStringList LicencesPage::shownTexts() const {
    QStringList out;
    if (!scroll_) return out;
    for (QLabel* l : scroll_->column()->findChildren<QLabel*>(QStringLiteral("licenceText"))) out << l->text();
    return out;
}

}  // namespace qw
