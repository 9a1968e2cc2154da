#pragma once
// Sets an environment variable for one scope and puts the previous value
// (or its absence) back.
#include <QByteArray>
#include <QtGlobal>

namespace qw::test {

class EnvScope {
public:
    EnvScope(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvScope() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

}  // namespace qw::test
