// Collects the library's trace output while in scope.
#pragma once

#include "Trace.h"

#include <string>

class TraceCapture {
public:
    TraceCapture() { m_previous = SetTraceSink(&TraceCapture::sink, this); }
    ~TraceCapture() { SetTraceSink(m_previous, nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& text() const { return m_text; }
    bool contains(const std::string& part) const { return m_text.find(part) != std::string::npos; }
    void clear() { m_text.clear(); }

private:
    static void sink(const char* text, void* context) { static_cast<TraceCapture*>(context)->m_text += text; }

    std::string m_text;
    QuindleTraceSink m_previous = nullptr;
};
