#pragma once
// co_await the next emission of a signal, private signals included.
// qCoro(sender, &Class::signal) binds every signal argument, and a private signal's
// QPrivateSignal tag arrives as a null reference (undefined behaviour); this connects
// a slot that takes no arguments instead.
#include <QObject>
#include <QPointer>

#include <coroutine>

namespace qw::test {

template <class Signal> class NextEmission {
public:
    NextEmission(QObject* sender, Signal signal) : sender_(sender), signal_(signal) {}
    // Moved only before it is awaited: the connection made then points at this object.
    NextEmission(NextEmission&&) = default;
    NextEmission& operator=(NextEmission&&) = delete;
    // A coroutine destroyed while waiting must not be resumed by a later emission.
    ~NextEmission() { QObject::disconnect(connection_); }

    bool await_ready() const noexcept { return sender_.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto* sender = static_cast<typename QtPrivate::FunctionPointer<Signal>::Object*>(sender_.data());
        connection_ = QObject::connect(sender, signal_, sender, [this, waiting] {
            QObject::disconnect(connection_);
            waiting.resume();
        });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QObject> sender_;
    Signal signal_;
    QMetaObject::Connection connection_;
};

template <class Signal> NextEmission<Signal> nextEmission(QObject* sender, Signal signal) {
    return NextEmission<Signal>(sender, signal);
}

}  // namespace qw::test
