// Small template trees drawn in code, their deep comparison, the bytes of a template file written by
// hand, and the scratch folder of tests/support.
#pragma once

#include "QuindleTemplates.h"

#include "CString.h"
#include "TextCodec.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace template_fixtures {

namespace fs = std::filesystem;

// Frees a list made by the reader or CTemplateMem when it goes out of scope.
class OwnedList {
public:
    OwnedList() = default;
    // Takes over the list; count must be its number of states, because reset hands both to
    // FreeStateList.
    OwnedList(STATES_LIST_ITEM* list, int count) : m_list(list), m_count(count) {}
    // Two owners of one list would each free it, so copying is ruled out.
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() { reset(); }
    // Frees what the states hold before the array itself, since FreeStateList still has to read
    // the array, and only then takes over the new list. The new list must not be the one already
    // held, which is gone by the time it is stored.
    void reset(STATES_LIST_ITEM* list = nullptr, int count = 0) {
        CTemplateMem().FreeStateList(m_list, m_count);
        delete[] m_list;
        m_list = list;
        m_count = count;
    }
    STATES_LIST_ITEM* get() const { return m_list; }
    // Drops the held list first, so that a callee writing through the pointer does not leak it.
    // Meant to be passed together with count(): that one returns a reference, so it does not
    // matter which of the two arguments is evaluated first.
    STATES_LIST_ITEM** out() {
        reset();
        return &m_list;
    }
    int& count() { return m_count; }
    int count() const { return m_count; }
    STATES_LIST_ITEM& operator[](int i) const { return m_list[i]; }

private:
    STATES_LIST_ITEM* m_list = nullptr;
    int m_count = 0;
};

// The buffer must exist already, which is why addField and makeList run their Alloc step before
// the first setText.
inline void setText(WCHAR* buffer, const wchar_t* text) {
    CTemplateMem().CopyText(buffer, text, kTemplateStringChars);
}

// A field at the rectangle, enabled for the planes whose bits are set in planes (bit 0 plane 0).
inline void addField(STATE_INFO& t, const wchar_t* name, const wchar_t* charSet, int left, int top, int right,
                     int bottom, int planes = 1, int flags = 0) {
    // nFields is both the next free slot and the count, so fields land in call order: in makeList,
    // Name is field 0 and Picture field 1. The slot is not checked against the size of the array;
    // staying within it is up to the caller.
    FIELD_INFO& f = t.Fields[t.nFields++];
    // Clearing comes before AllocField; done afterwards it would wipe the text buffers that the
    // two setText calls need.
    f = FIELD_INFO{};
    CTemplateMem().AllocField(&f);
    setText(f.Name, name);
    setText(f.CharSet, charSet);
    // Coordinates are narrowed to 16 bits, so they have to fit that range to survive.
    f.Left = static_cast<INT16>(left);
    f.Top = static_cast<INT16>(top);
    f.Right = static_cast<INT16>(right);
    f.Bottom = static_cast<INT16>(bottom);
    // With planes = 3 the three entries become 1, 1, 0; with 0 the field is enabled in no plane.
    for (int p = 0; p < 3; ++p)
        f.PlaneEnable[p] = (planes >> p) & 1;
    f.Flags = static_cast<UINT8>(flags);
}

// A list of nStates states "S0", "S1", ... of nTemplates templates "T0", ... each; template t of state s
// gets two fields with coordinates that depend on s and t, and every scalar a value of its own, so that
// a comparison sees any field that was lost or swapped.
inline STATES_LIST_ITEM* makeList(int nStates, int nTemplates) {
    CTemplateMem mem;
    STATES_LIST_ITEM* list = mem.AllocStateList(nStates);
    for (int s = 0; s < nStates; ++s) {
        STATES_LIST_ITEM& st = list[s];
        // The count is stored before AllocState, which is given the state alone and so can learn
        // the number of templates only from it.
        st.nTemplates = nTemplates;
        mem.AllocState(&st);
        setText(st.Name, (L"S" + std::to_wstring(s)).c_str());
        st.Param1 = 90 + s;
        st.Param2 = 80;
        // State 1 gets 0x0301: the index stays apart from the two fixed bits while there are fewer
        // than 256 states.
        st.Flags = static_cast<UINT16>(0x0100 | 0x0200 | s);
        st.Param3 = 2;
        st.Param4 = 3 + s;
        for (int t = 0; t < nTemplates; ++t) {
            STATE_INFO& tm = st.Templates[t];
            mem.AllocTemplate(&tm);
            setText(tm.Name, (L"T" + std::to_wstring(t)).c_str());
            setText(tm.String2, L"P<UTO");
            setText(tm.String3, L"DRIVER LICENSE");
            // The bit above the low 16 makes a value cut to 16 bits show up: template 1 holds
            // 0x10001.
            tm.Flags = 0x10000u | static_cast<UINT32>(t);
            // Negative for the first seven templates, so a lost sign is noticed.
            tm.Param = -7 + t;
            tm.DocType = 2;
            tm.RefWidth = 1009;
            tm.RefHeight = 634;
            tm.PlaneArea[0] = 11;
            tm.PlaneArea[1] = 22;
            tm.PlaneArea[2] = 33;
            tm.FieldBox = RECT{1, 2, 3, 4};
            // For state 1 and template 2 this field starts at left 110, top 52 and is enabled in
            // planes 0 and 1, while Picture ends at right 92 and is enabled in none.
            addField(tm, L"Name", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 100 + 10 * s, 50 + t, 400, 80, 3);
            addField(tm, L"Picture", L"", 20, 60, 90 + t, 200, 0, 1);
            // Only the first field gets the remaining scalars; Picture keeps the zeros from
            // addField, so both filled and empty fields are covered.
            FIELD_INFO& f = tm.Fields[0];
            f.Found = 1;
            f.Anchor = 2;
            f.Kind = 3;
            f.Flags1 = 0x4400;
            f.Flags2 = 0x1002;
            f.Flags3 = 0x00C0;
            f.ChainMatch = 1;
            f.Value = 0xDEADBEEF;
            f.Flags4 = 0x1200;
            // The bytes run 0, 7, 14 up to 105 for state 0 and one higher for state 1, all
            // different within a field, so a shifted block does not compare equal.
            for (int k = 0; k < 16; ++k)
                f.Params[k] = static_cast<UINT8>(k * 7 + s);
            f.Flags5 = 0x12345678;
            tm.nSdkFields = 2;
            SDK_FIELD_INFO& r = tm.SdkFields[0];
            r = SDK_FIELD_INFO{};
            r.Id = 5;
            r.nFirst = 2;
            r.First[0] = 1;
            r.First[1] = 2;
            // Extra runs parallel to Second: entries with bit 0x8000 have their value at the same
            // index, so 41 belongs to 0x8001 and 43 to 0x8003, while Extra[1] stays 0.
            r.nSecond = 3;
            r.Second[0] = 0x8001; // has an extra value
            r.Second[1] = 0x0002;
            r.Second[2] = 0x8003;
            r.Extra[0] = 41;
            r.Extra[2] = 43;
            // The second record has an Id and two empty lists, the case of zero counts.
            tm.SdkFields[1] = SDK_FIELD_INFO{};
            tm.SdkFields[1].Id = 6;
        }
    }
    return list;
}

// A null text and an empty one come out equal, so the comparison does not tell them apart.
inline std::wstring str(const WCHAR* s) {
    return s ? std::wstring(s) : std::wstring();
}

// Deep equality of two trees: every string, count and scalar (the used fields and records only).
inline void expectSameTrees(const STATES_LIST_ITEM* a, const STATES_LIST_ITEM* b, int n) {
    for (int s = 0; s < n; ++s) {
        SCOPED_TRACE("state " + std::to_string(s));
        const STATES_LIST_ITEM& x = a[s];
        const STATES_LIST_ITEM& y = b[s];
        EXPECT_EQ(str(x.Name), str(y.Name));
        EXPECT_EQ(x.Param1, y.Param1);
        EXPECT_EQ(x.Param2, y.Param2);
        EXPECT_EQ(x.Flags, y.Flags);
        EXPECT_EQ(x.Param3, y.Param3);
        EXPECT_EQ(x.Param4, y.Param4);
        // Counts are asserted, not just expected, because they bound the loops over both trees;
        // going on after a mismatch would read past the shorter one. The assertion leaves only
        // this function, and the calling test carries on.
        ASSERT_EQ(x.nTemplates, y.nTemplates);
        for (int t = 0; t < x.nTemplates; ++t) {
            SCOPED_TRACE("template " + std::to_string(t));
            const STATE_INFO& p = x.Templates[t];
            const STATE_INFO& q = y.Templates[t];
            EXPECT_EQ(str(p.Name), str(q.Name));
            EXPECT_EQ(str(p.String2), str(q.String2));
            EXPECT_EQ(str(p.String3), str(q.String3));
            EXPECT_EQ(p.Flags, q.Flags);
            EXPECT_EQ(p.Param, q.Param);
            EXPECT_EQ(p.DocType, q.DocType);
            EXPECT_EQ(p.RefWidth, q.RefWidth);
            EXPECT_EQ(p.RefHeight, q.RefHeight);
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(p.PlaneArea[k], q.PlaneArea[k]);
            EXPECT_EQ(p.FieldBox.left, q.FieldBox.left);
            EXPECT_EQ(p.FieldBox.top, q.FieldBox.top);
            EXPECT_EQ(p.FieldBox.right, q.FieldBox.right);
            EXPECT_EQ(p.FieldBox.bottom, q.FieldBox.bottom);
            ASSERT_EQ(p.nFields, q.nFields);
            for (int i = 0; i < p.nFields; ++i) {
                SCOPED_TRACE("field " + std::to_string(i));
                const FIELD_INFO& f = p.Fields[i];
                const FIELD_INFO& g = q.Fields[i];
                EXPECT_EQ(str(f.Name), str(g.Name));
                EXPECT_EQ(str(f.CharSet), str(g.CharSet));
                EXPECT_EQ(f.Left, g.Left);
                EXPECT_EQ(f.Top, g.Top);
                EXPECT_EQ(f.Right, g.Right);
                EXPECT_EQ(f.Bottom, g.Bottom);
                EXPECT_EQ(0, std::memcmp(f.PlaneEnable, g.PlaneEnable, 3));
                EXPECT_EQ(f.Flags, g.Flags);
                EXPECT_EQ(f.Found, g.Found);
                EXPECT_EQ(f.Anchor, g.Anchor);
                EXPECT_EQ(f.Kind, g.Kind);
                EXPECT_EQ(f.Flags1, g.Flags1);
                EXPECT_EQ(f.Flags2, g.Flags2);
                EXPECT_EQ(f.Flags3, g.Flags3);
                EXPECT_EQ(f.ChainMatch, g.ChainMatch);
                EXPECT_EQ(f.Value, g.Value);
                EXPECT_EQ(f.Flags4, g.Flags4);
                EXPECT_EQ(0, std::memcmp(f.Params, g.Params, 16));
                EXPECT_EQ(f.Flags5, g.Flags5);
            }
            ASSERT_EQ(p.nSdkFields, q.nSdkFields);
            for (int i = 0; i < p.nSdkFields; ++i) {
                SCOPED_TRACE("host record " + std::to_string(i));
                const SDK_FIELD_INFO& r = p.SdkFields[i];
                const SDK_FIELD_INFO& u = q.SdkFields[i];
                EXPECT_EQ(r.Id, u.Id);
                // Both counts are settled before either loop uses them as its bound.
                ASSERT_EQ(r.nFirst, u.nFirst);
                ASSERT_EQ(r.nSecond, u.nSecond);
                for (int k = 0; k < r.nFirst; ++k)
                    EXPECT_EQ(r.First[k], u.First[k]);
                for (int k = 0; k < r.nSecond; ++k) {
                    EXPECT_EQ(r.Second[k], u.Second[k]);
                    // Compared for entries without bit 0x8000 too, so for makeList's 0x0002 both
                    // trees must hold the same 0.
                    EXPECT_EQ(r.Extra[k], u.Extra[k]);
                }
            }
        }
    }
}

// Little-endian bytes of a file written by hand.
class Bytes {
public:
    // Keeps the low 8 bits and returns the object, so that a file can be written as one chain of
    // calls.
    Bytes& u8(unsigned v) {
        m_b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // 0x12345678 becomes 78 56 34 12: the low half goes first here, the low byte first in u16.
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& zeros(size_t n) {
        m_b.insert(m_b.end(), n, 0);
        return *this;
    }
    // A stored string: mask, length with the terminator, the masked bytes and masked terminator.
    Bytes& str(const std::string& text, uint8_t mask = 0x2A) {
        // "AB" with mask 0x2A gives 2A, then 03 00 00 00, then 6B 68 and 2A. The mask and the
        // length are themselves stored unmasked.
        u8(mask).u32(static_cast<uint32_t>(text.size() + 1));
        for (char c : text)
            u8(static_cast<uint8_t>(c) ^ mask);
        // The terminator is zero, and zero XOR the mask is the mask itself.
        return u8(mask);
    }
    // The reference lasts as long as the object, so bytes built in a temporary chain must be
    // copied within the same statement.
    const std::vector<uint8_t>& get() const { return m_b; }
    size_t size() const { return m_b.size(); }

private:
    std::vector<uint8_t> m_b;
};

using ::ScratchDir;

// Writes a list made by makeList to a file of the folder and frees it; true when written.
inline bool writeList(const ScratchDir& dir, const std::string& name, int nStates, int nTemplates,
                      const wchar_t* version = L"1, 2, 3, 4") {
    // The owner frees the list after the return value has been worked out, whether or not the
    // write succeeded.
    OwnedList list(makeList(nStates, nTemplates), nStates);
    CString v(version);
    return CTemplateFile().WriteTemplateFile(dir.path(name), v, list.get(), nStates, 0) == 1;
}

} // namespace template_fixtures
