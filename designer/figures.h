#pragma once

#include <optional>
#include <vector>

#include "core/edition.h"
#include "designer/design_record.h"
#include "designer/standard_values.h"
#include "plot/figure.h"

namespace velmarq::designer {

// The pictures of velmarq-design as figures of standard types (plot/figure.h); drawing them is
// the plot writer's business.

// One design: the output volts against the barometric reading over the span and a tenth of it
// beyond each end, for the design itself and for each standard-value candidate that a wiper
// trims, with the two wanted points marked. `record` must hold a design that did not fault.
plot::Figure TransferFigure(const DesignRecord& record, Edition edition);

// The points of a sweep over the elevation, gathered row by row as the sweep is written.
class ElevationSweepFigure {
  public:
    ElevationSweepFigure(Edition edition, std::optional<Series> series)
        : edition_(edition), series_(series) {}

    // Takes the row's numbers; a row that faulted has none.
    void Add(const DesignRecord& record);

    // Two panels against the elevation: R3, and the R4 wiper to ground, as designed; with a
    // series also the nearest standard R3 as a staircase and the wiper re-trimmed for it.
    plot::Figure Figure() const;

  private:
    struct Point {
        double elevation, r3, r4;
        std::optional<double> nearestR3, nearestR4;
    };
    Edition edition_;
    std::optional<Series> series_;
    std::vector<Point> points_;
};

}  // namespace velmarq::designer
