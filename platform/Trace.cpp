// Diagnostic trace output to a host-set sink.
#include "Trace.h"

#include "CString.h"
#include "TextCodec.h"

#include <cstdio>
#include <vector>

namespace {

struct TraceTarget {
    QuindleTraceSink sink = nullptr;
    void* context = nullptr;
};

TraceTarget& target() {
    static TraceTarget t;
    return t;
}

} // namespace

QuindleTraceSink SetTraceSink(QuindleTraceSink sink, void* context) {
    TraceTarget& t = target();
    QuindleTraceSink old = t.sink;
    t.sink = sink;
    t.context = context;
    return old;
}

bool TraceEnabled() {
    return target().sink != nullptr;
}

void TraceV(const char* format, va_list args) {
    const TraceTarget& t = target();
    if (!t.sink || !format)
        return;
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof small) {
        t.sink(small, t.context);
        return;
    }
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    t.sink(big.data(), t.context);
}

void TraceV(const wchar_t* format, va_list args) {
    const TraceTarget& t = target();
    if (!t.sink || !format)
        return;
    const std::string text = WideToUtf8(FormatWideV(format, args));
    t.sink(text.c_str(), t.context);
}

void Trace(const char* format, ...) {
    if (!TraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    TraceV(format, args);
    va_end(args);
}

void Trace(const wchar_t* format, ...) {
    if (!TraceEnabled())
        return;
    va_list args;
    va_start(args, format);
    TraceV(format, args);
    va_end(args);
}
