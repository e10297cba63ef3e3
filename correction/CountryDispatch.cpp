// The table of country rows that the field-correction dispatcher runs, and its call recorder.
#include "correction/CountryDispatch.h"

#include "InitOrder.h"

CountryDispatchRecorder g_countryDispatchRecorder = nullptr;

namespace {

std::vector<CountryDispatchRow> g_rows QUINDLE_INIT_ORDER(QUINDLE_ORDER_CORRECTION +
                                                          3) = BuildCountryDispatchRows();

} // namespace

std::vector<CountryDispatchRow>& CountryDispatchRows() {
    return g_rows;
}

CountryDispatchRecorder SetCountryDispatchRecorder(CountryDispatchRecorder recorder) {
    const CountryDispatchRecorder before = g_countryDispatchRecorder;
    g_countryDispatchRecorder = recorder;
    return before;
}
