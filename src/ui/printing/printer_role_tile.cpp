/*
 * Shows one printer role as a tappable card whose second line follows the printer registry. Each
 * registry change, and the construction itself, starts reload(), which has the printer service
 * load the role and then lets show() read the result from the registry. loads_ counts the loads
 * still running, so the tile can tell "not known yet" from "none stored". A tap runs the tile's
 * own action or the role's settings sheet, then reports through onChanged.
 */
#include "ui/printing/printer_role_tile.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/translations.h"
#include "platform/printing/printer_service.h"
#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace qw {

PrinterRoleTile::PrinterRoleTile(PrinterRole role, QString title, QString icon, Options options, QWidget* parent)
    : QWidget(parent), role_(role), title_(std::move(title)), options_(std::move(options)) {
    setObjectName(QStringLiteral("printerRoleTile_") + memberName(role));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(icon, IconSize::lg, Palette::primary, body));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    titleText_ = new AppText(title_, AppTextStyles::bodyMediumStrong(), 1, body);
    subtitleText_ = new AppText(QString(), AppTextStyles::caption(), 1, body);
    subtitleText_->setObjectName(QStringLiteral("printerRoleSubtitle"));
    texts->addWidget(titleText_);
    texts->addWidget(subtitleText_);
    row->addLayout(texts, 1);
    row->addWidget(new IconView(QStringLiteral("chevron_right"), IconSize::md, Palette::textMuted, body));
    surface_ = new TappableSurface(
        body, [this] { detach(onTap(), this, QStringLiteral("[PrinterRoleTile]")); }, {}, Radius::card, this);
    surface_->setAccessibleName(title_);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface_);
    followTheme(this, [this] { restyle(); });
    restyle();
    // Connected before the first load, so a change that arrives during that load is not missed.
    // The signal's argument is ignored: any change reloads the tile.
    connect(&PrinterRegistry::instance(), &PrinterRegistry::changed, this,
            [this](int) { detach(reload(), this, QStringLiteral("[PrinterRoleTile]")); });
    detach(reload(), this, QStringLiteral("[PrinterRoleTile]"));
}

QString PrinterRoleTile::subtitleForTest() const { return subtitleText_->text(); }

void PrinterRoleTile::restyle() {
    surface_->setBackground(options_.background.value_or(Palette::background()), Palette::border());
    titleText_->setStyle(AppTextStyles::bodyMediumStrong().withWeight(600));
    subtitleText_->setStyle(AppTextStyles::caption().withColor(Palette::textSecondary()));
}

// Only sets the subtitle, although the name hides QWidget::show() in this class.
void PrinterRoleTile::show() {
    PrinterRegistry& registry = PrinterRegistry::instance();
    // Blank while the first load runs, so the "none selected" text does not flash up before the
    // answer. With an entry present, the known name stays during a reload.
    if (loading() && !registry.hasEntry(role_)) {
        subtitleText_->setText(QString());
        return;
    }
    const std::optional<PrinterConfig> config = registry.entry(role_);
    if (config && !config->name.isEmpty())
        subtitleText_->setText(config->name);
    else
        subtitleText_->setText(options_.placeholder.value_or(translate(QStringLiteral("printing.none_selected"))));
}

QCoro::Task<void> PrinterRoleTile::reload() {
    const LifeGuard alive(this);
    // A counter, since reloads can overlap: with two running, the first to end takes it from 2 to
    // 1 and loading() stays true.
    ++loads_;
    show();
    try {
        auto loading = PrinterService::instance().loadPrinter(role_);
        // The returned config is not used; show() reads the registry instead. A failure is logged
        // and the registry's current state is shown.
        co_await std::move(loading);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("[PrinterRoleTile] yazıcı okunamadı: ") + errorText(e));
    }
    if (!alive) co_return;
    --loads_;
    show();
    emit reloaded();
}

QCoro::Task<void> PrinterRoleTile::onTap() {
    QPointer<PrinterRoleTile> self(this);
    if (options_.onTap) {
        auto running = options_.onTap(this);
        co_await std::move(running);
    } else {
        auto showing = showPrinterSlotSheet(this, role_);
        co_await std::move(showing);
    }
    // options_ belongs to the tile, which may have been destroyed while the action ran, so self is
    // tested first. The callback also runs when the sheet was dismissed without a change.
    if (self && options_.onChanged) options_.onChanged();
}

}  // namespace qw
