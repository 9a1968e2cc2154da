#pragma once
// Printing tests: a private preference file and the log lines.
#include "core/log.h"
#include "platform/printing/printer_service.h"

#include "receipt_pdf.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace qw::testing {

class PrintingFixture : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prefs = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        PrinterService::Deps deps;
        deps.preferences = [this] { return prefs.get(); };
        PrinterService::instance().configure(deps);
        PrinterRegistry::instance().reset();
        log::setSink([this](const QString& l) { logLines << l; });
    }
    void TearDown() override {
        log::setSink({});
        PrinterService::resetInstance();
        PrinterRegistry::instance().reset();
    }
    QStringList logged(const QString& prefix) const {
        QStringList out;
        for (const QString& l : logLines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
    QStringList logLines;
};

}  // namespace qw::testing
