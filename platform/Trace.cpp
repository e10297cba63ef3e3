// Diagnostic trace output to a host-set sink.
#include "Trace.h"

#include "CString.h"
#include "TextCodec.h"
#include "TextFormat.h"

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
    // Formatted by the library's own formatter, so that a wide %ls argument reaches the sink as UTF-8
    // whatever the process locale.
    const std::string text = WideToUtf8(quindle::detail::formatText(format, args));
    t.sink(text.c_str(), t.context);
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
