/*
 * Turns design records into plot::Figure values. TransferFigure samples one record: each reading
 * goes through the sensor's line, then through the designed gains or a BoardModel.
 * ElevationSweepFigure gathers many: Add sorts each record's resistances into four series, and
 * Figure makes curves of what has been added so far.
 */
#include "designer/figures.h"

#include <algorithm>
#include <string>

#include "core/results_text.h"
#include "designer/board_model.h"
#include "designer/number_text.h"

namespace velmarq::designer {

namespace {

// 120 intervals over the span and its two margins make each one a hundredth of the span, so the
// designed ends fall on points 10 and 110. Readings from 28 to 31 are drawn from 27.7 to 31.3 in
// steps of 0.03.
constexpr int kCurvePoints = 121;

std::string EditionTitle(Edition edition) {
    return "Velmarq edition " + std::to_string(EditionNumber(edition));
}

std::string OhmsLabel(double ohms) { return FormatMasked(ohms, kOhmsMask) + " Ohms"; }

}  // namespace

plot::Figure TransferFigure(const DesignRecord& record, Edition edition) {
    const DesignState& s = record.state;
    const double loBaro = s.SiteInputs[1];
    const double hiBaro = s.SiteInputs[2];
    // LoBaro may be the greater reading. The curve's points still run upward, while sensorVolts
    // keeps to loBaro and hiBaro, so each end keeps its own voltage.
    const double low = std::min(loBaro, hiBaro);
    const double high = std::max(loBaro, hiBaro);
    const double margin = (high - low) / 10;
    // The sensor voltage is affine in the reading: the line through the two designed ends.
    const auto sensorVolts = [&](double reading) {
        return s.LoVin + (reading - loBaro) * ((s.HiVin - s.LoVin) / (hiBaro - loBaro));
    };

    std::vector<double> readings;
    readings.reserve(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
        readings.push_back(low - margin + (high - low + 2 * margin) * i / (kCurvePoints - 1));
    }
    // `output` takes the sensor's volts, not the reading. It is run for all points before this
    // returns, so the callers' lambdas may capture locals of the loop by reference.
    const auto curve = [&](std::string label, plot::LineStyle style, auto&& output) {
        plot::Curve line{std::move(label), readings, {}, style};
        for (const double reading : readings) line.y.push_back(output(sensorVolts(reading)));
        return line;
    };

    plot::Panel panel;
    panel.yLabel = "Output (V)";
    panel.curves.push_back(
        curve("Design, R3 = " + OhmsLabel(s.R3Ohms), plot::LineStyle::Solid,
              [&](double vin) { return s.Gain2 * (s.Gain1 * vin - s.Offset1) - s.Offset2; }));
    const BoardModel board(s, edition);
    for (const Candidate& candidate : record.standard.candidates) {
        if (!candidate.trim.wiper) continue;  // no wiper trims it: no curve to draw
        const double wiper = *candidate.trim.wiper;
        const double r3 = candidate.trim.r3Ohms;
        // "(below E24)" read as below the whole series: the role is said as the text says it.
        std::string label = "R3 = " + OhmsLabel(r3) + " (";
        // With a series, the role "below" reads "one below the nearest" and the series' name, and
        // "nearest" drops the first part. A given value, or any value without a series, shows its
        // role alone, so the series is read only when there is one.
        if (candidate.role == "given" || !record.standard.series) {
            label += candidate.role;
        } else {
            if (candidate.role != "nearest") label += "one " + std::string(candidate.role) + " ";
            label += "the nearest " + std::string(SeriesName(*record.standard.series));
        }
        label += "), R4 wiper to GND = " + OhmsLabel(candidate.trim.r4WiperOhms);
        panel.curves.push_back(curve(std::move(label), plot::LineStyle::Dashed, [&](double vin) {
            return board.OutputVolts(vin, wiper, r3);
        }));
    }
    panel.markers.push_back({"Wanted at LoBaro", loBaro, s.LoVolts});
    panel.markers.push_back({"Wanted at HiBaro", hiBaro, s.HiVolts});

    plot::Figure figure;
    figure.title = EditionTitle(edition) + " at " + Shortest(s.SiteInputs[0]) +
                   " ft: output against the barometric reading";
    figure.xLabel = "Barometric reading, sea-level corrected (inHg)";
    figure.panels.push_back(std::move(panel));
    return figure;
}

void ElevationSweepFigure::Add(const DesignRecord& record) {
    // Counted before the fault check, so a faulted row uses up its number and the rows after it
    // keep their true positions.
    const std::uint64_t row = rows_++;
    if (record.Faulted()) return;
    const double elevation = record.state.SiteInputs[0];
    r3_.Add(row, elevation, record.state.R3Ohms);
    r4_.Add(row, elevation, record.state.R4WiperOhms);
    for (const Candidate& candidate : record.standard.candidates) {
        // Candidates in other roles add no point.
        if (candidate.role != "nearest") continue;
        nearestR3_.Add(row, elevation, candidate.trim.r3Ohms);
        // Without a wiper there is no R4 to show, so this series can hold fewer points than
        // nearestR3_.
        if (candidate.trim.wiper) nearestR4_.Add(row, elevation, candidate.trim.r4WiperOhms);
    }
}

plot::Figure ElevationSweepFigure::Figure() const {
    const std::string seriesName = series_ ? std::string(SeriesName(*series_)) : std::string();
    plot::Curve r3{"R3 as designed", {}, {}, plot::LineStyle::Solid};
    plot::Curve r4{"R4 wiper to GND as designed", {}, {}, plot::LineStyle::Solid};
    plot::Curve nearestR3{"Nearest " + seriesName + " R3", {}, {}, plot::LineStyle::Steps};
    plot::Curve nearestR4{
        "R4 wiper to GND with the nearest " + seriesName + " R3", {}, {}, plot::LineStyle::Dashed};
    // The curves must be filled before they are moved into the panels below.
    r3_.AppendTo(r3);
    r4_.AppendTo(r4);
    nearestR3_.AppendTo(nearestR3);
    nearestR4_.AppendTo(nearestR4);
    plot::Panel r3Panel{"R3 (Ohms)", {std::move(r3)}, {}};
    plot::Panel r4Panel{"R4 wiper to GND (Ohms)", {std::move(r4)}, {}};
    // Without a series the two nearest curves have no series to name and are dropped, as is one
    // with no points.
    if (series_) {
        if (!nearestR3.x.empty()) r3Panel.curves.push_back(std::move(nearestR3));
        if (!nearestR4.x.empty()) r4Panel.curves.push_back(std::move(nearestR4));
    }
    plot::Figure figure;
    figure.title = EditionTitle(edition_) + ": R3 and the R4 wiper against the site elevation";
    figure.xLabel = "Site elevation (ft)";
    figure.panels.push_back(std::move(r3Panel));
    figure.panels.push_back(std::move(r4Panel));
    return figure;
}

}  // namespace velmarq::designer
