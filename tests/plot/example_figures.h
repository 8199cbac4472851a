#pragma once

#include <cmath>

#include "plot/figure.h"

// Figures like the ones the designer draws, with made-up but plausible numbers.
namespace velmarq::plot::testing {

// Output volts of a straight transfer line through (28, 0.5) with the given gain in V/inHg.
inline double TransferVolts(double inHg, double gain) { return 0.5 + (inHg - 28.0) * gain; }

// One design's transfer curve, two standard-value candidates beside it, the two wanted points.
inline Figure TransferFigure() {
    Figure figure;
    figure.title = "Velmarq30 transfer curve at 2500 ft elevation";
    figure.xLabel = "Barometric reading (inHg)";
    Panel panel;
    panel.yLabel = "Output (V)";
    const double gains[] = {4.0 / 3.5, 4.0 / 3.5 * 1.03, 4.0 / 3.5 * 0.96};
    const char* labels[] = {"Ideal design (R3 3420 Ω)", "E24 3300 Ω, wiper 2104 Ω",
                            "E24 3600 Ω, wiper 2517 Ω"};
    for (int c = 0; c < 3; ++c) {
        Curve curve{labels[c], {}, {}, c == 0 ? LineStyle::Solid : LineStyle::Dashed};
        for (int k = 0; k <= 42; ++k) {
            const double inHg = 27.65 + k * 0.1;
            curve.x.push_back(inHg);
            curve.y.push_back(TransferVolts(inHg, gains[c]));
        }
        panel.curves.push_back(curve);
    }
    panel.markers = {{"Low end: 28.00 inHg → 0.500 V", 28.0, 0.5},
                     {"High end: 31.50 inHg → 4.500 V", 31.5, 4.5}};
    figure.panels.push_back(panel);
    return figure;
}

// A sweep over elevation: R3 with its standard-value staircase above, the wiper below.
inline Figure SweepFigure() {
    Figure figure;
    figure.title = "Velmarq20 over elevation, E12 standard R3";
    figure.xLabel = "Elevation (ft)";
    Panel r3{"R3 (Ω)", {}, {}};
    Panel wiper{"R4 wiper to GND (Ω)", {}, {}};
    Curve ideal{"R3 as designed", {}, {}, LineStyle::Solid};
    Curve standard{"E12 standard R3", {}, {}, LineStyle::Steps};
    Curve trim{"R4 wiper to GND", {}, {}, LineStyle::Solid};
    const double e12[] = {2200, 2700, 3300, 3900, 4700};
    for (int k = 0; k <= 20; ++k) {
        const double feet = k * 500.0;
        const double ohms = 2300 + feet * 0.21;
        double nearest = e12[0];
        for (double value : e12) {
            if (std::abs(std::log(value / ohms)) < std::abs(std::log(nearest / ohms)))
                nearest = value;
        }
        ideal.x.push_back(feet);
        ideal.y.push_back(ohms);
        standard.x.push_back(feet);
        standard.y.push_back(nearest);
        trim.x.push_back(feet);
        trim.y.push_back(1850 + 35 * std::sin(feet / 1800));
    }
    r3.curves = {ideal, standard};
    wiper.curves = {trim};
    figure.panels = {r3, wiper};
    return figure;
}

// Output and error against the reading, as the designer draws one design: the error panel has
// the curves of the output panel, no legend of its own, and the error in hPa on its right, the
// other way up (the output falls as the pressure rises).
inline Figure ErrorFigure() {
    Figure figure;
    figure.title = "Output and its error";
    figure.xLabel = "Barometric reading (hPa)";
    Panel output{"Output (V)", {}, {}};
    Panel error{"Error (mV)", {}, {}};
    error.right = RightAxis{"Error (hPa)", -1 / 68.9};
    error.legend = false;
    const double slopes[] = {0, 0.02, -0.035};
    const char* labels[] = {"Design", "E96 one below", "E96 one above"};
    for (int c = 0; c < 3; ++c) {
        Curve volts{labels[c], {}, {}, c == 0 ? LineStyle::Solid : LineStyle::Dashed};
        Curve off = volts;
        for (int k = 0; k <= 20; ++k) {
            const double hPa = 940 + k * 6.0;
            const double millivolts = slopes[c] * (hPa - 950) * 68.9;
            volts.x.push_back(hPa);
            volts.y.push_back(8.25 - (hPa - 950) * 0.0689 + millivolts / 1000);
            off.x.push_back(hPa);
            off.y.push_back(millivolts);
        }
        output.curves.push_back(volts);
        error.curves.push_back(off);
    }
    figure.panels = {output, error};
    return figure;
}

// The boards' errors at two ends as histograms of 1 mV bins, the limit either side as a line
// across; the counts made up but shaped like a calibrated batch's.
inline Figure HistogramFigure() {
    Figure figure;
    figure.title = "Calibrated boards' error";
    figure.xLabel = "Error (mV)";
    for (const double shift : {0.0, 1.5}) {
        Panel panel{shift == 0 ? "LoBaro boards" : "HiBaro boards", {}, {}};
        BarSeries bins{"Boards per 1 mV", {}};
        for (int k = -8; k < 8; ++k) {
            const double centre = k + 0.5 - shift;
            const double count = std::round(4000 * std::exp(-centre * centre / 18));
            bins.bars.push_back({double(k), k + 1.0, count});
        }
        panel.bars.push_back(bins);
        panel.rules = {{"−6.9 mV", -6.9}, {"+6.9 mV", 6.9}};
        figure.panels.push_back(panel);
    }
    return figure;
}

// An error budget: a pair of bars for each part, named under them on the x axis.
inline Figure BudgetFigure() {
    Figure figure;
    figure.title = "Error budget in service";
    figure.xLabel = "Source";
    figure.xCategories = {"sensor-span", "sensor-offset", "R3a", "stage1-feedback", "3 others"};
    const std::vector<double> rss = {154.7, 39.7, 23.3, 7.4, 6.1};
    const std::vector<double> worst = {157.8, 49.7, 26.4, 10.3, 9.9};
    Panel panel{"Contribution (mV)", {}, {}};
    panel.right = RightAxis{"Contribution (hPa)", 1 / 68.9};
    BarSeries r{"Root-sum-square", {}}, w{"Worst (the sum)", {}};
    for (std::size_t i = 0; i < rss.size(); ++i) {
        const double at = static_cast<double>(i) + 1;
        r.bars.push_back({at - 0.4, at, rss[i]});
        w.bars.push_back({at, at + 0.4, worst[i]});
    }
    panel.bars = {r, w};
    figure.panels.push_back(panel);
    return figure;
}

}  // namespace velmarq::plot::testing
