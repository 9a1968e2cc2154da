#pragma once
#include "core/invoice_settings.h"
#include "ui_test_support.h"

namespace qw::test {

// A shown window whose document settings use "€", so hidden amounts next to it are found.
class EuroUiFixture : public UiFixture {
public:
    void SetUp() override {
        UiFixture::SetUp();
        auto s = std::make_shared<InvoiceSettings>();
        s->currencySymbol = QStringLiteral("€");
        setInvoiceSettingsProvider([s] { return s; });
    }
    void TearDown() override {
        setInvoiceSettingsProvider({});
        UiFixture::TearDown();
    }
};

}  // namespace qw::test
