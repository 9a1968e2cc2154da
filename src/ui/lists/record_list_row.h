#pragma once
#include "ui/lists/animated_row_reveal.h"

class QVariantAnimation;

namespace qw {

class RowHighlightVeil;

// The default animated row of a record list: grows in (and is tinted for a
// moment) when the record is new, shrinks out while it is being removed and
// then reports the removal. In a grid the tile fades and scales instead of
// changing height.
class RecordListRow : public AnimatedRowReveal {
    Q_OBJECT
public:
    // onRemoved is given only while the row is removing.
    RecordListRow(QWidget* child, bool isNew, bool removing, bool inGrid, std::function<void()> onRemoved = {},
                  QWidget* parent = nullptr);

    void setRemoving(bool removing, std::function<void()> onRemoved = {});
    bool removing() const { return hiding(); }
    bool highlighted() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void hiddenChanged() override;

private:
    RowHighlightVeil* veil_ = nullptr;
    QVariantAnimation* highlightHold_ = nullptr;
    QVariantAnimation* highlightFade_ = nullptr;
};

}  // namespace qw
