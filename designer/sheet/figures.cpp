/*
 * Turns design records into data for three kinds of plot, without drawing them: a design's output
 * and error against the reading, the spread of simulated boards' errors after calibration, and R3,
 * the R4 wiper and the leftover error against elevation. The first two are built in one call from
 * one record. The elevation plot gathers state: RowOf reduces a record to a row, Add takes the
 * rows in order, and Figure builds the panels from what Add kept. A sweep's rows go straight into
 * reduced curves, while a site list's sites are kept whole, because sorting and marking them needs
 * them all.
 */
#include "designer/sheet/figures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "core/edition_models.h"
#include "core/entry_texts.h"
#include "core/results_text.h"
#include "core/shown_text.h"
#include "designer/board/board_model.h"
#include "designer/entries/entry_units.h"
#include "designer/entries/error_units.h"
#include "designer/entries/ohms_text.h"
#include "designer/entries/reading_units.h"
#include "designer/parts/r3_combination.h"
#include "designer/text/number_text.h"
#include "designer/tolerance/tolerance_report.h"

namespace velmarq::designer {

namespace {

// With a margin of a tenth of the span at each end, the 120 steps cover 1.2 spans, so each step is
// one hundredth of the span. Points 10 and 110 then fall on the two designed ends, but for
// rounding.
constexpr int kCurvePoints = 121;

// An error below a nanovolt is the rounding of the arithmetic, not of the board: drawn as zero,
// so that an exact design draws a flat line at zero instead of magnified rounding.
constexpr double kNoiseMillivolts = 1e-6;

// Two curves of a panel are drawn apart only when they differ by more than this share of the
// panel's span, a few pixels of a panel: closer, they would be drawn over each other.
constexpr double kVisibleShare = 0.01;

// A site's name in a marker's label, shortened to stay a label.
constexpr std::size_t kMarkedNameCharacters = 24;

// A site list's curves are drawn for this many spans (LoBaro to HiBaro as LoVolt to HiVolt) at
// most, each span its own; the sites of any more are marked on no curve.
constexpr std::size_t kMostSpanCurves = 4;
// What a curve's label says of its span, when a site list has several: "R3 as designed (sites of
// 28 to 31 inHg as 1.25 to 8.25 V)".
constexpr std::string_view kSpanNamed = " (sites of ";
// A site list's markers: one for all the sites in one of this many places across the elevation
// and up each panel, as many as the picture can tell apart and more.
constexpr int kPlacesAcross = 2 * plot::kPictureWidth;
constexpr int kPlacesUp = 400;

// The sign is kept for errors that are drawn. A NaN fails the comparison and so passes through
// unchanged instead of becoming zero.
double Denoised(double millivolts) {
    return std::fabs(millivolts) < kNoiseMillivolts ? 0 : millivolts;
}

// The unit of the elevation axis and how many of it make a foot.
struct ShownUnit {
    // A view, not a copy: the text it was made from must outlive this value.
    std::string_view name;
    // Values in the window's unit are multiplied by this, so for feet shown as metres it is
    // 0.3048. The same pair serves the readings, whose window unit is inches of mercury.
    double perDefault = 1;
};

// Where no conversion factor is found the factor is 1, which leaves the figures as they are.
ShownUnit Shown(std::string_view windowUnit, std::string_view unit) {
    return {unit, UnitsPerWindowUnit(windowUnit, unit).value_or(1)};
}

// A candidate's role in its curve's legend, "one below the nearest E24": not "below E24", which
// would read as below the whole series.
std::string RoleLegend(CandidateRole role, std::optional<Series> series) {
    // A given R3 belongs to no series position, so it returns before the series name is added. The
    // nearest candidate itself gets no prefix: with E24 it reads "the nearest E24", and without a
    // series just "the nearest".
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
    // Points into the report's own candidates, so the report must stay alive and its list
    // unchanged while this is in use.
    const Candidate* candidate;
    std::string roles;
};

// Keeps the candidates' order, and the first of several equal ones supplies the trim. A given R3
// listed before an equal nearest E24 value yields one entry with the roles "given and the nearest
// E24".
std::vector<Drawn> DistinctTrimmed(const StandardValueReport& report) {
    std::vector<Drawn> drawn;
    for (const Candidate& candidate : report.candidates) {
        if (!candidate.trim.wiper) continue;  // no wiper trims it: no curve to draw
        const std::string role = RoleLegend(candidate.role, report.series);
        const auto same = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) {
            // The comparison is exact: two resistances that differ even in the last bit remain two
            // curves.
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

// R3's parts as a parts list writes them, "3.65k//100k", one part alike: "2.26k".
std::string R3Text(const R3Combination& r3) { return CombinationText(r3, OhmsWritten); }

// A reading in the unit shown, "1013 hPa".
std::string ReadingValue(double inHg, const ShownUnit& unit) {
    return Rounded(inHg * unit.perDefault) + " " + std::string(unit.name);
}

}  // namespace

std::string EditionTitle(Edition edition) {
    return "Velmarq edition " + std::to_string(EditionNumber(edition));
}

// The factor is the reciprocal, hectopascals per millivolt: 50 mV per hPa gives 0.02, so an error
// of 10 mV reads 0.2 hPa. A negative scale keeps its sign. A zero or non-finite scale has no
// usable reciprocal, and the panel then goes without a right axis.
std::optional<plot::RightAxis> HectopascalAxis(double millivoltsPerHectopascal) {
    if (!std::isfinite(millivoltsPerHectopascal) || millivoltsPerHectopascal == 0) {
        return std::nullopt;
    }
    return plot::RightAxis{"Error (hPa)", 1 / millivoltsPerHectopascal};
}

// Samples the readings a little beyond both designed ends, turns each into the sensor's voltage,
// and puts that through each curve's output function. The ideal design comes first, then either
// the calibrated board or one board curve for each distinct trimmed candidate. Both panels are
// built in either mode; with ErrorAlone the output panel is simply left out at the end.
plot::Figure TransferFigure(const DesignRecord& record, Edition edition, TransferPanels panels) {
    const bool errorAlone = panels == TransferPanels::ErrorAlone;
    const DesignState& s = record.state;
    const ShownUnit reading = Shown(kInchesOfMercury, ReadingUnitOf(record.typed));
    const ShownUnit height = Shown(kFeet, TypedUnit(record.typed.Elevation, kFeet));
    const double loBaro = s.SiteInputs[1];
    const double hiBaro = s.SiteInputs[2];
    // LoBaro may be the larger of the two readings. Only the sampling uses the ordered pair; the
    // lines below use the ends as designed, so that each reading stays with its own voltage.
    const double low = std::min(loBaro, hiBaro);
    const double high = std::max(loBaro, hiBaro);
    const double margin = (high - low) / 10;
    // The sensor voltage is affine in the reading: the line through the two designed ends.
    const auto sensorVolts = [&](double inHg) {
        // The slope divides by HiBaro less LoBaro, so the two readings must differ. At LoBaro the
        // second term vanishes and the result is LoVin itself.
        return s.LoVin + (inHg - loBaro) * ((s.HiVin - s.LoVin) / (hiBaro - loBaro));
    };
    // The straight line that the output should follow, against which the errors are taken. With 28
    // to 31 inHg as 1.25 to 8.25 V, a reading of 29.5 wants 1.25 + 1.5 * 7 / 3 = 4.75 V.
    const auto wantedVolts = [&](double inHg) {
        return s.LoVolts + (inHg - loBaro) * ((s.HiVolts - s.LoVolts) / (hiBaro - loBaro));
    };

    // A calibration's plot is of the R3 fitted trimmed as its steps say, at the test pressure,
    // and marks where the pressures are applied; its readings hold both pressures exactly.
    const Calibration* calibration =
        record.calibration && record.calibration->test.wiper ? &*record.calibration : nullptr;
    std::vector<double> readings;  // inHg, as the design reads them
    readings.reserve(kCurvePoints + 2);
    for (int i = 0; i < kCurvePoints; ++i) {
        // For 28 to 31 inHg the margin is 0.3, so the samples run from 27.7 to 31.3 in steps of
        // 0.03.
        readings.push_back(low - margin + (high - low + 2 * margin) * i / (kCurvePoints - 1));
    }
    std::vector<double> applied;  // the calibration's pressures, in inHg
    if (calibration) {
        applied.push_back(calibration->test.readingInHg);
        if (calibration->selectOnTest)
            applied.push_back(calibration->selectOnTest->secondReadingInHg);
        // The pressures are appended at the end, so the list must be sorted again for the curves
        // to run along the axis. Sorting also has to come before unique, which removes only
        // neighbours: an applied pressure may equal a sample or the other pressure.
        readings.insert(readings.end(), applied.begin(), applied.end());
        std::sort(readings.begin(), readings.end());
        readings.erase(std::unique(readings.begin(), readings.end()), readings.end());
    }
    // Made only after the readings are final, since each curve pairs the x at one index with the y
    // computed from the reading at the same index.
    std::vector<double> shown;  // in the unit typed
    shown.reserve(readings.size());
    for (const double inHg : readings) shown.push_back(inHg * reading.perDefault);
    plot::Panel output{"Output (V)", {}, {}};
    plot::Panel error{"Error (mV)", {}, {}};
    error.right = HectopascalAxis(ErrorScale(s).MillivoltsPerHectopascal());
    error.legend = errorAlone;  // else the curves of the panel above, in its order
    // Adds one curve to each panel, so the two keep the same order, on which the shared legend
    // depends. The output function takes the sensor's voltage, not the reading, and is used up
    // within the call, so the callers' lambdas may capture locals by reference.
    const auto add = [&](std::string label, plot::LineStyle style, auto&& outputVolts) {
        plot::Curve volts{std::move(label), shown, {}, style};
        // The label was moved into the first curve, so the second must copy it from there and not
        // from the parameter.
        plot::Curve off{volts.label, shown, {}, style};
        for (const double inHg : readings) {
            const double v = outputVolts(sensorVolts(inHg));
            volts.y.push_back(v);
            // Volts times 1000 gives the panel's millivolts; a positive error means the output is
            // above the wanted line.
            off.y.push_back(Denoised((v - wantedVolts(inHg)) * 1000));
        }
        output.curves.push_back(std::move(volts));
        error.curves.push_back(std::move(off));
    };

    // The ideal transfer comes from the design's own gains and offsets and not from the board
    // model, so it shows the design before real parts and trimming come in.
    add("Design, R3 = " + OhmsText(s.R3Ohms), plot::LineStyle::Solid,
        [&](double vin) { return s.Gain2 * (s.Gain1 * vin - s.Offset1) - s.Offset2; });
    const BoardModel board(s, edition);
    if (calibration) {
        const TestPressureTrim& trim = calibration->test;
        // The wiper is known to be there: the calibration pointer is null without it.
        const double wiper = *trim.wiper;
        const double r3 = calibration->fitted.r3.Ohms();
        // The pressures as the steps give them, in the unit the test pressure was typed in.
        const ShownUnit typed = Shown(kInchesOfMercury, calibration->testPressureTyped.unit);
        add("R3 = " + R3Text(calibration->fitted.r3) + " fitted, trimmed at " +
                ReadingValue(trim.readingInHg, typed) +
                (errorAlone ? "" : ", R4 wiper to GND = " + OhmsText(trim.r4WiperOhms)),
            plot::LineStyle::Dashed, [&](double vin) { return board.OutputVolts(vin, wiper, r3); });
        // Two names are enough, as the applied pressures are the test pressure and at most one
        // second reading, in that order.
        const char* names[] = {"Test ", "Second "};
        for (std::size_t i = 0; i < applied.size(); ++i) {
            // The label uses the unit in which the test pressure was typed, while the position
            // uses the axis's unit. A label in hPa can therefore stand on an axis in inHg, at the
            // right place.
            const plot::XRule rule{names[i] + ReadingValue(applied[i], typed),
                                   applied[i] * reading.perDefault};
            output.rules.push_back(rule);
            error.rules.push_back(rule);
        }
    }
    // The standard candidates are drawn only without a usable calibration. That includes a
    // calibration for which no wiper setting was found.
    for (const Drawn& drawn :
         calibration ? std::vector<Drawn>{} : DistinctTrimmed(record.standard)) {
        const DesignPointTrim& trim = drawn.candidate->trim;
        const double wiper = *trim.wiper;
        add("R3 = " + OhmsText(trim.r3Ohms) + " (" + drawn.roles + ")" +
                (errorAlone ? "" : ", R4 wiper to GND = " + OhmsText(trim.r4WiperOhms)),
            plot::LineStyle::Dashed,
            [&](double vin) { return board.OutputVolts(vin, wiper, trim.r3Ohms); });
    }
    // These markers belong to the output panel alone, so they go with it when only the error is
    // asked for.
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

// Needs both a calibration and a Monte Carlo run that kept its histogram, and the error limit both
// in millivolts and as it was asked for. If one of these is missing there is no figure, rather
// than one without its limit lines.
std::optional<plot::Figure> CalibratedErrorFigure(const DesignRecord& record) {
    if (!record.calibration || !record.tolerance || !record.tolerance->monteCarlo) {
        return std::nullopt;
    }
    const ToleranceReport& report = *record.tolerance;
    const ErrorStatistics& mc = *report.monteCarlo;
    if (!mc.histogram || !report.limitMillivolts || !report.monteCarloAsked ||
        !report.monteCarloAsked->limit) {
        return std::nullopt;
    }
    const ErrorHistogram& histogram = *mc.histogram;
    const HistogramBins& bins = histogram.bins;
    // The legend names this first width for all the bars, so it describes them rightly only when
    // the bins are equally wide.
    const double width = bins.Edge(1) - bins.Edge(0);
    const std::string limit = report.monteCarloAsked->limit->Text();
    plot::Figure figure;
    figure.title = std::to_string(mc.boards) + " boards' error after the calibration";
    figure.xLabel = "Error after the calibration (mV)";
    // End 0 is LoBaro and end 1 is HiBaro, the order of the counts. Both panels use the same bin
    // edges, so their bars can be compared directly.
    for (const int end : {0, 1}) {
        plot::Panel panel{
            std::string("Boards at ") + (end == 0 ? kLoBaroLabel : kHiBaroLabel), {}, {}};
        plot::BarSeries bars{"Boards in each bin of " + Fixed(width, 3) + " mV", {}};
        for (std::size_t k = 0; k < bins.bins; ++k) {
            bars.bars.push_back(
                {bins.Edge(k), bins.Edge(k + 1), static_cast<double>(histogram.counts.at(end)[k])});
        }
        panel.bars.push_back(std::move(bars));
        // The labels carry the limit's own text, while the lines stand at its value in millivolts,
        // the unit of the axis.
        panel.rules = {{"−" + limit, -*report.limitMillivolts},
                       {"+" + limit, *report.limitMillivolts}};
        // Both panels have the same bar series and limits, so one legend serves them.
        panel.legend = end == 0;
        figure.panels.push_back(std::move(panel));
    }
    return figure;
}

// Reads the record and the figure's fixed settings and changes nothing kept here; only Add does
// that. A faulted record gives a row not marked as designed, which Add still counts.
ElevationSweepFigure::Row ElevationSweepFigure::RowOf(const DesignRecord& record) const {
    Row row;
    if (record.Faulted()) return row;
    row.designed = true;
    row.unit = TypedUnit(record.typed.Elevation, kFeet);
    row.point.elevation = record.state.SiteInputs[0];
    row.point.r3 = record.state.R3Ohms;
    row.point.r4 = record.state.R4WiperOhms;
    // The trim holds the output at the edition's design end, so the error worth plotting is the
    // one at the opposite end.
    const DesignEnd held = ModelOf(edition_).designEnd();
    for (const Candidate& candidate : record.standard.candidates) {
        if (candidate.role != CandidateRole::Nearest) continue;
        row.point.nearestR3 = candidate.trim.r3Ohms;
        // The nearest R3 is recorded even if no wiper can trim it. The wiper setting and the error
        // then stay empty, which is why each of the three is optional by itself.
        if (!candidate.trim.wiper) continue;
        row.point.nearestR4 = candidate.trim.r4WiperOhms;
        row.point.nearestErrorMillivolts =
            Denoised(held == DesignEnd::Low ? candidate.trim.hiErrorMillivolts
                                            : candidate.trim.loErrorMillivolts);
        row.errorScale = ErrorScale(record.state).MillivoltsPerHectopascal();
    }
    if (siteList_) row.site = ShownText(record.site, kMarkedNameCharacters);
    // The order is LoBaro, HiBaro, LoVolts, HiVolts, and the labels made in ReducedSites read it
    // by index.
    row.span = {record.state.SiteInputs[1], record.state.SiteInputs[2], record.state.LoVolts,
                record.state.HiVolts};
    return row;
}

// Turns the compact form back into optionals. A value whose bit is not set was not given, whatever
// number its field holds.
ElevationSweepFigure::Point ElevationSweepFigure::PointOf(const Site& site) {
    Point point{site.elevation, site.r3, site.r4, {}, {}, {}};
    if ((site.has & kHasNearestR3) != 0) point.nearestR3 = site.nearestR3;
    if ((site.has & kHasNearestR4) != 0) point.nearestR4 = site.nearestR4;
    if ((site.has & kHasNearestError) != 0) {
        point.nearestErrorMillivolts = site.nearestErrorMillivolts;
    }
    return point;
}

// The names lie end to end in one character buffer, and a site keeps only its offset and length in
// it.
std::string ElevationSweepFigure::NameOf(const Site& site) const {
    const auto first = names_.begin() + static_cast<std::ptrdiff_t>(site.nameAt);
    return {first, first + site.nameLength};
}

// Returns false only when a site list has grown past what is pictured. A row without a design is
// accepted and leaves nothing behind but its number.
bool ElevationSweepFigure::Add(const Row& row) {
    // Counted before the row is looked at, so a faulted row uses up a step: if row 2 faulted, the
    // points of a sweep have the steps 0, 1, 3.
    const std::uint64_t step = rows_++;
    if (!row.designed) return true;
    // The flag has to be remembered, because letting go of the sites sets their count back to
    // zero. Without it the next row would start a new list holding only the later sites.
    if (siteList_ && (overfull_ || sites_ >= kMostSites)) {
        // Not pictured: what was kept is let go.
        overfull_ = true;
        LetGoOfSites();
        return false;
    }
    // The first designed row sets the unit of the axis. One row in another unit is enough to make
    // Figure fall back to feet, in which the elevations are kept.
    if (!unit_) {
        unit_ = row.unit;
    } else if (*unit_ != row.unit) {
        unitsDiffer_ = true;
    }
    const Point& point = row.point;
    // Taken over every designed row kept here, before any reduction, so that Figure can state a
    // bound on the gap between the two wiper curves.
    if (point.nearestR4) {
        widestR4Gap_ = std::max(widestR4Gap_, std::fabs(*point.nearestR4 - point.r4));
    }
    if (point.nearestErrorMillivolts) {
        // One right-hand axis can serve the error panel only if all its errors share one scale, so
        // a single different scale is remembered and drops that axis.
        if (!errorScale_) {
            errorScale_ = row.errorScale;
        } else if (*errorScale_ != row.errorScale) {
            errorScalesDiffer_ = true;
        }
    }
    if (siteList_) {
        static_assert(sizeof(Site) == 64, "a site kept in 64 bytes");
        // A new block starts when the last is full, and reserving it whole means that adding a
        // site never moves those already in it. Site i is found in block i / kSitesABlock at place
        // i % kSitesABlock.
        if (sites_ % kSitesABlock == 0) siteBlocks_.emplace_back().reserve(kSitesABlock);
        Site& site = siteBlocks_.back().emplace_back();
        ++sites_;
        site.elevation = point.elevation;
        site.r3 = point.r3;
        site.r4 = point.r4;
        if (point.nearestR3) site.nearestR3 = *point.nearestR3, site.has |= kHasNearestR3;
        if (point.nearestR4) site.nearestR4 = *point.nearestR4, site.has |= kHasNearestR4;
        if (point.nearestErrorMillivolts) {
            site.nearestErrorMillivolts = *point.nearestErrorMillivolts;
            site.has |= kHasNearestError;
        }
        // The length is kept in 16 bits, so a name is cut at 65,535 characters before its length
        // is narrowed.
        const std::string_view name =
            std::string_view(row.site).substr(0, std::numeric_limits<std::uint16_t>::max());
        // The offset must be taken before the name is appended, while the buffer's size is still
        // where the name will begin.
        site.nameAt = names_.size();
        site.nameLength = static_cast<std::uint16_t>(name.size());
        names_.insert(names_.end(), name.begin(), name.end());
        // The key is the bit patterns of the four numbers, so only identical spans share an entry.
        // ReducedSites compares the spans by value.
        std::array<std::uint64_t, 4> bits{};
        for (std::size_t i = 0; i < bits.size(); ++i) {
            bits.at(i) = std::bit_cast<std::uint64_t>(row.span.at(i));
        }
        // The index offered is that of the next free place, and it is used only for a new span. If
        // the third site repeats the first one's span, it gets index 0 and nothing is added.
        const auto [at, added] =
            spanAt_.try_emplace(bits, static_cast<std::uint32_t>(spans_.size()));
        if (added) spans_.push_back(row.span);
        site.span = at->second;
        return true;
    }
    const double x = point.elevation;
    // The points go in as feet; Figure converts them once the unit of the axis is settled, which a
    // later row can still change.
    sweep_.r3.Add(step, x, point.r3);
    sweep_.r4.Add(step, x, point.r4);
    if (point.nearestR3) sweep_.nearestR3.Add(step, x, *point.nearestR3);
    if (point.nearestR4) sweep_.nearestR4.Add(step, x, *point.nearestR4);
    if (point.nearestErrorMillivolts) sweep_.error.Add(step, x, *point.nearestErrorMillivolts);
    return true;
}

// Works in two passes over the sites in order of elevation. The first finds the range of each
// panel, which the grid of places needs; the second feeds the curves and sets the markers. The x
// values come out already in the shown unit, unlike those of a sweep.
ElevationSweepFigure::SiteCurves ElevationSweepFigure::ReducedSites(double perDefault) const {
    SiteCurves out;
    std::vector<const Site*> sites;
    sites.reserve(sites_);
    for (std::uint64_t i = 0; i < sites_; ++i) {
        sites.push_back(&siteBlocks_[i / kSitesABlock][i % kSitesABlock]);
    }
    // Stable, so sites at the same elevation keep their order in the list, and the earliest listed
    // in a place gives its marker the name.
    std::stable_sort(sites.begin(), sites.end(),
                     [](const Site* a, const Site* b) { return a->elevation < b->elevation; });
    // The places: the elevations and each panel's values cut into equal parts.
    constexpr std::size_t kPanels = 3;  // R3, the R4 wiper, the error
    // The order matters: dividing the index by two gives the panel, 0 and 1 being R3 and 2 and 3
    // the R4 wiper.
    const auto values = [](const Point& p) {
        return std::array<std::optional<double>, 4>{p.r3, p.nearestR3, p.r4, p.nearestR4};
    };
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double xLow = kNone, xHigh = -kNone;
    std::array<double, kPanels> yLow{kNone, kNone, kNone};
    std::array<double, kPanels> yHigh{-kNone, -kNone, -kNone};
    const auto widen = [&](std::size_t panel, std::optional<double> y) {
        if (!y) return;
        // The infinities make the first value set both bounds, and fmin and fmax pass over a NaN.
        yLow.at(panel) = std::fmin(yLow.at(panel), *y);
        yHigh.at(panel) = std::fmax(yHigh.at(panel), *y);
    };
    for (const Site* site : sites) {
        const Point p = PointOf(*site);
        const double x = p.elevation * perDefault;
        xLow = std::fmin(xLow, x);
        xHigh = std::fmax(xHigh, x);
        const auto v = values(p);
        for (std::size_t i = 0; i < v.size(); ++i) widen(i / 2, v.at(i));
        widen(2, p.nearestErrorMillivolts);
    }
    // Gives a part from 0 to parts - 1. With 400 parts from 0 to 10, 2.5 falls in part 100, while
    // 10 itself computes to 400 and is clamped to 399. A range without width has the single part
    // 0, which avoids dividing by zero.
    const auto part = [](double value, double low, double high, int parts) {
        if (!(high > low)) return 0;
        const double at = std::floor((value - low) / (high - low) * parts);
        return static_cast<int>(std::clamp(at, 0.0, parts - 1.0));
    };
    // The part up the panel is always below kPlacesUp, so no two places share a key: part 2 across
    // and part 5 up give 2 * 400 + 5 = 805.
    const auto place = [&](std::size_t panel, double x, double y) {
        return static_cast<std::uint64_t>(part(x, xLow, xHigh, kPlacesAcross)) * kPlacesUp +
               static_cast<std::uint64_t>(part(y, yLow.at(panel), yHigh.at(panel), kPlacesUp));
    };
    std::array<std::unordered_map<std::uint64_t, std::size_t>, kPanels> marked;
    std::array<std::vector<plot::Marker>*, kPanels> markers = {&out.r3Markers, &out.r4Markers,
                                                               &out.errorMarkers};
    std::vector<std::uint64_t> together;  // the sites of each R3 marker
    std::vector<std::array<double, 4>> spans;
    std::vector<ReducedCurves> curves;
    std::vector<std::uint64_t> steps;
    // The first site in a place sets the marker, at its own exact position; later ones add no
    // marker. Only the R3 panel carries names and counts, and its counts share the index of its
    // markers.
    const auto mark = [&](std::size_t panel, double x, double y, const Site& site) {
        const auto [at, added] = marked.at(panel).try_emplace(place(panel, x, y), 0);
        if (added) {
            at->second = markers.at(panel)->size();
            markers.at(panel)->push_back({panel == 0 ? NameOf(site) : std::string(), x, y});
            if (panel == 0) together.push_back(0);
        }
        if (panel == 0) ++together.at(at->second);
    };
    for (const Site* site : sites) {
        const Point p = PointOf(*site);
        const double x = p.elevation * perDefault;
        const std::array<double, 4>& siteSpan = spans_.at(site->span);
        const auto known = std::find(spans.begin(), spans.end(), siteSpan);
        // For an unknown span this is the current size, which becomes the right index once the
        // span is pushed. When all four curves are taken nothing is pushed, the index stays equal
        // to the size, and the site counts as unjoined. As the sites are sorted, the four spans
        // kept are those met first from the lowest elevation up.
        std::size_t span = static_cast<std::size_t>(known - spans.begin());
        if (known == spans.end() && spans.size() < kMostSpanCurves) {
            spans.push_back(siteSpan);
            curves.emplace_back(std::size_t{2} * plot::kPictureWidth);
            steps.push_back(0);
        }
        if (span < spans.size()) {
            ReducedCurves& c = curves.at(span);
            // Each span numbers its own sites without gaps, so sites of other spans in between do
            // not show in its steps.
            const std::uint64_t step = steps.at(span)++;
            c.r3.Add(step, x, p.r3);
            c.r4.Add(step, x, p.r4);
            if (p.nearestR3) c.nearestR3.Add(step, x, *p.nearestR3);
            if (p.nearestR4) c.nearestR4.Add(step, x, *p.nearestR4);
            if (p.nearestErrorMillivolts) c.error.Add(step, x, *p.nearestErrorMillivolts);
        } else {
            ++out.unjoined;
        }
        mark(0, x, p.r3, *site);
        mark(1, x, p.r4, *site);
        if (p.nearestErrorMillivolts) mark(2, x, *p.nearestErrorMillivolts, *site);
    }
    bool shared = false;
    for (std::size_t i = 0; i < out.r3Markers.size(); ++i) {
        // The number added leaves out the site that is named: three sites in one place read as the
        // first name and "(+2)".
        if (together.at(i) < 2) continue;
        shared = true;
        if (!out.r3Markers[i].label.empty()) {
            out.r3Markers[i].label += " (+" + std::to_string(together.at(i) - 1) + ")";
        }
    }
    const bool named = spans.size() > 1 || out.unjoined > 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::array<double, 4>& span = spans.at(i);
        SpanCurves& c = out.spans.emplace_back();
        if (named) {
            c.name = std::string(kSpanNamed) + Rounded(span[0]) + " to " + Rounded(span[1]) +
                     " inHg as " + Rounded(span[2]) + " to " + Rounded(span[3]) + " V)";
        }
        curves.at(i).r3.AppendTo(c.r3);
        curves.at(i).r4.AppendTo(c.r4);
        curves.at(i).nearestR3.AppendTo(c.nearestR3);
        curves.at(i).nearestR4.AppendTo(c.nearestR4);
        curves.at(i).error.AppendTo(c.error);
    }
    if (shared) {
        out.note = " (" + std::to_string(sites.size()) +
                   " sites: one marker for those at one place, named where there is room)";
    }
    if (out.unjoined > 0) {
        out.note += "; the sites of more than " + std::to_string(kMostSpanCurves) +
                    " spans are marked on no curve";
    }
    return out;
}

// For a site list this is the last picture to be had: the sites are dropped afterwards, so a later
// call to Figure would find none.
plot::Figure ElevationSweepFigure::TakeFigure() {
    plot::Figure figure = Figure();
    LetGoOfSites();
    return figure;
}

// These go together: the sites refer to the names by offset and to the spans by index, so clearing
// only some of them would leave references to nothing.
void ElevationSweepFigure::LetGoOfSites() {
    siteBlocks_ = {};
    sites_ = 0;
    names_ = {};
    spans_ = {};
    spanAt_ = {};
}

// Both kinds of input end in the same five curves, after which the panels are put together alike.
// A site list's first span fills those curves, and its other spans follow as further curves.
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
    // A site list's curves of each span after the first, and a word on what was left out.
    std::vector<SpanCurves> otherSpans;
    std::string reduction;
    if (siteList_) {
        SiteCurves sites = ReducedSites(height.perDefault);
        otherSpans = std::move(sites.spans);
        if (!otherSpans.empty()) {
            SpanCurves& first = otherSpans.front();
            // Only the points are moved over, so the labels and line styles set above stay.
            r3.x = std::move(first.r3.x), r3.y = std::move(first.r3.y);
            r4.x = std::move(first.r4.x), r4.y = std::move(first.r4.y);
            nearestR3.x = std::move(first.nearestR3.x), nearestR3.y = std::move(first.nearestR3.y);
            nearestR4.x = std::move(first.nearestR4.x), nearestR4.y = std::move(first.nearestR4.y);
            error.x = std::move(first.error.x), error.y = std::move(first.error.y);
            // The same condition by which ReducedSites names its spans; with a single span the
            // labels stay plain.
            if (otherSpans.size() > 1 || sites.unjoined > 0) {
                for (plot::Curve* curve : {&r3, &r4, &nearestR3, &nearestR4, &error}) {
                    curve->label += first.name;
                }
            }
            otherSpans.erase(otherSpans.begin());
        }
        r3Panel.markers = std::move(sites.r3Markers);
        r4Panel.markers = std::move(sites.r4Markers);
        errorMarkers = std::move(sites.errorMarkers);
        reduction = sites.note;
    } else {
        // The curve is empty before the append, so the scaling reaches each x just once.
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
    // The iterators may be read only when there are points: for an empty curve both are its end.
    const double r4Span = r4.y.empty() ? 0 : *highest - *lowest;
    // If the designed wiper ranges over 2000 Ohms the threshold is 20: a gap of 15 gives one curve
    // with a note, a gap of 30 gives two. On a flat curve the threshold is zero, so any gap
    // counts.
    const bool r4Apart = widestR4Gap_ > kVisibleShare * r4Span;
    if (series_ && !nearestR4.x.empty() && !r4Apart) {
        // The span's suffix is looked up before the label is replaced, so it can be put back at
        // the end, where the code for the other spans expects it.
        const std::size_t spanName = r4.label.find(kSpanNamed);
        r4.label = "R4 wiper to GND as designed; with the nearest " + seriesName + " R3 within " +
                   Rounded(widestR4Gap_, 2) + " Ohms of it" +
                   (spanName == std::string::npos ? "" : r4.label.substr(spanName));
    }
    r4Panel.curves.push_back(std::move(r4));
    if (series_ && !nearestR4.x.empty() && r4Apart) r4Panel.curves.push_back(std::move(nearestR4));
    // The curves of the other spans, in the styles of the first's, their labels with their span.
    const auto named = [](plot::Curve& curve, const plot::Curve& like, const std::string& span) {
        // Cuts the first span's suffix off the model label, if it has one, and puts this span's in
        // its place. The curve is moved out, so it must not be read afterwards.
        curve.label = like.label.substr(0, like.label.find(kSpanNamed)) + span;
        curve.style = like.style;
        return std::move(curve);
    };
    for (SpanCurves& span : otherSpans) {
        // The model curve is the panel's own first curve. Its label and style have been copied by
        // the time push_back runs, so it does no harm if that moves the panel's curves.
        r3Panel.curves.push_back(named(span.r3, r3Panel.curves.front(), span.name));
        if (series_ && !span.nearestR3.x.empty()) {
            // The first span may have no such curve to copy from, so the model here has only a
            // style, and the whole label is passed in place of the suffix.
            r3Panel.curves.push_back(named(span.nearestR3, {{}, {}, {}, plot::LineStyle::Steps},
                                           "Nearest " + seriesName + " R3" + span.name));
        }
        r4Panel.curves.push_back(named(span.r4, r4Panel.curves.front(), span.name));
        if (series_ && !span.nearestR4.x.empty() && r4Apart) {
            r4Panel.curves.push_back(
                named(span.nearestR4, {{}, {}, {}, plot::LineStyle::Dashed},
                      "R4 wiper to GND with the nearest " + seriesName + " R3" + span.name));
        }
    }

    plot::Figure figure;
    figure.title = EditionTitle(edition_) + ": R3 and the R4 wiper against the " +
                   (siteList_ ? "sites' elevations" : "site elevation") + reduction;
    figure.xLabel = "Site elevation (" + std::string(height.name) + ")";
    figure.panels.push_back(std::move(r3Panel));
    figure.panels.push_back(std::move(r4Panel));
    if (series_ && !error.x.empty()) {
        plot::Panel errorPanel{"Error at " + freeEnd + " (mV)", {}, {}};
        // The scale is present here: an error curve has points only if Add saw an error, and the
        // first error sets the scale.
        if (!errorScalesDiffer_) errorPanel.right = HectopascalAxis(*errorScale_);
        // Taken before the curve is moved into the panel, and without the first span's suffix, so
        // that the others can add their own.
        const std::string errorLabel = error.label.substr(0, error.label.find(kSpanNamed));
        errorPanel.curves.push_back(std::move(error));
        for (SpanCurves& span : otherSpans) {
            if (span.error.x.empty()) continue;
            span.error.label = errorLabel + span.name;
            errorPanel.curves.push_back(std::move(span.error));
        }
        errorPanel.markers = std::move(errorMarkers);
        figure.panels.push_back(std::move(errorPanel));
    }
    return figure;
}

}  // namespace velmarq::designer
