// Collects the library's trace texts while it lives (the sink that was set before comes back after).
#pragma once

#include "Trace.h"

#include <string>

struct TraceLog {
    std::string text;
    QuindleTraceSink previous;
    TraceLog() { previous = SetTraceSink(&TraceLog::sink, this); }
    ~TraceLog() { SetTraceSink(previous, nullptr); }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;
    static void sink(const char* t, void* self) { static_cast<TraceLog*>(self)->text += t; }
    bool has(const char* t) const { return text.find(t) != std::string::npos; }
};
