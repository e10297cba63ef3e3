// The hand-over from the document auto-detection to the template location run.
#include "identify/AutoDetectHandOver.h"

#include "InitOrder.h"

namespace {
AUTO_DETECT_MARKS g_marks;
} // namespace

AUTO_DETECT_MARKS TakeAutoDetectMarks() {
    const AUTO_DETECT_MARKS taken = g_marks;
    g_marks = AUTO_DETECT_MARKS{};
    return taken;
}

void RecordAutoDetectMarks(const AUTO_DETECT_MARKS& marks) {
    g_marks = marks;
}

CImage g_findIdKeptImg QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 8) = CImage(1, 1, 24);
