#pragma once
// An entry of the document settings' sample menu: the icon and label of a sample type in an
// outlined full-width box; a tap asks for that sample ("invoice", "credit_note", "receipt",
// "receipt_refund").
#include <QString>
#include <QWidget>
#include <functional>

namespace qw {

class TappableSurface;

class SampleDocumentMenuItem : public QWidget {
    Q_OBJECT
public:
    SampleDocumentMenuItem(const QString& icon, const QString& label, QString sampleType,
                           std::function<void(const QString&)> onSample, QWidget* parent = nullptr);
    QString sampleType() const { return sampleType_; }
    TappableSurface* surface() const { return surface_; }

private:
    void applyColors();

    QString sampleType_;
    TappableSurface* surface_;
};

// The entry as the document settings build it.
SampleDocumentMenuItem* sampleDocumentMenuItem(const QString& icon, const QString& label, const QString& sampleType,
                                               std::function<void(const QString&)> onSample, QWidget* parent = nullptr);

}  // namespace qw
