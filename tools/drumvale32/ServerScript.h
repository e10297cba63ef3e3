// The answers of the OCR server's script mode (Drumvale32.exe --script FILE): one answer per line for
// the requests of one command code, used in order, the last one repeating; a request whose code has no
// answer gets status 0 with the request echoed. Lines, '#' starting a comment:
//
//     <code> silent                      no reply (the client times out)
//     <code> [delay <ms>] [status <s>] [items <n> <c>,<conf>,<x>,<y>,<w>,<h> ...]
//            [u32 <offset> <value>]... [fill <offset> <count> <byte>]... [length <bytes>]
//
// delay answers late; status replaces the command word (default 0); items writes the results of
// message 34 (size, header and items); u32 and fill write fields at message offsets (after the items,
// so they can overwrite them); length cuts or extends the reply. Numbers are decimal or 0x hexadecimal,
// and may be negative.
#pragma once

#include "ServerReply.h"

#include <map>
#include <string>
#include <vector>

namespace drumvale {

struct ScriptAnswer {
    bool silent = false;
    uint32_t delayMs = 0;
    int32_t status = 0;
    bool hasItems = false;
    std::vector<TOCRRESULTSITEM> items;
    struct Field {
        size_t at;
        uint32_t value;
    };
    std::vector<Field> fields;
    struct Fill {
        size_t at, count;
        uint8_t byte;
    };
    std::vector<Fill> fills;
    long length = -1; // -1: as composed
};

class ServerScript {
public:
    // False, with the line in error, when the text is not a script.
    bool Parse(const std::string& text, std::string* error = nullptr);
    bool Load(const std::string& path, std::string* error = nullptr);

    // The reply to a request (the next answer of its code).
    ServerReply Answer(const uint8_t* request, size_t length);

    bool Empty() const { return m_answers.empty(); }

private:
    std::map<uint32_t, std::vector<ScriptAnswer>> m_answers;
    std::map<uint32_t, size_t> m_used;
};

// The reply an answer composes for a request.
ServerReply ComposeReply(const ScriptAnswer& answer, const uint8_t* request, size_t length);

} // namespace drumvale
