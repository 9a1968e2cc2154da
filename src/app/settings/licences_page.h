#pragma once
// The licences page of the about dialog: every entry of the licence registry, read when the
// page opens, its package names above its text.
#include "ui/display/app_scaffold.h"

#include <QPointer>
#include <QStringList>

namespace qw {

class CenteredScrollBody;

class LicencesPage : public AppScaffold {
    Q_OBJECT
public:
    explicit LicencesPage(QWidget* parent = nullptr);

    // The entries as listed: the package names of each, and its text.
    QStringList shownPackages() const;
    QStringList shownTexts() const;

private:
    void build();

    QPointer<CenteredScrollBody> scroll_;
};

}  // namespace qw
