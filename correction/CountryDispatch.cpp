// The rows of the country dispatch. No country fixer is part of the library yet, so the table starts
// empty and a field runs no country fixer.
#include "correction/CountryDispatch.h"

#include "InitOrder.h"

namespace {

std::vector<CountryDispatchRow> g_rows QUINDLE_INIT_ORDER(QUINDLE_ORDER_CORRECTION + 3);

} // namespace

std::vector<CountryDispatchRow>& CountryDispatchRows() {
    return g_rows;
}
