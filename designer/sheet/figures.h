#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/edition.h"
#include "designer/parts/standard_values.h"
#include "designer/record/design_record.h"
#include "designer/sheet/reduced_curve.h"
#include "plot/figure.h"

namespace velmarq::designer {

// The pictures of velmarq-design as figures of standard types (plot/figure.h); drawing them is
// the plot writer's business. Readings and elevations are shown in the unit the user typed them
// in (the window's unit when the entries disagree), numbers in titles and legends as the results
// text shows them.

// "Velmarq edition 20", the start of every picture's title.
std::string EditionTitle(Edition edition);

// The right axis that shows an error in mV as hPa of the reading; nothing for a scale of zero or
// one that is not finite.
std::optional<plot::RightAxis> HectopascalAxis(double millivoltsPerHectopascal);

// One design, in two panels against the barometric reading over the span and a tenth of it
// beyond each end: the output volts, and the error from the designed line (LoVolt at LoBaro to
// HiVolt at HiBaro) in mV with its hPa of reading on the right. Each shows the design itself and
// each distinct standard-value candidate that a wiper trims; the wanted points are marked on the
// first. `record` must hold a design that did not fault. With `ErrorAlone`, the error panel
// only, its legend naming each candidate by its R3: for a page with less room.
// With a calibration asked for (a test pressure, select on test), the candidates give way to the
// R3 fitted trimmed as the calibration's steps say, at the test pressure, and the pressures
// applied are marked by lines across both panels.
enum class TransferPanels { OutputAndError, ErrorAlone };
plot::Figure TransferFigure(const DesignRecord& record, Edition edition,
                            TransferPanels panels = TransferPanels::OutputAndError);

// The errors of the record's calibrated boards (its Monte Carlo with a limit, after the
// calibration asked for) at each end, one panel each, as bars of the bins the run counted them in
// (error_histogram.h), the limit they pass by drawn either side of zero; nothing without a
// calibration, a Monte Carlo or a limit.
std::optional<plot::Figure> CalibratedErrorFigure(const DesignRecord& record);

// The points of a sweep over the elevation or of a site list, gathered row by row as the run
// writes them. A sweep's curves are reduced as they come to what the picture can show
// (reduced_curve.h), so that its memory is that of the picture however many rows; a site list
// keeps each site's few numbers and name until it is pictured, then draws what the picture can
// show: each span's sites on a line of their own, reduced as a sweep's, and one marker for the
// sites at one place, named after the first of them.
class ElevationSweepFigure {
  public:
    // A site list pictures at most this many sites.
    static constexpr std::uint64_t kMostSites = 1'000'000;

    // `siteList`: each point is a site, marked by its name, and the points are drawn in the order
    // of their elevation; else the rows are a sweep's, in the order of its elevations, reduced
    // for a picture `pictureWidth` pixels wide (a test draws a narrower one than the programs).
    ElevationSweepFigure(Edition edition, std::optional<Series> series, bool siteList = false,
                         int pictureWidth = plot::kPictureWidth)
        : edition_(edition),
          series_(series),
          siteList_(siteList),
          sweep_(std::size_t{2} * static_cast<std::size_t>(pictureWidth)) {}

    // What the picture shows of a row: the elevation in feet, the ohms, and the error in mV.
    struct Point {
        double elevation = 0, r3 = 0, r4 = 0;
        std::optional<double> nearestR3, nearestR4, nearestErrorMillivolts;
    };
    // What the picture needs of a row, taken from its record where it was designed: a run keeps
    // these until it pictures them, not its records.
    struct Row {
        bool designed = false;  // a row that faulted has nothing to show
        std::string_view unit;  // that the elevation was typed in
        Point point;
        double errorScale = 0;  // mV to an hPa, with the point's error
        std::string site;       // its name as shown, for a site list
        // The span it was designed for: LoBaro and HiBaro (inHg), LoVolt and HiVolt (V); sites of
        // different spans lie on curves of their own.
        std::array<double, 4> span{};
    };
    Row RowOf(const DesignRecord& record) const;

    // Takes the next row's numbers. False, and the row left out, when a site list already holds
    // kMostSites sites.
    bool Add(const Row& row);
    bool Add(const DesignRecord& record) { return Add(RowOf(record)); }

    // Against the elevation: R3 as designed, with a series also the nearest standard R3 as a
    // staircase; the R4 wiper to ground, as designed and, where it differs visibly, as re-trimmed
    // for the nearest R3; and with a series the error that the nearest R3 leaves at the end the
    // trim does not hold.
    plot::Figure Figure() const;
    // The same figure, letting go of the sites kept for it: the memory they took is the
    // drawing's then. Once only; a figure taken holds no sites after it.
    plot::Figure TakeFigure();

  private:
    // A site as kept until it is pictured, packed in 64 bytes where its Row takes some 140: the
    // optionals by a bit each, the span by its place among the distinct spans, the name as a run
    // of names_. Kept in blocks of kSitesABlock, so that the list grows without moving what it
    // holds and costs no more than its sites at any moment, and blocks large enough that the
    // allocator hands them back to the system when the sites are let go, before the drawing.
    struct Site {
        double elevation = 0, r3 = 0, r4 = 0;
        double nearestR3 = 0, nearestR4 = 0, nearestErrorMillivolts = 0;
        std::uint64_t nameAt = 0;
        std::uint32_t span = 0;
        std::uint16_t nameLength = 0;
        std::uint8_t has = 0;  // kHasNearestR3 | kHasNearestR4 | kHasNearestError
    };
    static constexpr std::uint8_t kHasNearestR3 = 1, kHasNearestR4 = 2, kHasNearestError = 4;
    static Point PointOf(const Site& site);
    void LetGoOfSites();
    std::string NameOf(const Site& site) const;
    // A site list's curves of one span: its points in the order of elevation, reduced as a
    // sweep's are; named by the span when there are several.
    struct SpanCurves {
        std::string name;
        plot::Curve r3, r4, nearestR3, nearestR4, error;
    };
    // A site list as the picture shows it: the curves of the first kMostSpanCurves spans, one
    // marker for all the sites at one place of each panel, named after the first of them (and
    // how many more), and a note of what was joined or left unjoined.
    struct SiteCurves {
        std::vector<SpanCurves> spans;
        std::uint64_t unjoined = 0;  // sites of the spans beyond, marked but on no curve
        std::vector<plot::Marker> r3Markers, r4Markers, errorMarkers;
        std::string note;
    };
    SiteCurves ReducedSites(double perDefault) const;
    // Each of no more runs than twice the picture's width: a reduced curve keeps between one and
    // two runs of rows to each pixel column of the picture, and more to each column of its
    // narrower plot area.
    struct ReducedCurves {
        explicit ReducedCurves(std::size_t mostRuns)
            : r3(mostRuns),
              r4(mostRuns),
              nearestR3(mostRuns),
              nearestR4(mostRuns),
              error(mostRuns) {}
        ReducedCurve r3, r4, nearestR3, nearestR4, error;
    };

    Edition edition_;
    std::optional<Series> series_;
    bool siteList_;
    // A site list's sites, their names one after another, and their distinct spans (by the
    // spans' bits, so that each site's span is kept exactly as it came).
    static constexpr std::size_t kSitesABlock = 8192;  // 512 KiB
    std::vector<std::vector<Site>> siteBlocks_;        // each reserved whole
    std::uint64_t sites_ = 0;
    std::deque<char> names_;
    std::vector<std::array<double, 4>> spans_;
    std::map<std::array<std::uint64_t, 4>, std::uint32_t> spanAt_;
    bool overfull_ = false;   // a site list of more than kMostSites sites, not pictured
    ReducedCurves sweep_;     // a sweep's
    std::uint64_t rows_ = 0;  // each row is a step of the sweep, the faulted ones too
    double widestR4Gap_ = 0;  // between the designed wiper and the one for the nearest R3
    // The mV to an hPa of the points with an error, while they all share it.
    std::optional<double> errorScale_;
    bool errorScalesDiffer_ = false;
    // The elevation unit that every row was typed in, once rows disagree the window's unit.
    std::optional<std::string_view> unit_;
    bool unitsDiffer_ = false;
};

}  // namespace velmarq::designer
