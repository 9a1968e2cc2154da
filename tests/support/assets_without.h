#pragma once
// Points the program at a copy of its assets folder that lacks the named files,
// for one scope: every other entry is a link to the real one.
#include "core/translations.h"
#include "support/env_scope.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace qw::test {

class AssetsWithout {
public:
    explicit AssetsWithout(const QStringList& missing) {
        const QDir real(assetsDir());
        for (const QString& entry : real.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (!missing.contains(entry)) QFile::link(real.absoluteFilePath(entry), dir_.filePath(entry));
        env_ = std::make_unique<EnvScope>("QW_ASSETS_DIR", QFile::encodeName(dir_.path()));
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<EnvScope> env_;
};

}  // namespace qw::test
