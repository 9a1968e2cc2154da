#pragma once
#include "ui/app_text_styles.h"

#include <QString>

class QStackedLayout;
class QWidget;

namespace qw {

class AppText;

// A record page's first two pages, added to its stack in this order: a spinner while the record
// loads, and a centred text for a record that does not exist (or no longer does).
struct DetailStatusPages {
    QWidget* spinner = nullptr;
    QWidget* notFound = nullptr;
    AppText* notFoundText = nullptr;
};
DetailStatusPages addDetailStatusPages(QStackedLayout* stack, QWidget* holder, const QString& notFoundText,
                                       const TextStyle& style = AppTextStyles::bodyLarge());

}  // namespace qw
