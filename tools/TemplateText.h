// Template files as text: the description that quindle_template turns into a ".dat" file and writes back
// out of one, kept in a header so that the tests run exactly the tool's parser. A description (UTF-8):
//
//   # a comment; blank lines are ignored
//   version 1, 2, 3, 4
//   state "Ohio" params 90 80 2 2 flags 0x0100
//   template "DL 2010" second "" third "DRIVER LICENSE" flags 0x10020 param 0 doctype 2 ref 1009 634
//       areas 0 0 0 box 0 0 0 0
//   field "Name" chars "ABCDEFGHIJKLMNOPQRSTUVWXYZ" rect 10 20 300 50 planes 1 0 1 flags 0 found 0
//       anchor 1 kind 3 f1 0x400 f2 0 f3 0 chain 1 value 77 f4 0 params 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 f5 0
//   sdk id 9 first 100 second 0x8005 6 extra 55 0
//
// Each record is one line (the indented continuations above are for reading only). A template belongs to
// the state above it, fields and sdk records to the template above them. Every key after the record's
// name is optional: a state starts as a new state of the editor (params 90 80 2 2, flags 0), a template
// as a new template (ref 1009 634, all else 0), a field and an sdk record with zeros. Numbers are
// decimal or 0x hexadecimal and must fit their field; "first", "second" and "extra" take up to 8, 16 and
// 16 numbers (extra i is kept only where bit 15 of second value i is set, else it is 0). Strings are
// double-quoted, with \" and \\ inside.
#pragma once

#include "QuindleTemplates.h"

#include "CString.h"
#include "TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace quindle_tools {

struct TemplateTextField {
    FIELD_INFO record{}; // strings are kept below
    std::wstring name, chars;
};

struct TemplateTextTemplate {
    std::unique_ptr<STATE_INFO> record; // scalars only; the record with its 120 fields lives on the heap
    std::wstring name, second, third;
    std::vector<TemplateTextField> fields;
    std::vector<SDK_FIELD_INFO> sdk;
};

struct TemplateTextState {
    STATES_LIST_ITEM record{};
    std::wstring name;
    std::vector<TemplateTextTemplate> templates;
};

// A parsed description.
class TemplateDescription {
public:
    std::wstring version = L"1, 0, 0, 0";
    std::vector<TemplateTextState> states;

    // The tree for CTemplateFile::WriteTemplateFile; free it with CTemplateMem::FreeStateList and
    // delete[]. Null for a description without states.
    STATES_LIST_ITEM* buildList(int& count) const {
        CTemplateMem mem;
        count = static_cast<int>(states.size());
        STATES_LIST_ITEM* list = mem.AllocStateList(count);
        for (int s = 0; s < count; ++s) {
            const TemplateTextState& src = states[s];
            STATES_LIST_ITEM& dst = list[s];
            dst = src.record;
            dst.nTemplates = static_cast<INT32>(src.templates.size());
            mem.AllocState(&dst);
            mem.CopyText(dst.Name, src.name.c_str(), kTemplateStringChars);
            for (int t = 0; t < dst.nTemplates; ++t) {
                const TemplateTextTemplate& ts = src.templates[t];
                STATE_INFO& td = dst.Templates[t];
                td = *ts.record;
                mem.AllocTemplate(&td);
                mem.CopyText(td.Name, ts.name.c_str(), kTemplateStringChars);
                mem.CopyText(td.String2, ts.second.c_str(), kTemplateStringChars);
                mem.CopyText(td.String3, ts.third.c_str(), kTemplateStringChars);
                td.nFields = static_cast<INT16>(ts.fields.size());
                for (int f = 0; f < td.nFields; ++f) {
                    FIELD_INFO& fd = td.Fields[f];
                    fd = ts.fields[f].record;
                    mem.AllocField(&fd);
                    mem.CopyText(fd.Name, ts.fields[f].name.c_str(), kTemplateStringChars);
                    mem.CopyText(fd.CharSet, ts.fields[f].chars.c_str(), kTemplateStringChars);
                }
                td.nSdkFields = static_cast<INT16>(ts.sdk.size());
                for (int r = 0; r < td.nSdkFields; ++r)
                    td.SdkFields[r] = ts.sdk[r];
            }
        }
        return list;
    }
};

namespace detail {

struct Token {
    std::string text;
    bool quoted;
};

// Splits a line into bare words and quoted strings; false with the reason in error on a bad quote.
inline bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
    out.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '"') {
            const size_t end = line.find_first_of(" \t\r\"", i);
            out.push_back({line.substr(i, end == std::string::npos ? std::string::npos : end - i), false});
            i = end == std::string::npos ? line.size() : end;
            continue;
        }
        std::string text;
        ++i;
        bool closed = false;
        while (i < line.size()) {
            const char d = line[i++];
            if (d == '"') {
                closed = true;
                break;
            }
            if (d == '\\') {
                if (i >= line.size() || (line[i] != '"' && line[i] != '\\')) {
                    error = "unknown escape in string";
                    return false;
                }
                text.push_back(line[i++]);
                continue;
            }
            text.push_back(d);
        }
        if (!closed) {
            error = "string without closing quote";
            return false;
        }
        out.push_back({text, true});
    }
    return true;
}

// Reads the tokens of one record: its keys and their values.
class RecordReader {
public:
    RecordReader(const std::vector<Token>& tokens, std::string& error) : m_t(tokens), m_error(error) {}

    bool done() const { return m_i >= m_t.size(); }
    bool failed() const { return !m_error.empty(); }

    std::string key() {
        if (done() || m_t[m_i].quoted) {
            fail(done() ? "key expected" : "key expected, not a string");
            return std::string();
        }
        return m_t[m_i++].text;
    }
    std::wstring string() {
        if (done() || !m_t[m_i].quoted) {
            fail("quoted string expected");
            return std::wstring();
        }
        return Utf8ToWide(m_t[m_i++].text);
    }
    // A number within [lo, hi].
    long long number(long long lo, long long hi) {
        if (done() || m_t[m_i].quoted) {
            fail("number expected");
            return 0;
        }
        const std::string& s = m_t[m_i++].text;
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 0);
        if (s.empty() || *end != '\0' || errno != 0) {
            fail("not a number: " + s);
            return 0;
        }
        if (v < lo || v > hi) {
            fail("out of range: " + s);
            return 0;
        }
        return v;
    }
    // Up to max numbers until the next word that is not a number.
    std::vector<long long> numbers(size_t max, long long lo, long long hi) {
        std::vector<long long> v;
        while (!done() && !m_t[m_i].quoted && isNumber(m_t[m_i].text)) {
            if (v.size() == max) {
                fail("more than " + std::to_string(max) + " numbers");
                break;
            }
            v.push_back(number(lo, hi));
        }
        return v;
    }
    void fail(const std::string& why) {
        if (m_error.empty())
            m_error = why;
    }

private:
    static bool isNumber(const std::string& s) {
        const size_t at = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
        return at < s.size() && s[at] >= '0' && s[at] <= '9';
    }

    const std::vector<Token>& m_t;
    size_t m_i = 1; // past the record's kind
    std::string& m_error;
};

constexpr long long kU8 = 0xFF, kU16 = 0xFFFF, kU32 = 0xFFFFFFFFLL;
constexpr long long kI16Lo = -32768, kI16Hi = 32767;
constexpr long long kI32Lo = INT32_MIN, kI32Hi = INT32_MAX;

inline void readState(RecordReader& r, TemplateTextState& s) {
    s.record.Param1 = 90;
    s.record.Param2 = 80;
    s.record.Param3 = 2;
    s.record.Param4 = 2;
    s.name = r.string();
    while (!r.done() && !r.failed()) {
        const std::string k = r.key();
        if (k == "params") {
            s.record.Param1 = static_cast<INT32>(r.number(kI32Lo, kI32Hi));
            s.record.Param2 = static_cast<INT32>(r.number(kI32Lo, kI32Hi));
            s.record.Param3 = static_cast<INT32>(r.number(kI32Lo, kI32Hi));
            s.record.Param4 = static_cast<INT32>(r.number(kI32Lo, kI32Hi));
        } else if (k == "flags") {
            s.record.Flags = static_cast<UINT16>(r.number(0, kU16));
        } else if (!r.failed()) {
            r.fail("unknown state key: " + k);
        }
    }
}

inline void readTemplate(RecordReader& r, TemplateTextTemplate& t) {
    t.record = std::make_unique<STATE_INFO>();
    t.record->RefWidth = 1009;
    t.record->RefHeight = 634;
    t.name = r.string();
    while (!r.done() && !r.failed()) {
        const std::string k = r.key();
        STATE_INFO& x = *t.record;
        if (k == "second") {
            t.second = r.string();
        } else if (k == "third") {
            t.third = r.string();
        } else if (k == "flags") {
            x.Flags = static_cast<UINT32>(r.number(0, kU32));
        } else if (k == "param") {
            x.Param = static_cast<INT32>(r.number(kI32Lo, kI32Hi));
        } else if (k == "doctype") {
            x.DocType = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
        } else if (k == "ref") {
            x.RefWidth = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
            x.RefHeight = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
        } else if (k == "areas") {
            for (UINT32& a : x.PlaneArea)
                a = static_cast<UINT32>(r.number(0, kU32));
        } else if (k == "box") {
            x.FieldBox.left = static_cast<LONG>(r.number(kI32Lo, kI32Hi));
            x.FieldBox.top = static_cast<LONG>(r.number(kI32Lo, kI32Hi));
            x.FieldBox.right = static_cast<LONG>(r.number(kI32Lo, kI32Hi));
            x.FieldBox.bottom = static_cast<LONG>(r.number(kI32Lo, kI32Hi));
        } else if (!r.failed()) {
            r.fail("unknown template key: " + k);
        }
    }
}

inline void readField(RecordReader& r, TemplateTextField& f) {
    FIELD_INFO& x = f.record;
    f.name = r.string();
    while (!r.done() && !r.failed()) {
        const std::string k = r.key();
        if (k == "chars") {
            f.chars = r.string();
        } else if (k == "rect") {
            x.Left = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
            x.Top = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
            x.Right = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
            x.Bottom = static_cast<INT16>(r.number(kI16Lo, kI16Hi));
        } else if (k == "planes") {
            for (UINT8& p : x.PlaneEnable)
                p = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "flags") {
            x.Flags = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "found") {
            x.Found = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "anchor") {
            x.Anchor = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "kind") {
            x.Kind = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "f1") {
            x.Flags1 = static_cast<UINT16>(r.number(0, kU16));
        } else if (k == "f2") {
            x.Flags2 = static_cast<UINT16>(r.number(0, kU16));
        } else if (k == "f3") {
            x.Flags3 = static_cast<UINT16>(r.number(0, kU16));
        } else if (k == "chain") {
            x.ChainMatch = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "value") {
            x.Value = static_cast<UINT32>(r.number(0, kU32));
        } else if (k == "f4") {
            x.Flags4 = static_cast<UINT16>(r.number(0, kU16));
        } else if (k == "params") {
            for (UINT8& p : x.Params)
                p = static_cast<UINT8>(r.number(0, kU8));
        } else if (k == "f5") {
            x.Flags5 = static_cast<UINT32>(r.number(0, kU32));
        } else if (!r.failed()) {
            r.fail("unknown field key: " + k);
        }
    }
}

inline void readSdk(RecordReader& r, SDK_FIELD_INFO& x) {
    std::vector<long long> extra;
    while (!r.done() && !r.failed()) {
        const std::string k = r.key();
        if (k == "id") {
            x.Id = static_cast<UINT16>(r.number(0, kU16));
        } else if (k == "first") {
            const std::vector<long long> v = r.numbers(kSdkFirstValues, 0, kU16);
            x.nFirst = static_cast<UINT16>(v.size());
            for (size_t i = 0; i < v.size(); ++i)
                x.First[i] = static_cast<UINT16>(v[i]);
        } else if (k == "second") {
            const std::vector<long long> v = r.numbers(kSdkSecondValues, 0, kU16);
            x.nSecond = static_cast<UINT16>(v.size());
            for (size_t i = 0; i < v.size(); ++i)
                x.Second[i] = static_cast<UINT16>(v[i]);
        } else if (k == "extra") {
            extra = r.numbers(kSdkSecondValues, 0, kU16);
        } else if (!r.failed()) {
            r.fail("unknown sdk key: " + k);
        }
    }
    // Only the extra values of second values with bit 15 are stored; the others are 0 in any file.
    for (size_t i = 0; i < extra.size(); ++i)
        x.Extra[i] = (x.Second[i] & 0x8000) ? static_cast<UINT16>(extra[i]) : 0;
}

} // namespace detail

// Parses a description; false with "line N: reason" in error.
inline bool parseTemplateDescription(const std::string& text, TemplateDescription& out, std::string& error) {
    using namespace detail;
    size_t lineNo = 0, at = 0;
    std::vector<Token> tokens;
    while (at <= text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        std::string why;
        auto fail = [&](const std::string& reason) {
            error = "line " + std::to_string(lineNo) + ": " + reason;
            return false;
        };
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        if (line.compare(first, 8, "version ") == 0) {
            out.version = Utf8ToWide(line.substr(first + 8));
            while (!out.version.empty() && (out.version.back() == L'\r' || out.version.back() == L' '))
                out.version.pop_back();
            continue;
        }
        if (!tokenize(line, tokens, why))
            return fail(why);
        RecordReader reader(tokens, why);
        const std::string& kind = tokens[0].text;
        if (tokens[0].quoted) {
            return fail("record kind expected");
        } else if (kind == "state") {
            out.states.emplace_back();
            readState(reader, out.states.back());
        } else if (kind == "template") {
            if (out.states.empty())
                return fail("template before any state");
            out.states.back().templates.emplace_back();
            readTemplate(reader, out.states.back().templates.back());
        } else if (kind == "field" || kind == "sdk") {
            if (out.states.empty() || out.states.back().templates.empty())
                return fail(kind + " before any template");
            TemplateTextTemplate& t = out.states.back().templates.back();
            if (kind == "field") {
                if (t.fields.size() == static_cast<size_t>(kMaxTemplateFields))
                    return fail("more than 60 fields in one template");
                t.fields.emplace_back();
                readField(reader, t.fields.back());
            } else {
                if (t.sdk.size() == static_cast<size_t>(kMaxSdkFields))
                    return fail("more than 60 sdk records in one template");
                t.sdk.emplace_back();
                t.sdk.back() = SDK_FIELD_INFO{};
                readSdk(reader, t.sdk.back());
            }
        } else {
            return fail("unknown record: " + kind);
        }
        if (!why.empty())
            return fail(why);
    }
    return true;
}

namespace detail {

inline std::string quote(const WCHAR* s) {
    std::string out(1, '"');
    for (char c : WideToUtf8(s ? std::wstring(s) : std::wstring())) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

inline std::string hex(unsigned long v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%lX", v);
    return b;
}

} // namespace detail

// The description of a list, one record per line, every value written out.
inline std::string describeTemplates(const STATES_LIST_ITEM* list, int count, const CString& version) {
    using detail::hex;
    using detail::quote;
    std::string out;
    // Pieces are appended one by one: GCC 12 warns of an overlapping copy in long operator+ chains.
    auto add = [&out](auto&&... pieces) { (out.append(pieces), ...); };
    auto num = [](long long v) { return std::to_string(v); };
    add("version ", WideToUtf8(version.str()), "\n");
    for (int s = 0; s < count; ++s) {
        const STATES_LIST_ITEM& st = list[s];
        add("state ", quote(st.Name), " params ", num(st.Param1), " ", num(st.Param2), " ", num(st.Param3),
            " ", num(st.Param4), " flags ", hex(st.Flags), "\n");
        for (int t = 0; t < st.nTemplates; ++t) {
            const STATE_INFO& tm = st.Templates[t];
            add("template ", quote(tm.Name), " second ", quote(tm.String2), " third ", quote(tm.String3));
            add(" flags ", hex(tm.Flags), " param ", num(tm.Param), " doctype ", num(tm.DocType));
            add(" ref ", num(tm.RefWidth), " ", num(tm.RefHeight));
            add(" areas ", num(tm.PlaneArea[0]), " ", num(tm.PlaneArea[1]), " ", num(tm.PlaneArea[2]));
            add(" box ", num(tm.FieldBox.left), " ", num(tm.FieldBox.top), " ", num(tm.FieldBox.right), " ",
                num(tm.FieldBox.bottom), "\n");
            for (int i = 0; i < tm.nFields; ++i) {
                const FIELD_INFO& f = tm.Fields[i];
                add("field ", quote(f.Name), " chars ", quote(f.CharSet));
                add(" rect ", num(f.Left), " ", num(f.Top), " ", num(f.Right), " ", num(f.Bottom));
                add(" planes ", num(f.PlaneEnable[0]), " ", num(f.PlaneEnable[1]), " ",
                    num(f.PlaneEnable[2]));
                add(" flags ", num(f.Flags), " found ", num(f.Found), " anchor ", num(f.Anchor), " kind ",
                    num(f.Kind));
                add(" f1 ", hex(f.Flags1), " f2 ", hex(f.Flags2), " f3 ", hex(f.Flags3));
                add(" chain ", num(f.ChainMatch), " value ", num(f.Value), " f4 ", hex(f.Flags4), " params");
                for (UINT8 p : f.Params)
                    add(" ", num(p));
                add(" f5 ", hex(f.Flags5), "\n");
            }
            for (int i = 0; i < tm.nSdkFields; ++i) {
                const SDK_FIELD_INFO& r = tm.SdkFields[i];
                add("sdk id ", num(r.Id), " first");
                for (int k = 0; k < r.nFirst && k < kSdkFirstValues; ++k)
                    add(" ", num(r.First[k]));
                add(" second");
                for (int k = 0; k < r.nSecond && k < kSdkSecondValues; ++k)
                    add(" ", hex(r.Second[k]));
                add(" extra");
                for (int k = 0; k < r.nSecond && k < kSdkSecondValues; ++k)
                    add(" ", num(r.Extra[k]));
                add("\n");
            }
        }
    }
    return out;
}

} // namespace quindle_tools
