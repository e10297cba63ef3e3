// The trace of an exception caught at an exported entry point.
#include "EntryGuard.h"

#include "Trace.h"

#include <cfenv>

namespace quindle {

void ReportEntryException(const EntrySite& site) {
    const char* file = site.file ? site.file : "";
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\')
            file = p + 1;
    Trace("Exception On File:%s   Line:%d   Modify:%s   Description:%s\n", file, site.line,
          site.timestamp ? site.timestamp : "", site.operation ? site.operation : "");
    std::feclearexcept(FE_ALL_EXCEPT);
}

} // namespace quindle
