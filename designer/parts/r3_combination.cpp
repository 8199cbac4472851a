/*
 * Works out the resistance of joined parts and writes the joint as text. Both depend on the order
 * of the parts: the single part comes first in series-parallel and last in parallel-series.
 * R3Combination::Ohms checks the number of parts before handing them to JoinedOhms, which does the
 * arithmetic and can also be called directly on parts kept elsewhere.
 */
#include "designer/parts/r3_combination.h"

#include <stdexcept>

#include "designer/text/number_text.h"

namespace velmarq::designer {

std::string_view ConnectionName(Connection connection) {
    switch (connection) {
        case Connection::Single:
            return "single";
        case Connection::Series:
            return "series";
        case Connection::Parallel:
            return "parallel";
        case Connection::SeriesParallel:
            return "series-parallel";
        case Connection::ParallelSeries:
            return "parallel-series";
    }
    return "?";
}

double R3Combination::Ohms() const {
    const std::size_t count = partsOhms.size();
    // Single takes one part, Series and Parallel two or three, and the two mixed connections
    // exactly three.
    const bool fits = connection == Connection::Single ? count == 1
                      : connection == Connection::Series || connection == Connection::Parallel
                          ? count == 2 || count == 3
                          : count == 3;
    if (!fits) throw std::out_of_range("R3Combination: the parts do not fit the connection");
    return JoinedOhms(connection, {partsOhms.data(), partsOhms.size()});
}

// Nothing here checks the size: the caller must pass as many parts as the connection needs, since
// indexing a span past its end is undefined.
double JoinedOhms(Connection connection, std::span<const double> p) {
    switch (connection) {
        case Connection::Single:
            return p[0];
        case Connection::Series:
            return p.size() == 2 ? p[0] + p[1] : (p[0] + p[1]) + p[2];
        case Connection::Parallel:
            // Three parts are joined through their reciprocals: three of 300 ohms give 100.
            return p.size() == 2 ? ParallelOhms(p[0], p[1])
                                 : 1 / ((1 / p[0] + 1 / p[1]) + 1 / p[2]);
        case Connection::SeriesParallel:
            // For 3300, 1000 and 2200 the pair gives 687.5, so the whole is 3987.5 ohms.
            return p[0] + ParallelOhms(p[1], p[2]);
        case Connection::ParallelSeries:
            return ParallelOhms(p[0] + p[1], p[2]);
    }
    return p[0];
}

std::string CombinationText(const R3Combination& combination) {
    return CombinationText(combination, Shortest);
}

std::string CombinationText(const R3Combination& combination, std::string (*write)(double)) {
    const R3Parts& p = combination.partsOhms;
    std::string text;
    // at() throws std::out_of_range when the connection names a part that is not there.
    const auto value = [&](std::size_t i) { text += write(p.at(i)); };
    // Writes however many parts there are, with the joint between them but not before the first.
    const auto all = [&](std::string_view joint) {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (i > 0) text += joint;
            value(i);
        }
    };
    switch (combination.connection) {
        case Connection::Single:
            value(0);
            break;
        case Connection::Series:
            all("+");
            break;
        case Connection::Parallel:
            all("//");
            break;
        case Connection::SeriesParallel:
            value(0);
            text += "+(";
            value(1);
            text += "//";
            value(2);
            text += ')';
            break;
        case Connection::ParallelSeries:
            text += '(';
            value(0);
            text += '+';
            value(1);
            text += ")//";
            value(2);
            break;
    }
    return text;
}

// Two zeros give 0/0, which is NaN; the sum of the two must not be zero.
double ParallelOhms(double a, double b) { return (a * b) / (a + b); }

}  // namespace velmarq::designer
