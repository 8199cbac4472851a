#pragma once

#include <QRectF>
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <cstddef>
#include <utility>
#include <vector>

namespace velmarq::plot {

// Rectangles looked up by where they lie (Boost.Geometry's R-tree), so that a label's place is
// checked against the dots and labels near it rather than against every one: a site list of many
// thousand sites is labelled in n log n, not n squared. The tree finds the rectangles whose
// closed boxes meet the one asked about; QRectF::intersects then decides, as it would over all.
class RectsByPlace {
  public:
    explicit RectsByPlace(std::vector<QRectF> rects = {}) : rects_(std::move(rects)) {
        std::vector<Value> values;
        values.reserve(rects_.size());
        for (std::size_t i = 0; i < rects_.size(); ++i) values.emplace_back(BoxOf(rects_[i]), i);
        tree_ = Tree(values);  // packed in one go
    }
    void Add(const QRectF& rect) {
        tree_.insert(Value(BoxOf(rect), rects_.size()));
        rects_.push_back(rect);
    }
    // Whether any of the rectangles intersects `rect`, as QRectF::intersects says.
    bool AnyIntersects(const QRectF& rect) const {
        namespace index = boost::geometry::index;
        const auto really = [&](const Value& value) {
            return rects_[value.second].intersects(rect);
        };
        return tree_.qbegin(index::intersects(BoxOf(rect)) && index::satisfies(really)) !=
               tree_.qend();
    }

  private:
    using Point = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
    using Box = boost::geometry::model::box<Point>;
    using Value = std::pair<Box, std::size_t>;
    using Tree = boost::geometry::index::rtree<Value, boost::geometry::index::quadratic<16>>;
    static Box BoxOf(const QRectF& rect) {
        const QRectF normal = rect.normalized();
        return {Point(normal.left(), normal.top()), Point(normal.right(), normal.bottom())};
    }
    std::vector<QRectF> rects_;
    Tree tree_;
};

}  // namespace velmarq::plot
