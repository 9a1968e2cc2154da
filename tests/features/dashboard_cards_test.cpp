// The dashboard's small pieces on the driven clock: each keeps its one flag (pointer over it,
// or a press on it), eases its look after it, taps when let go on it and returns to rest
// without a tap when let go off it; the figure card counts up; the home tile's attention dot.
#include "features/clients/client_selection_tile.h"
#include "features/dashboard/dashboard_cards.h"
#include "ui/app_colors.h"
#include "ui/display/display_kit.h"
#include "ui/style/dashboard_metrics.h"
#include "ui/style/metrics.h"
#include "ui/tappable_surface.h"
#include "ui/ui_test_support.h"

#include <QImage>
#include <QVariantList>
#include <gtest/gtest.h>

namespace qw {
namespace {

namespace DM = DashboardMetrics;

QString jobs(double v) { return QStringLiteral("%1 jobs").arg(qRound(v)); }

// How close two looks are: colours channel by channel, numbers within the slack.
bool sameLook(const QVariantList& a, const QVariantList& b, double slack = 1e-6) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].typeId() == QMetaType::QColor) {
            const QColor x = a[i].value<QColor>(), y = b[i].value<QColor>();
            if (std::abs(x.red() - y.red()) > 1 || std::abs(x.green() - y.green()) > 1 ||
                std::abs(x.blue() - y.blue()) > 1 || std::abs(x.alpha() - y.alpha()) > 1)
                return false;
        } else if (std::abs(a[i].toDouble() - b[i].toDouble()) > slack) {
            return false;
        }
    }
    return true;
}

QString describe(const QVariantList& look) {
    QStringList out;
    for (const QVariant& v : look)
        out << (v.typeId() == QMetaType::QColor ? v.value<QColor>().name(QColor::HexArgb) : v.toString());
    return out.join(QLatin1Char(' '));
}

// The width the pieces are tried at, unless they ask for more.
constexpr int kPieceWidth = 240;

// One piece: how to make it, which flag it keeps, where the pointer presses it, and what of its
// drawing follows the flag (the first entry eases, the rest may switch at once).
struct Piece {
    const char* name;
    bool followsPress;
    int ms;
    std::function<QWidget*(QWidget* parent, std::function<void()> onTap)> make;
    std::function<bool(QWidget*)> flag;
    std::function<QWidget*(QWidget*)> pressTarget;
    std::function<QVariantList(QWidget*)> look;
    QVariantList rest;
    QVariantList flagged;
    double slack = 1e-6;  // for numbers read off the drawing
};

QWidget* itself(QWidget* w) { return w; }

// Drawn eight times finer, so that a scale shows to an eighth of a pixel.
constexpr int kFine = 8;

// The width of the card fill as drawn across the middle, inside the outline, in pixels.
double drawnFillWidth(QWidget* w) {
    QImage shot(w->size() * kFine, QImage::Format_ARGB32_Premultiplied);
    shot.setDevicePixelRatio(kFine);
    shot.fill(Qt::transparent);
    w->render(&shot);
    const int y = shot.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, y) == Palette::surface()) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? 0.0 : double(last - first + 1) / kFine;
}

// A pressed piece's fill: its box less the outline each side, at the scale it sinks to.
double fillWidth(double box, double scale) { return (box - 2 * Layout::hairline) * scale; }

// The colour the card's trailing icon is drawn in now.
QColor trailingIconColor(QWidget* card, const QString& icon) {
    for (IconView* v : card->findChildren<IconView*>())
        if (v->icon() == icon) return v->color().current();
    ADD_FAILURE() << "no trailing icon " << icon.toStdString();
    return QColor();
}
QWidget* cardSurface(QWidget* w) { return static_cast<SurfaceCard*>(w)->surface(); }
bool cardHovered(QWidget* w) { return static_cast<SurfaceCard*>(w)->hovered(); }

std::vector<Piece> pieces() {
    const QColor accent = Palette::success();
    return {
        {"hover icon button",
         false,
         DM::hoverMs,
         [](QWidget* parent, std::function<void()> tap) {
             return new HoverIconButton(QStringLiteral("refresh"), std::move(tap), parent);
         },
         [](QWidget* w) { return static_cast<HoverIconButton*>(w)->hovered(); },
         itself,
         [](QWidget* w) { return QVariantList{static_cast<HoverIconButton*>(w)->fillColor()}; },
         {Palette::surface()},
         {Palette::raised()}},
        {"figure card",
         false,
         DM::hoverMs,
         [](QWidget* parent, std::function<void()> tap) {
             return new DashboardKpiCard(
                 {QStringLiteral("Open jobs"), {}, QStringLiteral("work"), Palette::success, 12, jobs, std::move(tap)},
                 parent);
         },
         cardHovered,
         cardSurface,
         [](QWidget* w) {
             auto* c = static_cast<DashboardKpiCard*>(w);
             return QVariantList{c->borderColor(), c->borderWidth(),
                                 trailingIconColor(c, QStringLiteral("arrow_outward"))};
         },
         {Palette::border(), 1.0, Palette::textSecondary()},
         {withAlpha(accent, 0.3), 1.0, accent}},
        {"quick action card",
         false,
         DM::hoverMs,
         [](QWidget* parent, std::function<void()> tap) {
             return new QuickActionCard(
                 {QStringLiteral("person_add"), QStringLiteral("clients.add_client"), Palette::success, std::move(tap)},
                 parent);
         },
         cardHovered,
         cardSurface,
         [](QWidget* w) {
             auto* c = static_cast<QuickActionCard*>(w);
             return QVariantList{c->borderColor(), trailingIconColor(c, QStringLiteral("add")),
                                 c->labelText()->style().colorOr(QColor())};
         },
         {Palette::border(), Palette::textSecondary(), Palette::textPrimary()},
         {withAlpha(accent, 0.3), accent, accent}},
        {"client tile",
         false,
         DM::hoverMs,
         [](QWidget* parent, std::function<void()> tap) {
             Client c;
             c.name = QStringLiteral("Anna Keller");
             return new ClientSelectionTile(c, std::move(tap), parent);
         },
         [](QWidget* w) { return static_cast<ClientSelectionTile*>(w)->hovered(); },
         itself,
         [](QWidget* w) { return QVariantList{static_cast<ClientSelectionTile*>(w)->flagProgress()}; },
         {0.0},
         {1.0}},
        {"press icon button",
         true,
         DM::pressButtonMs,
         [](QWidget* parent, std::function<void()> tap) {
             return new PressIconButton(QStringLiteral("settings"), std::move(tap), parent);
         },
         [](QWidget* w) { return static_cast<PressIconButton*>(w)->pressed(); },
         itself,
         [](QWidget* w) { return QVariantList{drawnFillWidth(w)}; },
         {fillWidth(kPieceWidth - 2 * DM::shadowRoom, 1.0)},
         {fillWidth(kPieceWidth - 2 * DM::shadowRoom, 0.95)},
         0.3},
        {"home grid tile",
         true,
         DM::homeTileMs,
         [](QWidget* parent, std::function<void()> tap) {
             return new HomeGridTile({QStringLiteral("people"), QStringLiteral("menu.clients")}, std::move(tap), true,
                                     parent);
         },
         [](QWidget* w) { return static_cast<HomeGridTile*>(w)->pressed(); },
         itself,
         [](QWidget* w) { return QVariantList{drawnFillWidth(w)}; },
         {fillWidth(kPieceWidth - 2 * DM::shadowRoom, 1.0)},
         {fillWidth(kPieceWidth - 2 * DM::shadowRoom, 0.97)},
         0.3},
    };
}

class DashboardCardsTest : public test::UiFixture {
public:
    // Half-way the eased entry is between rest and flagged; a frame past the end it is flagged.
    void expectEases(const Piece& piece, QWidget* w, const QVariantList& from, const QVariantList& to) {
        clock->advance(piece.ms / 2);
        const QVariant mid = piece.look(w).first();
        EXPECT_FALSE(sameLook({mid}, {from.first()}, piece.slack))
            << "still at the start half-way: " << describe({mid}).toStdString();
        EXPECT_FALSE(sameLook({mid}, {to.first()}, piece.slack)) << "already at the end half-way";
        clock->advance(piece.ms / 2 + 32);
        EXPECT_TRUE(sameLook(piece.look(w), to, piece.slack)) << describe(piece.look(w)).toStdString();
    }
};

TEST_F(DashboardCardsTest, EachPieceFollowsItsFlagAndTapsOnlyWhenLetGoOnIt) {
    for (const Piece& piece : pieces()) {
        SCOPED_TRACE(piece.name);
        int taps = 0;
        QWidget* w = piece.make(window.get(), [&] { ++taps; });
        w->resize(w->sizeHint().expandedTo(QSize(kPieceWidth, 0)));
        w->show();
        clock->settle();
        test::hover(w, false);  // the offscreen pointer may start over it
        clock->advance(piece.ms + 32);
        QWidget* target = piece.pressTarget(w);
        const QPointF centre = QRectF(target->rect()).center();
        EXPECT_FALSE(piece.flag(w));
        EXPECT_TRUE(sameLook(piece.look(w), piece.rest, piece.slack)) << describe(piece.look(w)).toStdString();

        if (piece.followsPress) {
            // Hovering does not set a press flag.
            test::hover(w, true);
            EXPECT_FALSE(piece.flag(w));
            test::mousePress(target, centre);
            EXPECT_TRUE(piece.flag(w));
            expectEases(piece, w, piece.rest, piece.flagged);
            test::mouseRelease(target, centre);
            EXPECT_FALSE(piece.flag(w));
            EXPECT_EQ(taps, 1);
            expectEases(piece, w, piece.flagged, piece.rest);
            // Let go off it, half-way into the press: back to rest, no tap.
            test::mousePress(target, centre);
            clock->advance(piece.ms / 2);
            test::mouseRelease(target, QPointF(-50, -50));
            EXPECT_FALSE(piece.flag(w));
            clock->advance(piece.ms + 32);
            EXPECT_TRUE(sameLook(piece.look(w), piece.rest, piece.slack)) << describe(piece.look(w)).toStdString();
            EXPECT_EQ(taps, 1);
        } else {
            test::hover(w, true);
            EXPECT_TRUE(piece.flag(w));
            expectEases(piece, w, piece.rest, piece.flagged);
            test::mouseClick(target, centre);
            EXPECT_EQ(taps, 1);
            test::mousePress(target, centre);
            test::mouseRelease(target, QPointF(-50, -50));
            EXPECT_EQ(taps, 1);
            EXPECT_TRUE(piece.flag(w));  // pressing leaves the hover flag alone
            test::hover(w, false);
            EXPECT_FALSE(piece.flag(w));
            expectEases(piece, w, piece.flagged, piece.rest);
        }
        delete w;
    }
}

// A hidden piece gets no release: hiding it mid-press has to end the press.
TEST_F(DashboardCardsTest, APieceHiddenMidPressIsShownAgainAtRestWithoutATap) {
    for (const Piece& piece : pieces()) {
        if (!piece.followsPress) continue;
        SCOPED_TRACE(piece.name);
        int taps = 0;
        QWidget* w = piece.make(window.get(), [&] { ++taps; });
        w->resize(w->sizeHint().expandedTo(QSize(kPieceWidth, 0)));
        w->show();
        test::mousePress(w, QRectF(w->rect()).center());
        clock->advance(piece.ms + 32);
        ASSERT_TRUE(sameLook(piece.look(w), piece.flagged, piece.slack));
        w->hide();
        w->show();
        EXPECT_FALSE(piece.flag(w));
        clock->advance(piece.ms + 32);
        EXPECT_TRUE(sameLook(piece.look(w), piece.rest, piece.slack)) << describe(piece.look(w)).toStdString();
        EXPECT_EQ(taps, 0);
        delete w;
    }
}

// The painted pieces (the cards ease as every surface card does).
TEST_F(DashboardCardsTest, UnderReducedMotionThePaintedPiecesSwitchAtOnce) {
    Motion::setReducedSource([] { return true; });
    for (const Piece& piece : pieces()) {
        QWidget* w = piece.make(window.get(), [] {});
        if (qobject_cast<FlagControl*>(w) == nullptr) {
            delete w;
            continue;
        }
        SCOPED_TRACE(piece.name);
        w->resize(w->sizeHint().expandedTo(QSize(kPieceWidth, 0)));
        w->show();
        test::hover(w, false);
        if (piece.followsPress)
            test::mousePress(w, QRectF(w->rect()).center());
        else
            test::hover(w, true);
        EXPECT_TRUE(sameLook(piece.look(w), piece.flagged, piece.slack)) << describe(piece.look(w)).toStdString();
        delete w;
    }
}

// The cubic curve (0.215, 0.61) (0.355, 1) solved on its own: y where x reaches t.
double easeOutCurve(double t) {
    auto at = [](double s, double p1, double p2) {
        return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (at(mid, 0.215, 0.355) < t ? lo : hi) = mid;
    }
    return at((lo + hi) / 2, 0.61, 1.0);
}

TEST_F(DashboardCardsTest, FigureCardCountsUpAlongItsCurveThroughTheFormatter) {
    auto* card = new DashboardKpiCard(
        {QStringLiteral("Jobs done"), {}, QStringLiteral("task_alt"), Palette::primary, 400, jobs, [] {}});
    CountUpText* value = card->valueText();
    EXPECT_EQ(value->text(), QStringLiteral("0 jobs"));
    card->setParent(window.get());
    card->resize(260, 200);
    card->show();
    // Times after it was shown; a frame's slack either way.
    int elapsed = 0;
    for (int at : {300, 600, 900}) {
        SCOPED_TRACE(at);
        clock->advance(at - elapsed);
        elapsed = at;
        const double expected = 400 * easeOutCurve(at / 1200.0);
        EXPECT_NEAR(value->shownValue(), expected, 400 * 0.025);
        EXPECT_EQ(value->text(), jobs(value->shownValue()));
    }
    clock->advance(1200 - elapsed + 32);
    EXPECT_EQ(value->text(), QStringLiteral("400 jobs"));
    clock->advance(600);
    EXPECT_DOUBLE_EQ(value->shownValue(), 400.0);
}

TEST_F(DashboardCardsTest, FigureCardShowsTheSubtitleOnlyWhenGiven) {
    struct Case {
        const char* name;
        QString subtitle;
        bool shown;
    };
    for (const Case& c : std::vector<Case>{{"with", QStringLiteral("+3 this week"), true}, {"without", {}, false}}) {
        SCOPED_TRACE(c.name);
        DashboardKpiCard card(
            {QStringLiteral("Open jobs"), c.subtitle, QStringLiteral("work"), Palette::warning, 3, jobs, [] {}});
        ASSERT_EQ(card.subtitleText() != nullptr, c.shown);
        if (c.shown) {
            EXPECT_EQ(card.subtitleText()->text(), c.subtitle);
            EXPECT_EQ(card.subtitleText()->style().colorOr(QColor()), Palette::warning());
        }
    }
}

TEST_F(DashboardCardsTest, AttentionDotSitsOnTheIconsTopRightAndIsDrawnOnlyWhenSet) {
    struct Case {
        const char* name;
        Qt::LayoutDirection direction;
        bool attention;
    };
    const std::vector<Case> cases{
        {"left to right, attention", Qt::LeftToRight, true},
        {"right to left, attention", Qt::RightToLeft, true},
        {"no attention", Qt::LeftToRight, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* tile = new HomeGridTile(
            {QStringLiteral("people"), QStringLiteral("menu.clients")}, [] {}, c.attention, window.get());
        tile->setLayoutDirection(c.direction);
        tile->resize(200, tile->sizeHint().height());
        tile->show();
        clock->settle();
        // Where the icon goes: the start padding in from the shadow room, at the top.
        const double iconLeft = c.direction == Qt::RightToLeft
                                    ? tile->width() - DM::shadowRoom - DM::homeTilePadStart - DM::homeTileIcon
                                    : DM::shadowRoom + DM::homeTilePadStart;
        const QRectF icon(iconLeft, DM::shadowRoom + DM::homeTilePadStart, DM::homeTileIcon, DM::homeTileIcon);
        const QRectF dot(icon.right() + 5.0 - DM::attentionDot, icon.top() - 3.0, DM::attentionDot, DM::attentionDot);
        const QImage shot = tile->grab().toImage();
        const double dpr = shot.devicePixelRatio();
        // The drawn icon and dot, as the pixels in their colours.
        QRectF drawnIcon, drawnDot;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                const QRectF cell(x / dpr, y / dpr, 1 / dpr, 1 / dpr);
                if (px == Palette::danger()) drawnDot |= cell;
                if (px == Palette::primary()) drawnIcon |= cell;
            }
        ASSERT_FALSE(drawnIcon.isEmpty());
        EXPECT_TRUE(icon.adjusted(-0.5, -0.5, 0.5, 0.5).contains(drawnIcon))
            << drawnIcon.x() << "," << drawnIcon.y() << " " << drawnIcon.width() << "x" << drawnIcon.height();
        EXPECT_EQ(!drawnDot.isEmpty(), c.attention);
        if (c.attention) {
            // The ring in the tile's colour takes the dot's edge; the red fills the rest.
            EXPECT_NEAR(drawnDot.center().x(), dot.center().x(), 0.75);
            EXPECT_NEAR(drawnDot.center().y(), dot.center().y(), 0.75);
            EXPECT_GE(drawnDot.width(), DM::attentionDot - 2 * DM::attentionRing - 1.5);
            EXPECT_LE(drawnDot.width(), DM::attentionDot);
            EXPECT_NEAR(drawnDot.height(), drawnDot.width(), 1.0);
        }
        delete tile;
    }
}

}  // namespace
}  // namespace qw
