#include "crossing/CrossingLayout.h"

#include "base/Errors.h"
#include "base/Numbers.h"

#include <cmath>

namespace kw {

int CrossingLayout::e(int corner) const {
    const int c = corner == 0 ? nAbzweige : corner;
    return c == idxGerade ? 0 : 1;
}

LayoutEnd readAndLayout(const CrossingInputs &in, RunLog &log, CrossingParameters &p, CrossingLayout &lay) {
    const char sep = in.decimalSeparator;
    auto num = [sep](const std::string &text) { return StrToFloatLocal(text, sep); };
    auto report = [&log](std::string s) { log.lines.push_back(std::move(s)); };

    const double pi = piValue();
    lay.pi = pi;
    const Ext halfPi = static_cast<Ext>(pi) / 2;

    // Road inputs; the subdivision values are read even when they are not used.
    p.Breite = num(in.Breite);
    p.SubDiv = in.SubDiv;
    p.SubBreite = num(in.SubBreite);
    p.SubTex = num(in.SubTex);
    if (!p.SubDiv) {
        p.SubBreite = 0;
        p.SubTex = 0;
    }
    p.minWinkel = num(in.minWinkel);
    log.minWinkelRead = true;
    log.minWinkel = p.minWinkel;
    const double minWinkelRad = store(static_cast<Ext>(p.minWinkel) * pi / 180);
    report("Geometrie: Breite = " + FormatFixed(p.Breite, 4));

    // Entered angles, in cascade order.
    int n = 2;
    double sum = 0;
    for (int j = 2; j <= 6; ++j) {
        if (!in.branchOn(j))
            break;
        const double w = num(in.Winkel[static_cast<std::size_t>(j)]);
        p.abzweig[static_cast<std::size_t>(j)].Winkel = w;
        p.abzweig[static_cast<std::size_t>(j)].enabled = true;
        lay.winkel[j - 1] = w;
        report("Geometrie: Winkel " + std::to_string(j - 1) + "-" + std::to_string(j) + " = " + FormatFixed(w, 2));
        sum = store(static_cast<Ext>(sum) + w);
        n = j;
    }
    p.abzweig[1].enabled = true;
    lay.nAbzweige = n;
    lay.winkel[n] = store(360 - static_cast<Ext>(sum));
    p.abzweig[1].Winkel = lay.winkel[n];

    if (sum > 350)
        return LayoutEnd::AngleSumTooLarge;
    report("Geometrie: Winkel " + std::to_string(n) + "-1 = " + FormatFixed(lay.winkel[n], 2));

    for (int j = 1; j <= 6; ++j)
        p.abzweig[static_cast<std::size_t>(j)].Radius = num(in.Radius[static_cast<std::size_t>(j)]);
    for (int k = 1; k < n; ++k)
        lay.radius[k] = p.abzweig[static_cast<std::size_t>(k + 1)].Radius;
    lay.radius[n] = p.abzweig[1].Radius;

    const Ext halbBreite = static_cast<Ext>(p.Breite) / 2;
    for (int k = 1; k <= n; ++k) {
        report("Geometrie: Radius = " + FormatFixed(lay.radius[k], 4));
        const double w = lay.winkel[k];
        if (w > 179 && w < 181) {
            lay.idxGerade = k;
            lay.halbWinkel[k] = store(halfPi);
            lay.zAbstand[k] = 0;
        } else if (w >= 181) {
            lay.halbWinkel[k] = store(static_cast<Ext>(w) * pi / 180 / 2);
            lay.radius[k] = store(-halbBreite - lay.radius[k]);
            const Ext t = static_cast<Ext>(lay.halbWinkel[k]) - halfPi;
            lay.zAbstand[k] = store(checkedDiv(-(halbBreite + lay.radius[k]) * std::sin(t), std::cos(t)));
        } else {
            const Ext h = lay.halbWinkel[k] = store(static_cast<Ext>(w) * pi / 180 / 2);
            lay.zAbstand[k] = store(checkedDiv((halbBreite + lay.radius[k]) * std::cos(h), std::sin(h)));
        }
        lay.extraAbstandR[k] = 0;
        lay.extraAbstandL[k] = 0;
        report("Geometrie: zAbstand[" + std::to_string(k) + "] = " + FormatFixed(lay.zAbstand[k], 4));
    }

    auto wrap = [n](auto *a) {
        a[0] = a[n];
        a[n + 1] = a[1];
    };
    wrap(lay.zAbstand);
    for (int k = 1; k <= n; ++k) {
        if (lay.zAbstand[k] < lay.zAbstand[k - 1])
            lay.extraAbstandR[k] = store(static_cast<Ext>(lay.zAbstand[k - 1]) - lay.zAbstand[k]);
        else
            lay.extraAbstandL[k] = store(static_cast<Ext>(lay.zAbstand[k]) - lay.zAbstand[k - 1]);
        if (lay.extraAbstandR[k] < 0.05)
            lay.extraAbstandR[k] = 0;
        if (lay.extraAbstandL[k] < 0.05)
            lay.extraAbstandL[k] = 0;
        const Ext steps = checkedDiv(std::fabs(halfPi - lay.halbWinkel[k]), minWinkelRad);
        if (steps < 0)
            throw Error(kMsgStepNotPositive);
        if (steps > MaxBogen)
            throw Error(kMsgStepTooSmall);
        lay.nBogen[k] = static_cast<int>(steps);
        report("Geometrie: extraAbstandR[" + std::to_string(k) + "] = " + FormatFixed(lay.extraAbstandR[k], 4) +
               " - extraAbstandL[" + std::to_string(k) + "] = " + FormatFixed(lay.extraAbstandL[k], 4));
    }
    wrap(lay.extraAbstandR);
    wrap(lay.extraAbstandL);
    wrap(lay.nBogen);
    wrap(lay.radius);
    wrap(lay.halbWinkel);
    wrap(lay.winkel);

    lay.nFahrbahnPunkte = 1;
    for (int k = 1; k <= n; ++k) {
        int pts = k == lay.idxGerade ? 1 : 2 * lay.nBogen[k] + 3;
        if (lay.extraAbstandR[k] > 0)
            ++pts;
        if (lay.extraAbstandL[k + 1] > 0)
            ++pts;
        lay.eckPunkte[k] = pts;
        lay.nFahrbahnPunkte += pts;
    }
    wrap(lay.eckPunkte);

    lay.drehWinkel[1] = 0;
    for (int k = 2; k <= n; ++k)
        lay.drehWinkel[k] = store(static_cast<Ext>(lay.drehWinkel[k - 1]) + 2 * static_cast<Ext>(lay.halbWinkel[k - 1]));
    wrap(lay.drehWinkel);

    p.TexturLaenge = num(in.TexturLaenge);
    p.TexturStart = num(in.TexturStart);
    p.TexturEnde = num(in.TexturEnde);
    report("Textur: Länge = " + FormatFixed(p.TexturLaenge, 4) + " - Start = " + FormatFixed(p.TexturStart, 4) +
           " - Ende = " + FormatFixed(p.TexturEnde, 4));

    lay.nRandLinien = 0;
    p.RandEnabled = in.RandEnabled;
    p.nSegments = in.nSegments < 1 ? 1 : (in.nSegments > MaxSegments ? MaxSegments : in.nSegments);
    p.segmente = in.segmente;
    if (p.RandEnabled) {
        p.RandTexLaenge = num(in.RandTexLaenge);
        p.RandTexStart = num(in.RandTexStart);
        for (int k = 1; k <= p.nSegments; ++k) {
            const Randsegment &s = p.segmente[static_cast<std::size_t>(k)];
            const double slope = store(static_cast<Ext>(s.Winkel) * pi / 180);
            lay.randBreite[k] = store(std::cos(static_cast<Ext>(slope)) * s.Breite);
            lay.randHoehe[k] = store(std::sin(static_cast<Ext>(slope)) * s.Breite);
            report("Geometrie Rand " + std::to_string(k) + ": Breite = " + FormatFixed(lay.randBreite[k], 4) +
                   " - Höhe = " + FormatFixed(lay.randHoehe[k], 4));
        }
        lay.nRandLinien = p.nSegments + 1;
    }
    return LayoutEnd::Complete;
}

} // namespace kw
