#pragma once
// The modal dialog of a long task that reports its progress. The task owns the observable
// values and updates them; the caller opens the dialog before the task and closes it after.
// The user cannot close it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "ui/overlay_host.h"

class QVariantAnimation;

namespace qw {

class AppText;

// A value the task changes and the dialog follows.
class ObservableNumber : public QObject {
    Q_OBJECT
public:
    explicit ObservableNumber(double value = 0, QObject* parent = nullptr) : QObject(parent), value_(value) {}
    double value() const { return value_; }
    void set(double value) {
        value_ = value;
        emit changed();
    }
signals:
    void changed();

private:
    double value_;
};

class ObservableText : public QObject {
    Q_OBJECT
public:
    explicit ObservableText(QString value = {}, QObject* parent = nullptr) : QObject(parent), value_(value) {}
    QString value() const { return value_; }
    void set(const QString& value) {
        value_ = value;
        emit changed();
    }
signals:
    void changed();

private:
    QString value_;
};

// What the dialog shows for a raw progress value: the bar's state and the percentage text.
struct ProgressView {
    bool indeterminate = true;
    double value = 0;  // clamped to 0 .. 1
    QString percent;   // the whole percentage, placed by the document settings
};
ProgressView progressView(double raw);

class ProgressDialog : public OverlayEntry {
    Q_OBJECT
public:
    ProgressDialog(QString title, ObservableNumber* progress, ObservableText* message = nullptr,
                   QWidget* parent = nullptr);

    const ProgressView& view() const { return view_; }
    AppText* percentText() const { return percent_; }
    AppText* messageText() const { return message_; }
    QWidget* card() const { return card_; }
    // The moving segment's phase (0 .. 1) while indeterminate.
    double sweep() const;

    void placeInOverlay(const QRect& windowRect) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    void refreshProgress();
    void refreshMessage();

    QPointer<ObservableNumber> progress_;
    QPointer<ObservableText> messageSource_;
    ProgressView view_;
    QWidget* card_;
    QWidget* bar_;
    AppText* percent_;
    AppText* message_ = nullptr;
    QVariantAnimation* sweep_;
};

// Shows the dialog over the context's window; the caller removes it with closeProgressDialog.
ProgressDialog* showProgressDialog(QWidget* context, const QString& title, ObservableNumber* progress,
                                   ObservableText* message = nullptr);
void closeProgressDialog(ProgressDialog* dialog);

}  // namespace qw
