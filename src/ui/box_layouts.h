#pragma once
// Box layouts without margins of their own, for the cards and sections that pad their
// content themselves.
#include <QMargins>

class QHBoxLayout;
class QVBoxLayout;
class QWidget;

namespace qw {

QVBoxLayout* bareColumn(QWidget* owner, int spacing = 0, QMargins margins = {});
QHBoxLayout* bareRow(QWidget* owner, int spacing = 0, QMargins margins = {});

}  // namespace qw
