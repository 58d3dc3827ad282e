// The texts over the picture (branch numbers, scale bar, notes, busy note, message): inside
// the pane, apart from each other, and readable on the road as on the background.
#include "tests/support/PreviewCrossings.h"
#include "tests/support/PreviewGate.h"

#include "app/qt/PreviewPane.h"

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <string>

using namespace pvtest;
using kwtest::Gate;
using Kind = PreviewPane::Label::Kind;

namespace {

// Four branches, folded verges at every corner and a road turned over: three notes at the
// top, numbers at all four sides.
kw::CrossingInputs foldedWithNotes() {
    kw::CrossingInputs in = radiiWithFlatVerge("0.5", "0.5", "0.5", 3.0);
    in.enabled[4] = true;
    in.enabled[5] = false;
    in.Winkel[2] = in.Winkel[3] = in.Winkel[4] = "90";
    in.Radius[4] = "0.5";
    in.SubDiv = true;
    in.SubBreite = "4";
    return in;
}

struct LabelCase {
    const char *name;
    int width, height;
    kw::CrossingInputs (*inputs)();
    bool zoomedIn;
};
void PrintTo(const LabelCase &c, std::ostream *os) {
    *os << c.name;
}

// Every label inside the pane and no two overlapping; one number per branch, painted where
// the layout put it.
void expectLaidOut(const PreviewPane &pane, const QImage &img) {
    const auto labels = pane.labels();
    const QRectF inside(0, 0, pane.width(), pane.height());
    int branches = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto &l = labels[i];
        SCOPED_TRACE(l.text.toStdString());
        EXPECT_FALSE(l.rect.isEmpty());
        EXPECT_TRUE(inside.contains(l.rect))
            << l.rect.x() << "," << l.rect.y() << " " << l.rect.width() << "x" << l.rect.height();
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(l.rect.intersects(labels[j].rect)) << "covers " << labels[j].text.toStdString();
        if (l.kind != Kind::Branch) continue;
        ++branches;
        int blue = 0;
        const QRect r = l.rect.toRect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                blue += QColor(img.pixel(x, y)) == PreviewPane::arrowColor();
        EXPECT_GT(blue, 40);
    }
    EXPECT_EQ(branches, static_cast<int>(pane.result().ends.size()));
}

class Labels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(Labels, StayInsideThePaneAndApartWhileIdleAndWhileComputing) {
    const LabelCase &c = GetParam();
    Gate gate;
    PreviewPane pane;
    pane.resize(c.width, c.height);
    pane.setInputs(c.inputs());
    ASSERT_TRUE(pane.waitForIdle());
    ASSERT_TRUE(pane.result().hasPicture);
    if (c.zoomedIn) {
        // Twelve steps in about a point left of the crossing: the branch ends leave the pane.
        const QPointF at = pane.toWidget(-2, 0);
        QWheelEvent wheel(at, pane.mapToGlobal(at), QPoint(), QPoint(0, 12 * 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&pane, &wheel);
    }
    const QImage idle = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    expectLaidOut(pane, idle);
    // KW_PREVIEW_PICTURES=folder keeps the pictures, to look at them.
    if (const QString dir = qEnvironmentVariable("KW_PREVIEW_PICTURES"); !dir.isEmpty())
        idle.save(dir + QStringLiteral("/labels-%1.png").arg(QString::fromLatin1(c.name)));

    pane.setComputation(gate.computation(false));
    pane.setInputs(c.inputs());
    ASSERT_TRUE(gate.started(1));
    {
        SCOPED_TRACE("computing");
        expectLaidOut(pane, pane.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    gate.open();
    ASSERT_TRUE(pane.waitForIdle());
}

const LabelCase kLabelCases[] = {
    {"Smallest", 160, 120, startUp, false},           {"SmallLarge", 180, 140, largeCrossing, false},
    {"SmallNotes", 200, 160, foldedWithNotes, false}, {"Narrow", 170, 480, foldedWithNotes, false},
    {"Flat", 640, 130, foldedWithNotes, false},       {"Medium", 320, 240, largeCrossing, false},
    {"Usual", 500, 450, foldedWithNotes, false},      {"ZoomedSmall", 200, 160, largeCrossing, true},
    {"ZoomedUsual", 500, 450, foldedWithNotes, true},
};
INSTANTIATE_TEST_SUITE_P(Sizes, Labels, ::testing::ValuesIn(kLabelCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Labels, MessageAndBusyNoteStayApartInASmallPane) {
    Gate gate;
    PreviewPane pane;
    pane.resize(160, 120);
    kw::CrossingInputs bad = startUp();
    bad.Radius[3] = "drei";
    pane.setInputs(bad);
    ASSERT_TRUE(pane.waitForIdle());
    ASSERT_FALSE(pane.result().hasPicture);
    pane.setComputation(gate.computation(false));
    pane.setInputs(startUp());
    ASSERT_TRUE(gate.started(1));
    const auto labels = pane.labels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].kind, Kind::Busy);
    EXPECT_EQ(labels[1].kind, Kind::Message);
    EXPECT_FALSE(labels[0].rect.intersects(labels[1].rect));
    EXPECT_TRUE(QRectF(pane.rect()).contains(labels[0].rect));
    EXPECT_TRUE(QRectF(pane.rect()).contains(labels[1].rect));
    gate.open();
    ASSERT_TRUE(pane.waitForIdle());
}

// Zoomed in far, the whole pane is road; the scale bar and its text keep a light outline
// around their dark strokes.
TEST(Labels, ScaleBarIsReadableOnTheRoad) {
    PreviewPane pane;
    pane.resize(500, 450);
    pane.setInputs(startUp());
    ASSERT_TRUE(pane.waitForIdle());
    const QPointF centre = pane.toWidget(0, 0);
    QWheelEvent wheel(centre, pane.mapToGlobal(centre), QPoint(), QPoint(0, 20 * 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &wheel);
    const QImage img = pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(QColor(img.pixel(5, 5)), PreviewPane::roadColor());
    ASSERT_EQ(QColor(img.pixel(5, img.height() - 2)), PreviewPane::roadColor());

    QRect bar;
    for (const auto &l : pane.labels())
        if (l.kind == Kind::ScaleBar) bar = l.rect.toRect();
    ASSERT_FALSE(bar.isEmpty());
    int light = 0, dark = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        for (int x = bar.left(); x <= bar.right(); ++x) {
            const int g = qGray(img.pixel(x, y));
            light += g > 220;
            dark += g < 60;
        }
    // The road itself is neither: gray 88.
    EXPECT_GT(dark, 60) << "bar and text";
    EXPECT_GT(light, dark) << "outline around them";
}

} // namespace
