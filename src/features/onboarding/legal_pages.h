#pragma once
// The privacy policy and the terms of service: read-only pages that signed-out users can
// open too.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace qw {

// The heading keys of each page's sections, in order; a section's text key is its heading
// key followed by "_text".
const QStringList& privacyPolicySections();
const QStringList& termsSections();

// One section: a bold heading above its text.
QWidget* legalSection(const QString& heading, const QString& body, QWidget* parent = nullptr);

class LegalPage : public QWidget {
    Q_OBJECT
public:
    // back: closes the page when another lies beneath it; otherwise it goes to sign-in.
    LegalPage(QString titleKey, QString icon, QStringList sections, std::function<void()> back,
              QWidget* parent = nullptr);
    void goBack();

private:
    void build();
    QString titleKey_;
    QString icon_;
    QStringList sections_;
    std::function<void()> back_;
};

class PrivacyPolicyPage : public LegalPage {
    Q_OBJECT
public:
    explicit PrivacyPolicyPage(std::function<void()> back, QWidget* parent = nullptr);
};

class TermsPage : public LegalPage {
    Q_OBJECT
public:
    explicit TermsPage(std::function<void()> back, QWidget* parent = nullptr);
};

}  // namespace qw
