#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/edition.h"
#include "designer/design_record.h"
#include "designer/standard_values.h"
#include "plot/figure.h"

namespace velmarq::designer {

// The pictures of velmarq-design as figures of standard types (plot/figure.h); drawing them is
// the plot writer's business. Readings and elevations are shown in the unit the user typed them
// in (the window's unit when the entries disagree), numbers in titles and legends as the results
// text shows them.

// One design, in two panels against the barometric reading over the span and a tenth of it
// beyond each end: the output volts, and the error from the designed line (LoVolt at LoBaro to
// HiVolt at HiBaro) in mV with its hPa of reading on the right. Each shows the design itself and
// each distinct standard-value candidate that a wiper trims; the wanted points are marked on the
// first. `record` must hold a design that did not fault. With `ErrorAlone`, the error panel
// only, its legend naming each candidate by its R3: for a page with less room.
enum class TransferPanels { OutputAndError, ErrorAlone };
plot::Figure TransferFigure(const DesignRecord& record, Edition edition,
                            TransferPanels panels = TransferPanels::OutputAndError);

// The points of a sweep over the elevation or of a site list, gathered row by row as the run
// writes them.
class ElevationSweepFigure {
  public:
    // `siteList`: each point is a site, marked by its name, and the points are drawn in the order
    // of their elevation.
    ElevationSweepFigure(Edition edition, std::optional<Series> series, bool siteList = false)
        : edition_(edition), series_(series), siteList_(siteList) {}

    // Takes the row's numbers; a row that faulted has none.
    void Add(const DesignRecord& record);
    std::size_t size() const { return points_.size(); }

    // Against the elevation: R3 as designed, with a series also the nearest standard R3 as a
    // staircase; the R4 wiper to ground, as designed and, where it differs visibly, as re-trimmed
    // for the nearest R3; and with a series the error that the nearest R3 leaves at the end the
    // trim does not hold.
    plot::Figure Figure() const;

  private:
    struct Point {
        double elevation, r3, r4;
        std::optional<double> nearestR3, nearestR4, nearestErrorMillivolts;
        double millivoltsPerHectopascal;
        std::string site;  // its name as shown, for a site list
    };
    Edition edition_;
    std::optional<Series> series_;
    bool siteList_;
    std::vector<Point> points_;
    // The elevation unit that every row was typed in, once rows disagree the window's unit.
    std::optional<std::string_view> unit_;
    bool unitsDiffer_ = false;
};

// The unit in which the readings of `typed` are shown: the one both were typed in, else the
// window's (inHg).
std::string_view ReadingUnitOf(const EntryTexts& typed);

}  // namespace velmarq::designer
