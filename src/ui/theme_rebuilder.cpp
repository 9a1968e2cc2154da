#include "ui/theme_rebuilder.h"

#include "ui/theme_service.h"

#include <QVBoxLayout>

namespace qw {

ThemeRebuilder::ThemeRebuilder(std::function<QWidget*()> build, QWidget* parent)
    : QWidget(parent), build_(std::move(build)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    connect(&ThemeService::instance(), &ThemeService::changed, this, &ThemeRebuilder::rebuild);
}

void ThemeRebuilder::rebuild() {
    QWidget* next = build_ ? build_() : nullptr;
    if (child_) {
        layout()->removeWidget(child_);
        child_->hide();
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
