#pragma once
// List state that outlives its screen: a list screen reads and writes it, its body re-runs its
// query on every change, and leaving and re-entering the screen finds the same search, filters
// and sort. Signing out resets every such state to its initial value.
#include <QObject>
#include <utility>

namespace qw {

class ListStateBase : public QObject {
    Q_OBJECT
public:
    ListStateBase();
    ~ListStateBase() override;
    // Every state back to its initial value (the sign-out step).
    static void resetAll();

signals:
    void changed();

protected:
    virtual void reset() = 0;
};

// One value; `changed` only when it differs.
template <class S> class ListState : public ListStateBase {
public:
    ListState() = default;
    explicit ListState(S initial) : initial_(initial), value_(std::move(initial)) {}

    // The process-wide state of this type.
    static ListState& instance() {
        static ListState state;
        return state;
    }

    const S& value() const { return value_; }
    void set(S value) {
        if (value == value_) return;
        value_ = std::move(value);
        emit changed();
    }
    template <class F> void update(F&& change) {
        S next = value_;
        change(next);
        set(std::move(next));
    }

protected:
    void reset() override { set(initial_); }

private:
    S initial_{};
    S value_{};
};

}  // namespace qw
