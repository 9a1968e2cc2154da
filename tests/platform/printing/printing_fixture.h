/*
 * Gives each printing test its own PrinterService preferences, an empty PrinterRegistry and a
 * record of the log lines. The service, registry and log sink are shared by the whole process, so
 * SetUp installs the private state and TearDown has to undo it.
 */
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

// The printer service on a private preference file and an empty registry while it lives.
class PrinterPrefsScope {
public:
    PrinterPrefsScope() {
        prefs = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        PrinterService::Deps deps;
        deps.preferences = [this] { return prefs.get(); };
        PrinterService::instance().configure(deps);
        PrinterRegistry::instance().reset();
    }
    // The service's preferences callback captures this scope, so the service is reset before the
    // members go. After that prefs is destroyed before dir, and QSettings can still write its
    // file.
    ~PrinterPrefsScope() {
        PrinterService::resetInstance();
        PrinterRegistry::instance().reset();
    }
    bool valid() const { return dir.isValid(); }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> prefs;
};

class PrintingFixture : public ::testing::Test {
public:
    void SetUp() override {
        scope = std::make_unique<PrinterPrefsScope>();
        ASSERT_TRUE(scope->valid());
        prefs = scope->prefs.get();
        // The sink captures the fixture, so TearDown removes it before anything else.
        log::setSink([this](const QString& l) { logLines << l; });
    }
    void TearDown() override {
        log::setSink({});
        scope.reset();
    }
    QStringList logged(const QString& prefix) const {
        QStringList out;
        for (const QString& l : logLines)
            if (l.startsWith(prefix)) out << l;
        return out;
    }

    std::unique_ptr<PrinterPrefsScope> scope;
    // Borrowed from scope; not valid after TearDown.
    QSettings* prefs = nullptr;
    QStringList logLines;
};

}  // namespace qw::testing
