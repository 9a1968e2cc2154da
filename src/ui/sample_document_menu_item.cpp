/*
 * Builds a tappable row from an icon and a label, and reports its sample type through the callback
 * when tapped. The type is passed on as given, without being checked or interpreted here. The
 * border colour is set at construction and again on each theme change.
 */
#include "ui/sample_document_menu_item.h"

#include "ui/app_text_styles.h"
#include "ui/display/app_text.h"
#include "ui/display/display_kit.h"
#include "ui/style/metrics.h"
#include "ui/style/palette.h"
#include "ui/tappable_surface.h"
#include "ui/theme_service.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qw {

SampleDocumentMenuItem::SampleDocumentMenuItem(const QString& icon, const QString& label, QString sampleType,
                                               std::function<void(const QString&)> onSample, QWidget* parent)
    : QWidget(parent), sampleType_(std::move(sampleType)) {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::md);
    row->addWidget(new IconView(icon, IconSize::lg, Palette::primary, content), 0, Qt::AlignVCenter);
    row->addWidget(new AppText(label, AppTextStyles::bodyMedium(), 1, content), 1, Qt::AlignVCenter);
    // Keeps the icon and label from receiving mouse events, so a press anywhere on the row reaches
    // the surface around them.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);

    surface_ = new TappableSurface(
        content,
        [this, onSample = std::move(onSample)] {
            // An empty callback is allowed and makes the tap do nothing.
            if (onSample) onSample(sampleType_);
        },
        {}, Radius::card, this);
    surface_->setAccessibleName(label);
    auto* column = new QVBoxLayout(this);
    // The gap below the box belongs to the entry itself, so entries stacked without spacing still
    // stand apart.
    column->setContentsMargins(0, 0, 0, Spacing::sm);
    column->setSpacing(0);
    column->addWidget(surface_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Needs surface_, so it can run only after the surface has been created.
    applyColors();
    connect(&ThemeService::instance(), &ThemeService::changed, this, [this] { applyColors(); });
}

// Gives no fill, only a border. The colour is looked up on each call, which is why calling this
// again is enough after a theme change.
void SampleDocumentMenuItem::applyColors() { surface_->setBackground(std::nullopt, Palette::border()); }

SampleDocumentMenuItem* sampleDocumentMenuItem(const QString& icon, const QString& label, const QString& sampleType,
                                               std::function<void(const QString&)> onSample, QWidget* parent) {
    return new SampleDocumentMenuItem(icon, label, sampleType, std::move(onSample), parent);
}

}  // namespace qw
