// The construction log and the probe objects of the file linked after the test file: their priorities are
// lower (earlier) than those of the probes there, the opposite of link order.
#include "support/InitOrderProbe.h"

#include "InitOrder.h"

std::vector<std::string>& initOrderLog() {
    static std::vector<std::string> log;
    return log;
}

namespace {

InitOrderProbe contoursProbe QUINDLE_INIT_ORDER(QUINDLE_ORDER_CONTOURS)("support:contours");
InitOrderProbe identifyProbe QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 1)("support:identify+1");
InitOrderProbe unorderedProbe("support:unordered");

} // namespace
