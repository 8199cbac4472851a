#pragma once

#include <optional>

namespace velmarq::designer {

// What fitting one R3 does to the board, within the program's model (board_model.h): the wiper
// re-trimmed so that the edition's design point is exact, and the output and its error at both
// barometric readings.
struct DesignPointTrim {
    double r3Ohms = 0;            // as fitted, as shown
    std::optional<double> wiper;  // the re-trimmed fraction; nothing when none on the chain
    std::optional<double> wiperBeyondChain;  // without `wiper`: where the model would need it
    double r4WiperOhms = 0;  // as the results text shows it; the rest need `wiper` too
    double loVolts = 0, hiVolts = 0;
    double loErrorMillivolts = 0, hiErrorMillivolts = 0;
    double loErrorPercent = 0, hiErrorPercent = 0;  // of the wanted span HiVolt - LoVolt
};

class BoardModel;

// What fitting an R3 of `r3Ohms` (as fitted, as shown) does to `board`: the wiper re-trimmed at
// the design point and the errors that remain at both ends.
DesignPointTrim TrimAtDesignPoint(const BoardModel& board, double r3Ohms);

}  // namespace velmarq::designer
