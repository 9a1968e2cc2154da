#pragma once
#include "ui/app_text_styles.h"

#include <QString>

class QStackedLayout;
class QWidget;

namespace qw {

class AppText;
class SpinnerView;

// A record page's first two pages, added to its stack in this order: a spinner while the record
// loads, and a centred text for a record that does not exist (or no longer does).
struct DetailStatusPages {
    QWidget* spinner = nullptr;
    QWidget* notFound = nullptr;
    AppText* notFoundText = nullptr;
};
DetailStatusPages addDetailStatusPages(QStackedLayout* stack, QWidget* holder, const QString& notFoundText,
                                       const TextStyle& style = AppTextStyles::bodyLarge());

// A form's first page while its record loads, added to its stack: a spinner in the middle.
SpinnerView* addFormWaitingPage(QStackedLayout* stack);

}  // namespace qw
