#pragma once
// A client in the client selection sheet: avatar with initials, name and company, and a chip
// with the first phone number and how many more there are. Under the pointer its border takes
// the avatar colour and the card lifts; a tap takes the client.
#include "features/records/client.h"
#include "ui/flag_control.h"

#include <optional>

namespace qw {

class ClientSelectionTile : public FlagControl {
    Q_OBJECT
public:
    ClientSelectionTile(Client client, std::function<void()> onTap, QWidget* parent = nullptr);

    bool hovered() const { return flag(); }
    // What the phone chip shows: the first number and the "+n" of the others; none without numbers.
    std::optional<QString> chipNumber() const;
    QString chipMore() const;
    QColor avatarColor() const { return color_; }

    QSize sizeHint() const override;

protected:
    QRectF box() const override;
    CornerRadii boxRadius() const override;
    void paintBox(QPainter& p, const QRectF& box) override;

private:
    Client client_;
    QStringList phones_;
    QColor color_;
};

}  // namespace qw
