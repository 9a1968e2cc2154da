#pragma once
#include <QWidget>
#include <exception>
#include <functional>

namespace qw {

class AppButton;
class AppText;

// What a data list says when loading failed: no connection, or that the data could not be
// loaded. The error's own text is never shown.
QString dataLoadErrorMessageKey(const std::exception_ptr& error);

// Shown by a data list in place of its content when loading failed: an icon, the message and
// a retry button (inactive without onRetry).
class DataLoadErrorView : public QWidget {
    Q_OBJECT
public:
    DataLoadErrorView(const std::exception_ptr& error, std::function<void()> onRetry, QWidget* parent = nullptr);
    AppText* messageText() const { return message_; }
    AppButton* retryButton() const { return retry_; }

private:
    AppText* message_;
    AppButton* retry_;
};

// The last cell of a list while its next page loads: a small turning arc.
class LoadingMoreIndicator : public QWidget {
    Q_OBJECT
public:
    explicit LoadingMoreIndicator(QWidget* parent = nullptr);
};

// "Print now · <printer>".
QString printNowLabel(const QString& printerName);

// The bar at the bottom of a document preview when a printer is set up for the document.
class PrintNowBar : public QWidget {
    Q_OBJECT
public:
    PrintNowBar(const QString& printerName, std::function<void()> onPrint, QWidget* parent = nullptr);
    AppButton* button() const { return button_; }

private:
    AppButton* button_;
};

}  // namespace qw
