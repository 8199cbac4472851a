#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plot/figure.h"

namespace velmarq::designer {

// A curve of very many points reduced, as they come, to what a picture can show, so that its
// memory is that of the picture however long the sweep.
//
// The points are given at steps (a sweep's rows: 0, 1, 2, ... in the order of x; a step may have
// no point). From the first point's step to the latest one's, the steps are divided into runs of
// equal length, never more than `most` runs: when a point would need one more, neighbouring
// runs are joined two by two and the runs are twice as long. Of each run only its first, lowest,
// highest and last point are kept, in their order. With at least as many runs as the picture has
// pixel columns, a run is narrower than a column, and a column drawn from the kept points looks as
// one drawn from all: a line fills a column from its lowest point to its highest and joins its
// neighbours through its first and its last, so no spike and no step of a staircase is lost (a
// run that straddles two columns may draw its extreme in the one beside, within a pixel). A curve
// of no more points than `most` keeps every point.
class ReducedCurve {
  public:
    explicit ReducedCurve(std::size_t most) : most_(most < 1 ? 1 : most) {}

    // The point at `step`, which must be later than the step of the point before.
    void Add(std::uint64_t step, double x, double y);

    // The kept points, in their order, onto the end of `curve`.
    void AppendTo(plot::Curve& curve) const;

  private:
    struct Point {
        std::uint64_t step;
        double x, y;
    };
    struct Run {
        bool empty = true;
        Point first{}, lowest{}, highest{}, last{};
    };
    static Run Joined(const Run& a, const Run& b);

    std::size_t most_;
    std::uint64_t origin_ = 0;  // the step of the first point
    std::uint64_t length_ = 1;  // steps to a run
    std::vector<Run> runs_;
};

}  // namespace velmarq::designer
