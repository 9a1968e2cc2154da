#pragma once
// A screen's tour as its runner got it: the step keys in order, each step checked to point at a
// part of the screen that is shown and to have its title and body texts.
#include "core/translations.h"
#include "features/onboarding/tour_runner.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace qw::test {

inline QStringList checkedTourStepKeys(QWidget* screen, const QList<TourStep>& steps) {
    QStringList keys;
    for (const TourStep& step : steps) {
        keys << step.key;
        EXPECT_TRUE(isTourStepShowable(screen, step)) << step.key.toStdString();
        EXPECT_TRUE(Translations::instance().contains(step.titleKey)) << step.titleKey.toStdString();
        EXPECT_TRUE(Translations::instance().contains(step.bodyKey)) << step.bodyKey.toStdString();
    }
    return keys;
}

// A form's tour as a test runs it: switched on or off, the tour ids the form asked about, the
// steps of each run and what closes the form at the tour's end.
struct RecordedTour {
    explicit RecordedTour(bool switchedOn = false) : on(switchedOn) {}

    bool on;
    QStringList asked;
    QList<QList<TourStep>> steps;
    std::function<void()> close;

    ScreenTourDeps deps() {
        ScreenTourDeps d;
        d.isTourActive = [this](const QString& tour) {
            asked << tour;
            return on;
        };
        d.runTour = [this](QWidget*, QList<TourStep> run, std::function<void()> closeForm) {
            steps << run;
            close = std::move(closeForm);
        };
        return d;
    }
};

}  // namespace qw::test
