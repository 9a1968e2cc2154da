#pragma once
// The stock forms' choice of whether a typed cost includes purchase tax, at which rate, with a
// preview of the net cost.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/painted_control.h"

class QVariantAnimation;

namespace qw {

class AppText;
class SettingFeed;
class WrapLayout;

// A segment or rate chip: accent-tinted with a 2 px accent border when chosen, page fill with a
// hairline otherwise; the change fades over 200 ms.
class BasisChoice : public PaintedControl {
    Q_OBJECT
public:
    BasisChoice(QString label, bool selected, int padV, std::function<void()> onTap, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    QString label() const { return label_; }
    QSize sizeHint() const override;

protected:
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    QString label_;
    bool selected_;
    int padV_;
    QVariantAnimation* fade_;
};

struct PurchaseBasisInputs {
    QString basis = QStringLiteral("net");  // "net" or "gross"
    std::optional<double> taxRate;
    double amount = 0;  // the cost field's amount, 0 when empty or unreadable
};

class PurchaseBasisEditor : public QWidget {
    Q_OBJECT
public:
    PurchaseBasisEditor(PurchaseBasisInputs inputs, std::function<void(const QString&)> onBasisChanged,
                        std::function<void(double)> onTaxRateChanged, QWidget* parent = nullptr);
    ~PurchaseBasisEditor() override;
    // The host passes new inputs whenever the basis, the rate or its cost text changes.
    void setInputs(PurchaseBasisInputs inputs);

    const QList<BasisChoice*>& segments() const { return segments_; }
    const QList<BasisChoice*>& chips() const { return chips_; }
    std::vector<double> shownRates() const { return shownRates_; }
    // Empty while no preview shows.
    QString previewText() const;
    // The net preview line (hidden while no preview shows).
    AppText* preview() const { return preview_; }

private:
    void rebuild();

    PurchaseBasisInputs inputs_;
    std::function<void(const QString&)> onBasisChanged_;
    std::function<void(double)> onTaxRateChanged_;
    std::optional<std::vector<double>> streamRates_;
    std::unique_ptr<SettingFeed> feed_;
    QList<BasisChoice*> segments_;
    QList<BasisChoice*> chips_;
    std::vector<double> shownRates_;
    QWidget* chipBox_;
    WrapLayout* chipLayout_;
    AppText* preview_;
    QWidget* previewGap_;
};

}  // namespace qw
