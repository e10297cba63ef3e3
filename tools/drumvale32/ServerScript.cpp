// Parsing of the server's script and the replies it composes.
#include "ServerScript.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace drumvale {
namespace {

// Succeeds only when the whole word is one integer. Base 0 lets the prefix choose the base, so
// "0x22" gives 34 and "010" gives 8. The value may be written even on failure, so callers test the
// result first.
bool number(const std::string& word, long long& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 0);
    return end && *end == '\0';
}

bool real(const std::string& word, float& value) {
    char* end = nullptr;
    value = std::strtof(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

// "<c>,<conf>,<x>,<y>,<w>,<h>"
bool itemOf(const std::string& word, TOCRRESULTSITEM& item) {
    std::vector<std::string> parts;
    std::stringstream in(word);
    // An empty part between two commas is kept as an empty string, which number and real both
    // refuse.
    for (std::string p; std::getline(in, p, ',');)
        parts.push_back(p);
    long long v[6] = {};
    float conf = 0;
    if (parts.size() != 6 || !real(parts[1], conf))
        return false;
    // Index 1 is left out because real has already read it as the confidence. The others must fit
    // 16 bits, so the casts below lose nothing: 65535 passes and 65536 fails the item.
    for (int i : {0, 2, 3, 4, 5})
        if (!number(parts[static_cast<size_t>(i)], v[i]) || v[i] < 0 || v[i] > 65535)
            return false;
    item = TOCRRESULTSITEM{0,
                           static_cast<uint16_t>(v[0]),
                           conf,
                           static_cast<uint16_t>(v[2]),
                           static_cast<uint16_t>(v[3]),
                           static_cast<uint16_t>(v[4]),
                           static_cast<uint16_t>(v[5])};
    return true;
}

// On false, code and a may be partly filled, so the caller must drop them. Keys may come in any
// order; a repeated status or delay keeps the last value, while repeated u32, fill and items add
// entries.
bool parseLine(const std::vector<std::string>& w, uint32_t& code, ScriptAnswer& a) {
    long long c = 0;
    // The range is tested while the value is still 64 bits wide, so -1 is refused instead of
    // wrapping to 0xFFFFFFFF.
    if (w.empty() || !number(w[0], c) || c < 0 || c > 0xFFFFFFFFll)
        return false;
    code = static_cast<uint32_t>(c);
    size_t i = 1;
    // The bounds test comes first, so a key at the end of the line fails instead of reading past
    // the words.
    const auto next = [&](long long& v) { return i < w.size() && number(w[i++], v); };
    while (i < w.size()) {
        const std::string& key = w[i++];
        long long v = 0, v2 = 0, v3 = 0;
        if (key == "silent") {
            a.silent = true;
        } else if (key == "delay") {
            if (!next(v) || v < 0 || v > 600000)
                return false;
            a.delayMs = static_cast<uint32_t>(v);
        } else if (key == "status") {
            if (!next(v))
                return false;
            a.status = static_cast<int32_t>(v);
        } else if (key == "u32") {
            if (!next(v) || !next(v2) || v < 0 ||
                v + 4 > static_cast<long long>(quindle::ocrserver::kMaxMessageBytes))
                return false;
            // The value keeps its low 32 bits, so -1 is stored as 0xFFFFFFFF.
            a.fields.push_back({static_cast<size_t>(v), static_cast<uint32_t>(v2)});
        } else if (key == "fill") {
            if (!next(v) || !next(v2) || !next(v3) || v < 0 || v2 < 0 ||
                v + v2 > static_cast<long long>(quindle::ocrserver::kMaxMessageBytes))
                return false;
            a.fills.push_back({static_cast<size_t>(v), static_cast<size_t>(v2), static_cast<uint8_t>(v3)});
        } else if (key == "length") {
            if (!next(v) || v < 0 || v > static_cast<long long>(quindle::ocrserver::kMaxMessageBytes))
                return false;
            a.length = static_cast<long>(v);
        } else if (key == "items") {
            if (!next(v) || v < 0 || static_cast<size_t>(v) > quindle::ocrserver::kMaxReplyItems)
                return false;
            // Set even for a count of 0, so "items 0" still writes a results header, with no items
            // after it.
            a.hasItems = true;
            for (long long k = 0; k < v; ++k) {
                TOCRRESULTSITEM item;
                // Fewer items than announced fail the line; a surplus one is taken as a key and
                // refused below.
                if (i >= w.size() || !itemOf(w[i++], item))
                    return false;
                a.items.push_back(item);
            }
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

bool ServerScript::Parse(const std::string& text, std::string* error) {
    m_answers.clear();
    m_used.clear();
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Cutting before the split leaves a comment-only line without words, so it is skipped like
        // a blank one.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::vector<std::string> words;
        std::stringstream ws(line);
        for (std::string word; ws >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        uint32_t code = 0;
        ScriptAnswer answer;
        if (!parseLine(words, code, answer)) {
            if (error)
                *error = line;
            // A bad line discards the answers already read, so a failed parse leaves the script
            // empty, not half loaded.
            m_answers.clear();
            return false;
        }
        m_answers[code].push_back(answer);
    }
    return true;
}

// Carriage returns kept by the binary mode do no harm, as the word split treats them as blanks. An
// unreadable file returns before Parse, so earlier answers stay.
bool ServerScript::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    return Parse(s.str(), error);
}

ServerReply ServerScript::Answer(const uint8_t* request, size_t length) {
    // A request too short for a command word counts as code 0, and a script line for code 0
    // answers it.
    const uint32_t code = length >= 4 ? quindle::ocrserver::Get32(request, 0) : 0;
    auto it = m_answers.find(code);
    if (it == m_answers.end() || it->second.empty())
        return ServerReply::Echo(request, length, 0);
    size_t& used = m_used[code];
    // With two answers, successive requests take indexes 0, 1, 1, 1. The empty list was ruled out
    // above, so size() - 1 cannot wrap.
    const ScriptAnswer& a = it->second[std::min(used, it->second.size() - 1)];
    ++used;
    return ComposeReply(a, request, length);
}

ServerReply ComposeReply(const ScriptAnswer& a, const uint8_t* request, size_t length) {
    ServerReply r = ServerReply::Echo(request, length, a.status);
    r.silent = a.silent;
    r.delayMs = a.delayMs;
    if (a.hasItems) {
        TOCRRESULTSHEADER header{TOCRRESULTSHEADER_STRUCTID, 300, 300, static_cast<int32_t>(a.items.size()),
                                 0.0f};
        r.PutResults(header, a.items.data(), a.items.size());
    }
    for (const ScriptAnswer::Field& f : a.fields)
        r.Put32(f.at, f.value);
    // Fills run after all u32 fields whatever their order on the line, so a fill wins where they
    // overlap.
    for (const ScriptAnswer::Fill& f : a.fills)
        for (size_t k = 0; k < f.count; ++k)
            r.PutBytes(f.at + k, &f.byte, 1);
    // Resizing comes last, so the scripted length holds whatever the writes above did. 0 is a real
    // length; only a negative one leaves the reply as composed.
    if (a.length >= 0)
        r.Resize(static_cast<size_t>(a.length));
    return r;
}

} // namespace drumvale
