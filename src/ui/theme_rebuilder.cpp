/*
 * Replaces a single child widget with a freshly built one on each theme or language signal. The
 * constructor only connects, so child() is null until the first rebuild.
 */
#include "ui/theme_rebuilder.h"

#include "core/translations.h"
#include "ui/theme_service.h"

#include <QVBoxLayout>

namespace qw {

void followThemeAndLanguage(QObject* context, std::function<void()> rebuild) {
    QObject::connect(&ThemeService::instance(), &ThemeService::changed, context, rebuild);
    // Moved only in this second connection; the first one needed its own copy.
    QObject::connect(&Translations::instance(), &Translations::languageChanged, context, std::move(rebuild));
}

ThemeRebuilder::ThemeRebuilder(std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent), build_(std::move(build)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    followThemeAndLanguage(this, [this] { rebuild(); });
}

void ThemeRebuilder::rebuild() {
    QWidget* next = build_ ? build_() : nullptr;
    if (child_) {
        layout()->removeWidget(child_);
        child_->hide();
        // Deletion waits for the event loop, because a rebuild may start from a signal of the old
        // child.
        child_->deleteLater();
    }
    child_ = next;
    ++builds_;
    if (child_) {
        child_->setParent(this);
        layout()->addWidget(child_);
        child_->show();
    }
}

}  // namespace qw
