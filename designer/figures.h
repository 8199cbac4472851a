#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/edition.h"
#include "designer/design_record.h"
#include "designer/reduced_curve.h"
#include "designer/standard_values.h"
#include "plot/figure.h"

namespace velmarq::designer {

// The pictures of velmarq-design as figures of standard types (plot/figure.h); drawing them is
// the plot writer's business.

// One design: the output volts against the barometric reading over the span and a tenth of it
// beyond each end, for the design itself and for each standard-value candidate that a wiper
// trims, with the two wanted points marked. `record` must hold a design that did not fault.
plot::Figure TransferFigure(const DesignRecord& record, Edition edition);

// The points of a sweep over the elevation, gathered row by row as the sweep is written and
// reduced as they come to what the picture can show (reduced_curve.h): its memory is that of the
// picture, however many rows.
class ElevationSweepFigure {
  public:
    ElevationSweepFigure(Edition edition, std::optional<Series> series)
        : edition_(edition), series_(series) {}

    // Takes the next row's numbers, in the order of the sweep; a row that faulted has none.
    void Add(const DesignRecord& record);

    // Two panels against the elevation: R3, and the R4 wiper to ground, as designed; with a
    // series also the nearest standard R3 as a staircase and the wiper re-trimmed for it.
    plot::Figure Figure() const;

  private:
    // Twice the picture's width: a reduced curve keeps between one and two runs of rows to each
    // pixel column of the picture, and more to each column of its narrower plot area.
    static constexpr std::size_t kMostRuns = std::size_t{2} * plot::kPictureWidth;

    Edition edition_;
    std::optional<Series> series_;
    std::uint64_t rows_ = 0;  // each row is a step of the elevation, the faulted ones too
    ReducedCurve r3_{kMostRuns}, r4_{kMostRuns}, nearestR3_{kMostRuns}, nearestR4_{kMostRuns};
};

}  // namespace velmarq::designer
