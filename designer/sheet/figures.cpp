#include "designer/sheet/figures.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/edition_models.h"
#include "core/entry_texts.h"
#include "core/results_text.h"
#include "core/shown_text.h"
#include "designer/board/board_model.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/error_units.h"
#include "designer/entries/reading_units.h"
#include "designer/text/number_text.h"

namespace velmarq::designer {

namespace {

constexpr int kCurvePoints = 121;

// An error below a nanovolt is the rounding of the arithmetic, not of the board: drawn as zero,
// so that an exact design draws a flat line at zero instead of magnified rounding.
constexpr double kNoiseMillivolts = 1e-6;

// Two curves of a panel are drawn apart only when they differ by more than this share of the
// panel's span, a few pixels of a panel: closer, they would be drawn over each other.
constexpr double kVisibleShare = 0.01;

// A site's name in a marker's label, shortened to stay a label.
constexpr std::size_t kMarkedNameCharacters = 24;

std::string EditionTitle(Edition edition) {
    return "Velmarq edition " + std::to_string(EditionNumber(edition));
}

double Denoised(double millivolts) {
    return std::fabs(millivolts) < kNoiseMillivolts ? 0 : millivolts;
}

// The unit of the elevation axis and how many of it make a foot.
struct ShownUnit {
    std::string_view name;
    double perDefault = 1;
};

ShownUnit Shown(std::string_view windowUnit, std::string_view unit) {
    return {unit, UnitsPerWindowUnit(windowUnit, unit).value_or(1)};
}

// The right axis that shows an error in mV as hPa of the reading, when the scale is one.
std::optional<plot::RightAxis> HectopascalAxis(double millivoltsPerHectopascal) {
    if (!std::isfinite(millivoltsPerHectopascal) || millivoltsPerHectopascal == 0) {
        return std::nullopt;
    }
    return plot::RightAxis{"Error (hPa)", 1 / millivoltsPerHectopascal};
}

// A candidate's role in its curve's legend, "one below the nearest E24": not "below E24", which
// would read as below the whole series.
std::string RoleLegend(CandidateRole role, std::optional<Series> series) {
    if (role == CandidateRole::Given) return "given";
    std::string legend;
    if (role == CandidateRole::Below) legend = "one below ";
    if (role == CandidateRole::Above) legend = "one above ";
    legend += "the nearest";
    if (series) {
        legend += ' ';
        legend += SeriesName(*series);
    }
    return legend;
}

// The candidates that a wiper trims, each R3 once: a given R3 equal to a series value is the
// same curve, named by both roles.
struct Drawn {
    const Candidate* candidate;
    std::string roles;
};

std::vector<Drawn> DistinctTrimmed(const StandardValueReport& report) {
    std::vector<Drawn> drawn;
    for (const Candidate& candidate : report.candidates) {
        if (!candidate.trim.wiper) continue;  // no wiper trims it: no curve to draw
        const std::string role = RoleLegend(candidate.role, report.series);
        const auto same = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) {
            return d.candidate->trim.r3Ohms == candidate.trim.r3Ohms;
        });
        if (same != drawn.end()) {
            same->roles += " and " + role;
        } else {
            drawn.push_back({&candidate, role});
        }
    }
    return drawn;
}

}  // namespace

plot::Figure TransferFigure(const DesignRecord& record, Edition edition, TransferPanels panels) {
    const bool errorAlone = panels == TransferPanels::ErrorAlone;
    const DesignState& s = record.state;
    const ShownUnit reading = Shown(kInchesOfMercury, ReadingUnitOf(record.typed));
    const ShownUnit height = Shown(kFeet, TypedUnit(record.typed.Elevation, kFeet));
    const double loBaro = s.SiteInputs[1];
    const double hiBaro = s.SiteInputs[2];
    const double low = std::min(loBaro, hiBaro);
    const double high = std::max(loBaro, hiBaro);
    const double margin = (high - low) / 10;
    // The sensor voltage is affine in the reading: the line through the two designed ends.
    const auto sensorVolts = [&](double inHg) {
        return s.LoVin + (inHg - loBaro) * ((s.HiVin - s.LoVin) / (hiBaro - loBaro));
    };
    const auto wantedVolts = [&](double inHg) {
        return s.LoVolts + (inHg - loBaro) * ((s.HiVolts - s.LoVolts) / (hiBaro - loBaro));
    };

    std::vector<double> readings;  // inHg, as the design reads them
    std::vector<double> shown;     // in the unit typed
    readings.reserve(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
        readings.push_back(low - margin + (high - low + 2 * margin) * i / (kCurvePoints - 1));
        shown.push_back(readings.back() * reading.perDefault);
    }
    plot::Panel output{"Output (V)", {}, {}};
    plot::Panel error{"Error (mV)", {}, {}};
    error.right = HectopascalAxis(ErrorScale(s).MillivoltsPerHectopascal());
    error.legend = errorAlone;  // else the curves of the panel above, in its order
    const auto add = [&](std::string label, plot::LineStyle style, auto&& outputVolts) {
        plot::Curve volts{std::move(label), shown, {}, style};
        plot::Curve off{volts.label, shown, {}, style};
        for (const double inHg : readings) {
            const double v = outputVolts(sensorVolts(inHg));
            volts.y.push_back(v);
            off.y.push_back(Denoised((v - wantedVolts(inHg)) * 1000));
        }
        output.curves.push_back(std::move(volts));
        error.curves.push_back(std::move(off));
    };

    add("Design, R3 = " + OhmsText(s.R3Ohms), plot::LineStyle::Solid,
        [&](double vin) { return s.Gain2 * (s.Gain1 * vin - s.Offset1) - s.Offset2; });
    const BoardModel board(s, edition);
    for (const Drawn& drawn : DistinctTrimmed(record.standard)) {
        const DesignPointTrim& trim = drawn.candidate->trim;
        const double wiper = *trim.wiper;
        add("R3 = " + OhmsText(trim.r3Ohms) + " (" + drawn.roles + ")" +
                (errorAlone ? "" : ", R4 wiper to GND = " + OhmsText(trim.r4WiperOhms)),
            plot::LineStyle::Dashed,
            [&](double vin) { return board.OutputVolts(vin, wiper, trim.r3Ohms); });
    }
    output.markers.push_back({"Wanted at LoBaro", loBaro * reading.perDefault, s.LoVolts});
    output.markers.push_back({"Wanted at HiBaro", hiBaro * reading.perDefault, s.HiVolts});

    plot::Figure figure;
    figure.title = EditionTitle(edition) + " at " + Rounded(s.SiteInputs[0] * height.perDefault) +
                   " " + std::string(height.name) +
                   ": output and its error against the barometric reading";
    figure.xLabel = "Barometric reading, sea-level corrected (" + std::string(reading.name) + ")";
    if (!errorAlone) figure.panels.push_back(std::move(output));
    figure.panels.push_back(std::move(error));
    return figure;
}

ElevationSweepFigure::Row ElevationSweepFigure::RowOf(const DesignRecord& record) const {
    Row row;
    if (record.Faulted()) return row;
    row.designed = true;
    row.unit = TypedUnit(record.typed.Elevation, kFeet);
    row.point.elevation = record.state.SiteInputs[0];
    row.point.r3 = record.state.R3Ohms;
    row.point.r4 = record.state.R4WiperOhms;
    const DesignEnd held = ModelOf(edition_).designEnd();
    for (const Candidate& candidate : record.standard.candidates) {
        if (candidate.role != CandidateRole::Nearest) continue;
        row.point.nearestR3 = candidate.trim.r3Ohms;
        if (!candidate.trim.wiper) continue;
        row.point.nearestR4 = candidate.trim.r4WiperOhms;
        row.point.nearestErrorMillivolts =
            Denoised(held == DesignEnd::Low ? candidate.trim.hiErrorMillivolts
                                            : candidate.trim.loErrorMillivolts);
        row.errorScale = ErrorScale(record.state).MillivoltsPerHectopascal();
    }
    if (siteList_) row.site = ShownText(record.site, kMarkedNameCharacters);
    return row;
}

bool ElevationSweepFigure::Add(const Row& row) {
    const std::uint64_t step = rows_++;
    if (!row.designed) return true;
    if (siteList_ && (overfull_ || sites_.size() >= kMostSites)) {
        // Not pictured: what was kept is let go.
        overfull_ = true;
        sites_ = {};
        return false;
    }
    if (!unit_) {
        unit_ = row.unit;
    } else if (*unit_ != row.unit) {
        unitsDiffer_ = true;
    }
    const Point& point = row.point;
    if (point.nearestR4) {
        widestR4Gap_ = std::max(widestR4Gap_, std::fabs(*point.nearestR4 - point.r4));
    }
    if (point.nearestErrorMillivolts) {
        if (!errorScale_) {
            errorScale_ = row.errorScale;
        } else if (*errorScale_ != row.errorScale) {
            errorScalesDiffer_ = true;
        }
    }
    if (siteList_) {
        sites_.push_back({point, row.site});
        return true;
    }
    const double x = point.elevation;
    sweep_.r3.Add(step, x, point.r3);
    sweep_.r4.Add(step, x, point.r4);
    if (point.nearestR3) sweep_.nearestR3.Add(step, x, *point.nearestR3);
    if (point.nearestR4) sweep_.nearestR4.Add(step, x, *point.nearestR4);
    if (point.nearestErrorMillivolts) sweep_.error.Add(step, x, *point.nearestErrorMillivolts);
    return true;
}

plot::Figure ElevationSweepFigure::Figure() const {
    const ShownUnit height = Shown(kFeet, unitsDiffer_ || !unit_ ? kFeet : *unit_);
    const std::string seriesName = series_ ? std::string(SeriesName(*series_)) : std::string();
    const DesignEnd held = ModelOf(edition_).designEnd();
    const std::string freeEnd = held == DesignEnd::Low ? kHiBaroLabel : kLoBaroLabel;

    plot::Curve r3{"R3 as designed", {}, {}, plot::LineStyle::Solid};
    plot::Curve r4{"R4 wiper to GND as designed", {}, {}, plot::LineStyle::Solid};
    plot::Curve nearestR3{"Nearest " + seriesName + " R3", {}, {}, plot::LineStyle::Steps};
    plot::Curve nearestR4{
        "R4 wiper to GND with the nearest " + seriesName + " R3", {}, {}, plot::LineStyle::Dashed};
    plot::Curve error{"Error at " + freeEnd + " with the nearest " + seriesName + " R3",
                      {},
                      {},
                      plot::LineStyle::Solid};
    plot::Panel r3Panel{"R3 (Ohms)", {}, {}};
    plot::Panel r4Panel{"R4 wiper to GND (Ohms)", {}, {}};
    std::vector<plot::Marker> errorMarkers;  // a site list's sites; a sweep's line is enough
    if (siteList_) {
        std::vector<const Site*> sites;
        sites.reserve(sites_.size());
        for (const Site& site : sites_) sites.push_back(&site);
        std::stable_sort(sites.begin(), sites.end(), [](const Site* a, const Site* b) {
            return a->point.elevation < b->point.elevation;
        });
        const auto add = [](plot::Curve& curve, double x, double y) {
            curve.x.push_back(x);
            curve.y.push_back(y);
        };
        for (const Site* site : sites) {
            const Point& p = site->point;
            const double x = p.elevation * height.perDefault;
            add(r3, x, p.r3);
            add(r4, x, p.r4);
            r3Panel.markers.push_back({site->name, x, p.r3});
            r4Panel.markers.push_back({{}, x, p.r4});
            if (p.nearestR3) add(nearestR3, x, *p.nearestR3);
            if (p.nearestR4) add(nearestR4, x, *p.nearestR4);
            if (p.nearestErrorMillivolts) {
                add(error, x, *p.nearestErrorMillivolts);
                errorMarkers.push_back({{}, x, *p.nearestErrorMillivolts});
            }
        }
    } else {
        const auto append = [&](const ReducedCurve& reduced, plot::Curve& curve) {
            reduced.AppendTo(curve);
            for (double& x : curve.x) x *= height.perDefault;
        };
        append(sweep_.r3, r3);
        append(sweep_.r4, r4);
        append(sweep_.nearestR3, nearestR3);
        append(sweep_.nearestR4, nearestR4);
        append(sweep_.error, error);
    }

    r3Panel.curves.push_back(std::move(r3));
    if (series_ && !nearestR3.x.empty()) r3Panel.curves.push_back(std::move(nearestR3));
    // The wiper re-trimmed for the nearest R3 is drawn beside the designed one only where it
    // differs visibly; else one curve says how close the two are. The reduced curve keeps the
    // lowest and highest of every run of rows, so its span is that of all the rows.
    const auto [lowest, highest] = std::minmax_element(r4.y.begin(), r4.y.end());
    const double r4Span = r4.y.empty() ? 0 : *highest - *lowest;
    const bool r4Apart = widestR4Gap_ > kVisibleShare * r4Span;
    if (series_ && !nearestR4.x.empty() && !r4Apart) {
        r4.label = "R4 wiper to GND as designed; with the nearest " + seriesName + " R3 within " +
                   Rounded(widestR4Gap_, 2) + " Ohms of it";
    }
    r4Panel.curves.push_back(std::move(r4));
    if (series_ && !nearestR4.x.empty() && r4Apart) r4Panel.curves.push_back(std::move(nearestR4));

    plot::Figure figure;
    figure.title = EditionTitle(edition_) + ": R3 and the R4 wiper against the " +
                   (siteList_ ? "sites' elevations" : "site elevation");
    figure.xLabel = "Site elevation (" + std::string(height.name) + ")";
    figure.panels.push_back(std::move(r3Panel));
    figure.panels.push_back(std::move(r4Panel));
    if (series_ && !error.x.empty()) {
        plot::Panel errorPanel{"Error at " + freeEnd + " (mV)", {}, {}};
        if (!errorScalesDiffer_) errorPanel.right = HectopascalAxis(*errorScale_);
        errorPanel.curves.push_back(std::move(error));
        errorPanel.markers = std::move(errorMarkers);
        figure.panels.push_back(std::move(errorPanel));
    }
    return figure;
}

}  // namespace velmarq::designer
