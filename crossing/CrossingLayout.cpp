#include "crossing/CrossingLayout.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <cmath>

namespace kw {

int CrossingLayout::e(int corner) const {
    const int c = corner == 0 ? nAbzweige : corner;
    return c == idxGerade ? 0 : 1;
}

namespace {

// Copies the values of corners 1..n into the wrap slots: index 0 takes corner n, index n+1
// corner 1.
template <class T> void wrap(T *a, int n) {
    a[0] = a[n];
    a[n + 1] = a[1];
}

// One layout as it goes: the inputs, the report and the values formed so far, with one
// member function per step of the layout, called in the run's order.
class Layouter {
  public:
    Layouter(const CrossingInputs &in, RunLog &log, CrossingParameters &p, CrossingLayout &lay)
        : in_(in), log_(log), p_(p), lay_(lay), pi_(piValue()), halfPi_(static_cast<Ext>(pi_) / 2) {
        lay_.pi = pi_;
    }

    // Width, subdivision and arc step; the subdivision values are read even when unused.
    void readRoad() {
        p_.Breite = num(in_.Breite);
        p_.SubDiv = in_.SubDiv;
        p_.SubBreite = num(in_.SubBreite);
        p_.SubTex = num(in_.SubTex);
        if (!p_.SubDiv) {
            p_.SubBreite = 0;
            p_.SubTex = 0;
        }
        p_.minWinkel = num(in_.minWinkel);
        log_.minWinkelRead = true;
        log_.minWinkel = p_.minWinkel;
        minWinkelRad_ = store(static_cast<Ext>(p_.minWinkel) * pi_ / 180);
        report("Geometrie: Breite = " + FormatFixed(p_.Breite, 4));
    }

    // The entered angles in cascade order and the closing angle; false when their sum is too
    // large for a crossing.
    bool readAngles() {
        int n = 2;
        double sum = 0;
        for (int j = 2; j <= 6; ++j) {
            if (!in_.branchOn(j)) break;
            const double w = num(in_.Winkel[static_cast<std::size_t>(j)]);
            p_.abzweig[static_cast<std::size_t>(j)].Winkel = w;
            p_.abzweig[static_cast<std::size_t>(j)].enabled = true;
            lay_.winkel[j - 1] = w;
            report("Geometrie: Winkel " + std::to_string(j - 1) + "-" + std::to_string(j) + " = " +
                   FormatFixed(w, 2));
            sum = store(static_cast<Ext>(sum) + w);
            n = j;
        }
        p_.abzweig[1].enabled = true;
        lay_.nAbzweige = n;
        lay_.winkel[n] = store(360 - static_cast<Ext>(sum));
        p_.abzweig[1].Winkel = lay_.winkel[n];
        if (sum > kMaxAngleSum) return false;
        report("Geometrie: Winkel " + std::to_string(n) + "-1 = " + FormatFixed(lay_.winkel[n], 2));
        return true;
    }

    // The radii, each at the corner it rounds.
    void readRadii() {
        const int n = lay_.nAbzweige;
        for (int j = 1; j <= 6; ++j)
            p_.abzweig[static_cast<std::size_t>(j)].Radius = num(in_.Radius[static_cast<std::size_t>(j)]);
        for (int k = 1; k <= n; ++k)
            lay_.radius[k] = p_.abzweig[static_cast<std::size_t>(radiusBranchOf(k, n))].Radius;
    }

    // Per corner: the half angle and how far from the centre the arc meets the branches. A
    // nearly straight corner has no arc; a reflex corner turns its arc the other way.
    void cornerDistances() {
        const Ext halbBreite = static_cast<Ext>(p_.Breite) / 2;
        for (int k = 1; k <= lay_.nAbzweige; ++k) {
            report("Geometrie: Radius = " + FormatFixed(lay_.radius[k], 4));
            const double w = lay_.winkel[k];
            if (w > kStraightCornerBelow && w < kStraightCornerAbove) {
                lay_.idxGerade = k;
                lay_.halbWinkel[k] = store(halfPi_);
                lay_.zAbstand[k] = 0;
            } else if (w >= kStraightCornerAbove) {
                lay_.halbWinkel[k] = store(static_cast<Ext>(w) * pi_ / 180 / 2);
                lay_.radius[k] = store(-halbBreite - lay_.radius[k]);
                const Ext t = static_cast<Ext>(lay_.halbWinkel[k]) - halfPi_;
                lay_.zAbstand[k] =
                    store(checkedDiv(-(halbBreite + lay_.radius[k]) * std::sin(t), std::cos(t)));
            } else {
                const Ext h = lay_.halbWinkel[k] = store(static_cast<Ext>(w) * pi_ / 180 / 2);
                lay_.zAbstand[k] =
                    store(checkedDiv((halbBreite + lay_.radius[k]) * std::cos(h), std::sin(h)));
            }
            lay_.extraAbstandR[k] = 0;
            lay_.extraAbstandL[k] = 0;
            report("Geometrie: zAbstand[" + std::to_string(k) + "] = " + FormatFixed(lay_.zAbstand[k], 4));
        }
        wrap(lay_.zAbstand, lay_.nAbzweige);
    }

    // Per branch: how much longer one side runs than the other (ignoring less than the
    // threshold), and per corner how many steps its arc takes.
    void extensionsAndArcSteps() {
        const int n = lay_.nAbzweige;
        for (int k = 1; k <= n; ++k) {
            if (lay_.zAbstand[k] < lay_.zAbstand[k - 1])
                lay_.extraAbstandR[k] = store(static_cast<Ext>(lay_.zAbstand[k - 1]) - lay_.zAbstand[k]);
            else
                lay_.extraAbstandL[k] = store(static_cast<Ext>(lay_.zAbstand[k]) - lay_.zAbstand[k - 1]);
            if (lay_.extraAbstandR[k] < kMinExtension) lay_.extraAbstandR[k] = 0;
            if (lay_.extraAbstandL[k] < kMinExtension) lay_.extraAbstandL[k] = 0;
            const Ext steps = checkedDiv(std::fabs(halfPi_ - lay_.halbWinkel[k]), minWinkelRad_);
            if (steps < 0) throw Error(kMsgStepNotPositive);
            if (steps > MaxBogen) throw Error(kMsgStepTooSmall);
            lay_.nBogen[k] = static_cast<int>(steps);
            report("Geometrie: extraAbstandR[" + std::to_string(k) +
                   "] = " + FormatFixed(lay_.extraAbstandR[k], 4) + " - extraAbstandL[" + std::to_string(k) +
                   "] = " + FormatFixed(lay_.extraAbstandL[k], 4));
        }
        wrap(lay_.extraAbstandR, n);
        wrap(lay_.extraAbstandL, n);
        wrap(lay_.nBogen, n);
        wrap(lay_.radius, n);
        wrap(lay_.halbWinkel, n);
        wrap(lay_.winkel, n);
    }

    // Outline points per corner and of the whole road.
    void outlineCounts() {
        const int n = lay_.nAbzweige;
        lay_.nFahrbahnPunkte = 1;
        for (int k = 1; k <= n; ++k) {
            int pts = k == lay_.idxGerade ? 1 : 2 * lay_.nBogen[k] + 3;
            if (lay_.extraAbstandR[k] > 0) ++pts;
            if (lay_.extraAbstandL[k + 1] > 0) ++pts;
            lay_.eckPunkte[k] = pts;
            lay_.nFahrbahnPunkte += pts;
        }
        wrap(lay_.eckPunkte, n);
    }

    // The direction of each branch, counter-clockwise from branch 1.
    void branchDirections() {
        const int n = lay_.nAbzweige;
        lay_.drehWinkel[1] = 0;
        for (int k = 2; k <= n; ++k)
            lay_.drehWinkel[k] = store(static_cast<Ext>(lay_.drehWinkel[k - 1]) +
                                       2 * static_cast<Ext>(lay_.halbWinkel[k - 1]));
        wrap(lay_.drehWinkel, n);
    }

    void readTexture() {
        p_.TexturLaenge = num(in_.TexturLaenge);
        p_.TexturStart = num(in_.TexturStart);
        p_.TexturEnde = num(in_.TexturEnde);
        report("Textur: Länge = " + FormatFixed(p_.TexturLaenge, 4) +
               " - Start = " + FormatFixed(p_.TexturStart, 4) + " - Ende = " + FormatFixed(p_.TexturEnde, 4));
    }

    // The verge: its texture and, per segment, how far it reaches across and up.
    void vergeProfile() {
        lay_.nRandLinien = 0;
        p_.RandEnabled = in_.RandEnabled;
        p_.nSegments = in_.nSegments < 1 ? 1 : (in_.nSegments > MaxSegments ? MaxSegments : in_.nSegments);
        p_.segmente = in_.segmente;
        if (!p_.RandEnabled) return;
        p_.RandTexLaenge = num(in_.RandTexLaenge);
        p_.RandTexStart = num(in_.RandTexStart);
        for (int k = 1; k <= p_.nSegments; ++k) {
            const Randsegment &s = p_.segmente[static_cast<std::size_t>(k)];
            const double slope = store(static_cast<Ext>(s.Winkel) * pi_ / 180);
            lay_.randBreite[k] = store(std::cos(static_cast<Ext>(slope)) * s.Breite);
            lay_.randHoehe[k] = store(std::sin(static_cast<Ext>(slope)) * s.Breite);
            report("Geometrie Rand " + std::to_string(k) + ": Breite = " +
                   FormatFixed(lay_.randBreite[k], 4) + " - Höhe = " + FormatFixed(lay_.randHoehe[k], 4));
        }
        lay_.nRandLinien = p_.nSegments + 1;
    }

  private:
    double num(const std::string &text) const { return StrToFloatLocal(text, in_.decimalSeparator); }
    void report(std::string line) { log_.lines.push_back(std::move(line)); }

    const CrossingInputs &in_;
    RunLog &log_;
    CrossingParameters &p_;
    CrossingLayout &lay_;
    const double pi_;
    const Ext halfPi_;
    double minWinkelRad_ = 0;
};

} // namespace

LayoutEnd readAndLayout(const CrossingInputs &in, RunLog &log, CrossingParameters &p, CrossingLayout &lay) {
    Layouter step(in, log, p, lay);
    step.readRoad();
    if (!step.readAngles()) return LayoutEnd::AngleSumTooLarge;
    step.readRadii();
    step.cornerDistances();
    step.extensionsAndArcSteps();
    step.outlineCounts();
    step.branchDirections();
    step.readTexture();
    step.vergeProfile();
    return LayoutEnd::Complete;
}

std::string msgAngleSumExplained() {
    return std::string(kMsgAngleSum) + ": die Winkel zwischen den Abzweigen ergeben zusammen mehr als " +
           FormatGeneral(kMaxAngleSum, '.') + "°";
}

} // namespace kw
