#include "designer/board/design_point_trim.h"

#include "designer/board/board_model.h"

namespace velmarq::designer {

DesignPointTrim TrimAtDesignPoint(const BoardModel& board, double r3Ohms) {
    DesignPointTrim trim;
    trim.r3Ohms = r3Ohms;
    trim.wiper = board.TrimWiper(r3Ohms);
    if (!trim.wiper) {
        trim.wiperBeyondChain = board.WiperBeyondChain(r3Ohms);
        return trim;
    }
    const double wiper = *trim.wiper;
    const double span = board.HiVolts() - board.LoVolts();
    trim.r4WiperOhms = board.R4WiperOhms(wiper);
    trim.loVolts = board.OutputVolts(board.LoVin(), wiper, r3Ohms);
    trim.hiVolts = board.OutputVolts(board.HiVin(), wiper, r3Ohms);
    // The wiper is trimmed for the output wanted at the design point: there the output is the
    // one wanted and the error 0 by construction, whatever the root's last bits leave.
    if (board.Description().designPoint.end == DesignEnd::High) {
        trim.hiVolts = board.HiVolts();
    } else {
        trim.loVolts = board.LoVolts();
    }
    const double loError = trim.loVolts - board.LoVolts();
    const double hiError = trim.hiVolts - board.HiVolts();
    trim.loErrorMillivolts = loError * 1000;
    trim.hiErrorMillivolts = hiError * 1000;
    trim.loErrorPercent = loError / span * 100;
    trim.hiErrorPercent = hiError / span * 100;
    return trim;
}

}  // namespace velmarq::designer
