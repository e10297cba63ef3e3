// Template file bytes: a bounds-checked reader that refuses damaged files whole, and the writer.
#include "identify/TemplateFileFormat.h"

#include "identify/DbVersion.h"

#include "AnsiCodePage.h"
#include "ByteReader.h"
#include "CrtRand.h"
#include "MessageBox.h"
#include "Trace.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace quindle::templates {

namespace {

// Least bytes a record can take in a file: the counts read are checked against them before anything
// is allocated, so a count larger than the file could hold is refused at once.
constexpr size_t kMinStringBytes = 5;
constexpr size_t kMinStateBytes = kStateHeaderBytes + kMinStringBytes;
constexpr size_t kTemplateFixedBytes = 44;
constexpr size_t kMinTemplateBytes = 3 * kMinStringBytes + kTemplateFixedBytes + 2;

// Little-endian reads over the file's bytes: a read past the end fails the cursor and gives 0; every
// later read fails too.
using detail::ByteCursor;

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v) {
        m_out.push_back(static_cast<uint8_t>(v));
        m_out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void bytes(const uint8_t* p, size_t n) { m_out.insert(m_out.end(), p, p + n); }
    void zeros(size_t n) { m_out.insert(m_out.end(), n, 0); }

private:
    std::vector<uint8_t>& m_out;
};

// The reading steps; each returns false on the first damage, leaving what it allocated in the records
// so that freeing the list releases it.
class TemplateReader {
public:
    explicit TemplateReader(ByteCursor& in) : m_in(in) {}

    bool ReadString(WCHAR* dst) {
        const uint8_t mask = m_in.u8();
        const uint32_t length = m_in.u32();
        if (!m_in.ok() || length > kMaxStringBytes)
            return false;
        const uint8_t* stored = m_in.take(length);
        if (!stored)
            return false;
        char buffer[kMaxStringBytes] = {};
        for (uint32_t i = 0; i < length; ++i)
            buffer[i] = static_cast<char>(stored[i] ^ mask);
        buffer[kMaxStringBytes - 1] = '\0';
        const std::wstring text = AnsiToWide(buffer, std::strlen(buffer));
        m_mem.CopyText(dst, text.c_str(), kTemplateStringChars);
        return true;
    }

    bool ReadField(FIELD_INFO& f) {
        f.Left = m_in.i16();
        f.Top = m_in.i16();
        f.Right = m_in.i16();
        f.Bottom = m_in.i16();
        for (UINT8& e : f.PlaneEnable)
            e = m_in.u8();
        f.Flags = m_in.u8();
        f.Found = m_in.u8();
        f.Anchor = m_in.u8();
        f.Kind = m_in.u8();
        m_in.u8();
        f.Flags1 = m_in.u16();
        f.Flags2 = m_in.u16();
        f.Flags3 = m_in.u16();
        f.ChainMatch = m_in.u8();
        m_in.u8();
        f.Value = m_in.u32();
        m_in.u32();
        m_in.u32();
        f.Flags4 = m_in.u16();
        if (const uint8_t* p = m_in.take(sizeof(f.Params)))
            std::memcpy(f.Params, p, sizeof(f.Params));
        m_in.u16();
        f.Flags5 = m_in.u32();
        if (!m_in.ok())
            return false;
        m_mem.AllocField(&f);
        return ReadString(f.Name) && ReadString(f.CharSet);
    }

    bool ReadSdkField(SDK_FIELD_INFO& r) {
        r.Id = m_in.u16();
        r.nFirst = m_in.u16();
        r.nSecond = m_in.u16();
        if (!m_in.ok() || r.nFirst > kSdkFirstValues || r.nSecond > kSdkSecondValues)
            return false;
        for (int i = 0; i < r.nFirst; ++i)
            r.First[i] = m_in.u16();
        for (int i = 0; i < r.nSecond; ++i)
            r.Second[i] = m_in.u16();
        for (int i = 0; i < r.nSecond; ++i)
            r.Extra[i] = (r.Second[i] & 0x8000) ? m_in.u16() : 0;
        return m_in.ok();
    }

    bool ReadTemplate(STATE_INFO& t) {
        m_mem.AllocTemplate(&t);
        if (!ReadString(t.Name) || !ReadString(t.String2) || !ReadString(t.String3))
            return false;
        t.Flags = m_in.u32();
        t.Param = m_in.i32();
        const int16_t nFields = m_in.i16();
        t.DocType = m_in.i16();
        t.RefWidth = m_in.i16();
        t.RefHeight = m_in.i16();
        for (UINT32& a : t.PlaneArea)
            a = m_in.u32();
        t.FieldBox.left = m_in.i32();
        t.FieldBox.top = m_in.i32();
        t.FieldBox.right = m_in.i32();
        t.FieldBox.bottom = m_in.i32();
        if (!m_in.ok() || nFields < 0 || nFields > kMaxTemplateFields)
            return false;
        m_fields += static_cast<uint32_t>(nFields);
        if (m_fields > kMaxFieldsPerFile)
            return false;
        for (int i = 0; i < nFields; ++i) {
            // Counted before the read, so that a field that fails half-way is freed with the others.
            t.nFields = static_cast<INT16>(i + 1);
            if (!ReadField(t.Fields[i]))
                return false;
        }
        const int16_t nSdk = m_in.i16();
        if (!m_in.ok() || nSdk < 0 || nSdk > kMaxSdkFields)
            return false;
        t.nSdkFields = nSdk;
        for (int i = 0; i < nSdk; ++i)
            if (!ReadSdkField(t.SdkFields[i]))
                return false;
        return true;
    }

    bool ReadState(STATES_LIST_ITEM& s) {
        m_in.u32();
        m_in.u32();
        const int32_t nTemplates = m_in.i32();
        s.Param1 = m_in.i32();
        s.Param2 = m_in.i32();
        const uint16_t flags = m_in.u16();
        m_in.u16();
        s.Param3 = m_in.i32();
        s.Param4 = m_in.i32();
        if (!m_in.ok() || nTemplates < 0 || static_cast<size_t>(nTemplates) > m_in.left() / kMinTemplateBytes)
            return false;
        m_templates += static_cast<uint32_t>(nTemplates);
        if (m_templates > kMaxTemplatesPerFile)
            return false;
        s.Flags = static_cast<UINT16>((flags & ~kStateFlagStoredBit8) |
                                      ((flags & kStateFlagInfraredInRed) ? kStateFlagStoredBit8 : 0));
        s.nTemplates = nTemplates;
        m_mem.AllocState(&s);
        if (!ReadString(s.Name))
            return false;
        for (int i = 0; i < nTemplates; ++i)
            if (!ReadTemplate(s.Templates[i]))
                return false;
        return true;
    }

private:
    ByteCursor& m_in;
    CTemplateMem m_mem;
    uint32_t m_templates = 0;
    uint32_t m_fields = 0;
};

void WriteString(ByteWriter& out, const WCHAR* text) {
    // A buffer holds at most 249 characters and the terminator; nothing past it is read.
    const size_t length =
        text ? std::min<size_t>(wcsnlen(text, kTemplateStringChars), kMaxStringBytes - 1) : 0;
    std::string bytes = WideToAnsi(text, length);
    bytes.push_back('\0');
    const uint8_t mask = RandomMaskByte();
    out.u8(mask);
    out.u32(static_cast<uint32_t>(bytes.size()));
    for (char c : bytes)
        out.u8(static_cast<uint8_t>(static_cast<uint8_t>(c) ^ mask));
}

void WriteField(ByteWriter& out, const FIELD_INFO& f) {
    out.u16(static_cast<uint16_t>(f.Left));
    out.u16(static_cast<uint16_t>(f.Top));
    out.u16(static_cast<uint16_t>(f.Right));
    out.u16(static_cast<uint16_t>(f.Bottom));
    for (UINT8 e : f.PlaneEnable)
        out.u8(e);
    out.u8(f.Flags);
    out.u8(f.Found);
    out.u8(f.Anchor);
    out.u8(f.Kind);
    out.u8(0);
    out.u16(f.Flags1);
    out.u16(f.Flags2);
    out.u16(f.Flags3);
    out.u8(f.ChainMatch);
    out.u8(0);
    out.u32(f.Value);
    out.zeros(8);
    out.u16(f.Flags4);
    out.bytes(f.Params, sizeof(f.Params));
    out.u16(0);
    out.u32(f.Flags5);
    WriteString(out, f.Name);
    WriteString(out, f.CharSet);
}

void WriteSdkField(ByteWriter& out, const SDK_FIELD_INFO& r) {
    out.u16(r.Id);
    out.u16(r.nFirst);
    out.u16(r.nSecond);
    for (int i = 0; i < r.nFirst; ++i)
        out.u16(r.First[i]);
    for (int i = 0; i < r.nSecond; ++i)
        out.u16(r.Second[i]);
    for (int i = 0; i < r.nSecond; ++i)
        if (r.Second[i] & 0x8000)
            out.u16(r.Extra[i]);
}

void WriteTemplate(ByteWriter& out, const STATE_INFO& t, bool compact) {
    WriteString(out, t.Name);
    WriteString(out, t.String2);
    WriteString(out, t.String3);
    out.u32(t.Flags);
    out.u32(static_cast<uint32_t>(t.Param));
    out.u16(static_cast<uint16_t>(t.nFields));
    out.u16(static_cast<uint16_t>(t.DocType));
    if (!compact) {
        out.u16(static_cast<uint16_t>(t.RefWidth));
        out.u16(static_cast<uint16_t>(t.RefHeight));
    }
    for (UINT32 a : t.PlaneArea)
        out.u32(a);
    out.u32(static_cast<uint32_t>(t.FieldBox.left));
    out.u32(static_cast<uint32_t>(t.FieldBox.top));
    out.u32(static_cast<uint32_t>(t.FieldBox.right));
    out.u32(static_cast<uint32_t>(t.FieldBox.bottom));
    for (int i = 0; i < t.nFields; ++i)
        WriteField(out, t.Fields[i]);
    out.u16(static_cast<uint16_t>(t.nSdkFields));
    for (int i = 0; i < t.nSdkFields; ++i)
        WriteSdkField(out, t.SdkFields[i]);
}

void WriteState(ByteWriter& out, const STATES_LIST_ITEM& s, bool compact) {
    out.zeros(8);
    out.u32(static_cast<uint32_t>(s.nTemplates));
    out.u32(static_cast<uint32_t>(s.Param1));
    out.u32(static_cast<uint32_t>(s.Param2));
    out.u16(s.Flags);
    out.u16(0);
    out.u32(static_cast<uint32_t>(s.Param3));
    out.u32(static_cast<uint32_t>(s.Param4));
    WriteString(out, s.Name);
    for (int i = 0; i < s.nTemplates; ++i)
        WriteTemplate(out, s.Templates[i], compact);
}

struct RegionSize {
    const wchar_t* word;
    int states;
};

// The regions whose template files hold a known number of states, in the order they are looked for.
constexpr RegionSize kRegionSizes[] = {
    {L"USA", 63},  {L"CANADA", 12}, {L"AMERICA", 43}, {L"EUROPE", 55}, {L"AUSTRALIA", 13},
    {L"ASIA", 62}, {L"AFRICA", 57}, {L"GENERAL", 21}, {L"DVLA", 6},
};

} // namespace

int ParseTemplateFile(const uint8_t* data, size_t size, const wchar_t* checkPath, CString& version,
                      STATES_LIST_ITEM** list, int& count) {
    if (!list)
        return 0;
    ByteCursor in(data, size);
    if (in.u32() != kFileKind || !in.ok())
        return 0;
    UINT16 v[4];
    for (UINT16& n : v)
        n = in.u16();
    const uint32_t nStates = in.u32();
    if (!in.ok())
        return 0;
    if (checkPath)
        CheckStatesNumber(CString(checkPath), static_cast<int>(std::min<uint32_t>(nStates, INT_MAX)));
    if (nStates > in.left() / kMinStateBytes || nStates > kMaxStatesPerFile)
        return 0;

    CTemplateMem mem;
    const int n = static_cast<int>(nStates);
    STATES_LIST_ITEM* states = mem.AllocStateList(n);
    TemplateReader reader(in);
    bool ok = true;
    for (int i = 0; i < n && ok; ++i)
        ok = reader.ReadState(states[i]);
    // Bytes after the last state are no part of the file's content: a damaged or foreign file.
    if (ok && in.left() != 0) {
        Trace("Template file: %zu bytes after the last state; the file is refused\n", in.left());
        ok = false;
    }
    if (!ok) {
        mem.FreeStateList(states, n);
        delete[] states;
        return 0;
    }
    *list = states;
    count = n;
    version = FormatVersion(v);
    return 1;
}

bool ConvertVersion(const CString& text, UINT16 version[4]) {
    return quindle::ocrdb::ParseDbVersion(text, quindle::ocrdb::kVersionCommasOrPoints, version);
}

CString FormatVersion(const UINT16 version[4]) {
    return quindle::ocrdb::FormatDbVersion(version);
}

bool ListWithinLimits(const STATES_LIST_ITEM* list, int count) {
    if (count < 0 || (count > 0 && !list) || static_cast<uint32_t>(count) > kMaxStatesPerFile)
        return false;
    uint64_t templates = 0, fields = 0;
    for (int s = 0; s < count; ++s) {
        const STATES_LIST_ITEM& state = list[s];
        if (state.nTemplates < 0 || (state.nTemplates > 0 && !state.Templates))
            return false;
        templates += static_cast<uint64_t>(state.nTemplates);
        if (templates > kMaxTemplatesPerFile)
            return false;
        for (int t = 0; t < state.nTemplates; ++t) {
            const STATE_INFO& tmpl = state.Templates[t];
            if (tmpl.nFields < 0 || tmpl.nFields > kMaxTemplateFields || tmpl.nSdkFields < 0 ||
                tmpl.nSdkFields > kMaxSdkFields)
                return false;
            fields += static_cast<uint64_t>(tmpl.nFields);
            if (fields > kMaxFieldsPerFile)
                return false;
            for (int r = 0; r < tmpl.nSdkFields; ++r)
                if (tmpl.SdkFields[r].nFirst > kSdkFirstValues ||
                    tmpl.SdkFields[r].nSecond > kSdkSecondValues)
                    return false;
        }
    }
    return true;
}

std::vector<uint8_t> SerializeTemplateFile(const UINT16 version[4], const STATES_LIST_ITEM* list, int count,
                                           bool compact) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.u32(compact ? kCompactFileKind : kFileKind);
    for (int i = 0; i < 4; ++i)
        out.u16(version[i]);
    out.u32(static_cast<uint32_t>(count));
    for (int s = 0; s < count; ++s)
        WriteState(out, list[s], compact);
    return bytes;
}

uint8_t RandomMaskByte() {
    auto draw = [](int a, int b) {
        int v;
        do
            v = CrtRand() & 7;
        while (v == 0 || v == a || v == b);
        return v;
    };
    const int first = draw(0, 0);
    const int second = draw(first, first);
    const int third = draw(first, second);
    return static_cast<uint8_t>((1 << first) | (1 << second) | (1 << third));
}

int CheckStatesNumber(const CString& path, int count) {
    CString upper = path;
    upper.MakeUpper();
    for (const RegionSize& r : kRegionSizes) {
        if (upper.Find(r.word) < 0)
            continue;
        if (r.states == count)
            return 1;
        CString text;
        text.Format(L"States number mismatch in file %s.\nDefined=%d, Read=%d.", path.GetString(), r.states,
                    count);
        MessageBoxW(nullptr, text, L"Read Template File", MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

} // namespace quindle::templates
