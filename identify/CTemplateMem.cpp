// The template tree editor: allocation, deep copies, list edits and the normalisation of field
// rectangles to their bounding box.
#include "QuindleTemplates.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kNewTemplateWidth = 1009;
constexpr int kNewTemplateHeight = 634;
// Start of the field box before the first field widens it; also the box of a template without fields.
constexpr INT32 kEmptyBoxStart = 10000;

int clampCount(int n, int max) {
    return std::clamp(n, 0, max);
}

WCHAR* newString() {
    return new WCHAR[kTemplateStringChars]();
}

WCHAR* newString(const wchar_t* text) {
    WCHAR* s = newString();
    CTemplateMem().CopyText(s, text, kTemplateStringChars);
    return s;
}

void deleteString(WCHAR*& s) {
    delete[] s;
    s = nullptr;
}

// The index of tmpl in the state's array, -1 when it is not one of them.
int indexOf(const STATES_LIST_ITEM* state, const STATE_INFO* tmpl) {
    if (!state || !tmpl || !state->Templates)
        return -1;
    for (int i = 0; i < state->nTemplates; ++i)
        if (&state->Templates[i] == tmpl)
            return i;
    return -1;
}

int indexOf(const STATES_LIST_ITEM* list, int n, const STATES_LIST_ITEM* state) {
    if (!list || !state)
        return -1;
    for (int i = 0; i < n; ++i)
        if (&list[i] == state)
            return i;
    return -1;
}

// A new array of newCount records holding the first min(oldCount, newCount) records of old (their
// buffers move with them, nothing is copied twice); old itself is deleted. Records past the moved ones
// are zero.
template <typename T> T* regrow(T* old, int oldCount, int newCount) {
    T* grown = newCount > 0 ? new T[newCount]() : nullptr;
    const int keep = std::min(oldCount, newCount);
    for (int i = 0; i < keep; ++i)
        grown[i] = old[i];
    delete[] old;
    return grown;
}

void initNewTemplate(STATE_INFO* t) {
    *t = STATE_INFO{};
    CTemplateMem().AllocTemplate(t);
    CTemplateMem().CopyText(t->Name, L"New Template", kTemplateStringChars);
    t->RefWidth = kNewTemplateWidth;
    t->RefHeight = kNewTemplateHeight;
}

} // namespace

CTemplateMem::~CTemplateMem() = default;

void CTemplateMem::CopyText(wchar_t* dst, const wchar_t* src, size_t n) {
    if (!dst || n == 0)
        return;
    size_t i = 0;
    if (src)
        for (; i < n && src[i]; ++i)
            dst[i] = src[i];
    if (i < n)
        dst[i] = L'\0';
    dst[n - 1] = L'\0';
}

void CTemplateMem::AllocField(FIELD_INFO* field) {
    if (!field)
        return;
    field->Name = newString();
    field->CharSet = newString();
}

void CTemplateMem::FreeField(FIELD_INFO* field) {
    if (!field)
        return;
    deleteString(field->Name);
    deleteString(field->CharSet);
}

void CTemplateMem::CopyField(FIELD_INFO* dst, FIELD_INFO* src) {
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    dst->Name = newString(src->Name);
    dst->CharSet = newString(src->CharSet);
}

void CTemplateMem::CopySdkField(SDK_FIELD_INFO* dst, SDK_FIELD_INFO* src) {
    if (dst && src)
        *dst = *src;
}

void CTemplateMem::AllocTemplate(STATE_INFO* tmpl) {
    if (!tmpl)
        return;
    tmpl->Name = newString();
    tmpl->String2 = newString();
    tmpl->String3 = newString();
}

void CTemplateMem::FreeTemplate(STATE_INFO* tmpl) {
    if (!tmpl)
        return;
    const int n = clampCount(tmpl->nFields, kMaxTemplateFields);
    for (int i = 0; i < n; ++i)
        FreeField(&tmpl->Fields[i]);
    deleteString(tmpl->Name);
    deleteString(tmpl->String2);
    deleteString(tmpl->String3);
}

void CTemplateMem::CopyTemplate(STATE_INFO* dst, STATE_INFO* src) {
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    dst->nFields = static_cast<INT16>(clampCount(src->nFields, kMaxTemplateFields));
    dst->nSdkFields = static_cast<INT16>(clampCount(src->nSdkFields, kMaxSdkFields));
    dst->Name = newString(src->Name);
    dst->String2 = newString(src->String2);
    dst->String3 = newString(src->String3);
    for (int i = 0; i < kMaxTemplateFields; ++i) {
        if (i < dst->nFields) {
            CopyField(&dst->Fields[i], &src->Fields[i]);
        } else {
            // The unused records must not share the source's buffers.
            dst->Fields[i].Name = nullptr;
            dst->Fields[i].CharSet = nullptr;
        }
    }
}

void CTemplateMem::AllocState(STATES_LIST_ITEM* state) {
    if (!state)
        return;
    state->Name = newString();
    state->nTemplates = std::max(state->nTemplates, 0);
    state->Templates = state->nTemplates > 0 ? new STATE_INFO[state->nTemplates]() : nullptr;
}

void CTemplateMem::FreeState(STATES_LIST_ITEM* state) {
    if (!state)
        return;
    if (state->Templates)
        for (int i = 0; i < state->nTemplates; ++i)
            FreeTemplate(&state->Templates[i]);
    delete[] state->Templates;
    state->Templates = nullptr;
    state->nTemplates = 0;
    deleteString(state->Name);
}

void CTemplateMem::CopyState(STATES_LIST_ITEM* dst, STATES_LIST_ITEM* src) {
    if (!dst || !src || dst == src)
        return;
    *dst = *src;
    dst->Name = newString(src->Name);
    const int n = src->Templates ? std::max(src->nTemplates, 0) : 0;
    dst->nTemplates = n;
    dst->Templates = n > 0 ? new STATE_INFO[n]() : nullptr;
    for (int i = 0; i < n; ++i)
        CopyTemplate(&dst->Templates[i], &src->Templates[i]);
}

STATES_LIST_ITEM* CTemplateMem::AllocStateList(int n) {
    return n > 0 ? new STATES_LIST_ITEM[n]() : nullptr;
}

void CTemplateMem::FreeStateList(STATES_LIST_ITEM* list, int n) {
    if (!list)
        return;
    for (int i = 0; i < n; ++i)
        FreeState(&list[i]);
}

void CTemplateMem::CopyStateList(STATES_LIST_ITEM** out, STATES_LIST_ITEM* src, int n) {
    if (!out)
        return;
    *out = src ? AllocStateList(n) : nullptr;
    if (!*out)
        return;
    for (int i = 0; i < n; ++i)
        CopyState(&(*out)[i], &src[i]);
}

STATES_LIST_ITEM* CTemplateMem::CreateStateList() {
    STATES_LIST_ITEM* list = AllocStateList(1);
    list[0].nTemplates = 1;
    AllocState(&list[0]);
    CopyText(list[0].Name, L"New State", kTemplateStringChars);
    initNewTemplate(&list[0].Templates[0]);
    return list;
}

STATE_INFO* CTemplateMem::InsertTemplate(STATES_LIST_ITEM* state) {
    if (!state)
        return nullptr;
    const int n = state->Templates ? std::max(state->nTemplates, 0) : 0;
    state->Templates = regrow(state->Templates, n, n + 1);
    state->nTemplates = n + 1;
    initNewTemplate(&state->Templates[n]);
    return &state->Templates[n];
}

STATE_INFO* CTemplateMem::DuplicateTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl) {
    const int at = indexOf(state, tmpl);
    if (at < 0)
        return nullptr;
    const int n = state->nTemplates;
    state->Templates = regrow(state->Templates, n, n + 1);
    state->nTemplates = n + 1;
    CopyTemplate(&state->Templates[n], &state->Templates[at]);
    return &state->Templates[n];
}

void CTemplateMem::DeleteTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl) {
    const int at = indexOf(state, tmpl);
    if (at < 0)
        return;
    const int n = state->nTemplates;
    FreeTemplate(&state->Templates[at]);
    for (int i = at; i + 1 < n; ++i)
        state->Templates[i] = state->Templates[i + 1];
    state->Templates = regrow(state->Templates, n, n - 1);
    state->nTemplates = n - 1;
}

STATE_INFO* CTemplateMem::MoveTemplate(STATES_LIST_ITEM* state, STATE_INFO* tmpl, int up) {
    const int at = indexOf(state, tmpl);
    if (at < 0)
        return tmpl;
    const int to = up ? at - 1 : at + 1;
    if (to < 0 || to >= state->nTemplates)
        return tmpl;
    std::swap(state->Templates[at], state->Templates[to]);
    return &state->Templates[to];
}

STATES_LIST_ITEM* CTemplateMem::InsertState(STATES_LIST_ITEM* list, int& n) {
    const int old = list ? std::max(n, 0) : 0;
    STATES_LIST_ITEM* grown = regrow(list, old, old + 1);
    STATES_LIST_ITEM& s = grown[old];
    s.nTemplates = 0;
    AllocState(&s);
    CopyText(s.Name, L"New State", kTemplateStringChars);
    s.Param1 = 90;
    s.Param2 = 80;
    s.Flags = 0;
    s.Param3 = 2;
    s.Param4 = 2;
    n = old + 1;
    return grown;
}

STATES_LIST_ITEM* CTemplateMem::DuplicateState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& n) {
    const int at = indexOf(list, n, state);
    if (at < 0)
        return list;
    STATES_LIST_ITEM* grown = regrow(list, n, n + 1);
    CopyState(&grown[n], &grown[at]);
    ++n;
    return grown;
}

STATES_LIST_ITEM* CTemplateMem::DeleteState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& n) {
    const int at = indexOf(list, n, state);
    if (at < 0)
        return list;
    FreeState(&list[at]);
    for (int i = at; i + 1 < n; ++i)
        list[i] = list[i + 1];
    STATES_LIST_ITEM* shrunk = regrow(list, n, n - 1);
    --n;
    return shrunk;
}

STATES_LIST_ITEM* CTemplateMem::MoveState(STATES_LIST_ITEM* list, STATES_LIST_ITEM* state, int& newIndex,
                                          int& n, int up) {
    const int at = indexOf(list, n, state);
    if (at < 0)
        return list;
    const int to = up ? at - 1 : at + 1;
    if (to < 0 || to >= n) {
        newIndex = at;
        return list;
    }
    std::swap(list[at], list[to]);
    newIndex = to;
    return list;
}

void CTemplateMem::NormalizeFields(STATE_INFO* tmpl) {
    if (!tmpl)
        return;
    tmpl->PlaneArea[0] = tmpl->PlaneArea[1] = tmpl->PlaneArea[2] = 0;
    RECT box{kEmptyBoxStart, kEmptyBoxStart, 0, 0};
    const int n = clampCount(tmpl->nFields, kMaxTemplateFields);
    for (int i = 0; i < n; ++i) {
        const FIELD_INFO& f = tmpl->Fields[i];
        box.left = std::min<LONG>(box.left, f.Left);
        box.top = std::min<LONG>(box.top, f.Top);
        box.right = std::max<LONG>(box.right, f.Right);
        box.bottom = std::max<LONG>(box.bottom, f.Bottom);
        // Only text fields (role 0) count; the sum wraps like the stored 32-bit value.
        if ((f.Flags & 7) != 0)
            continue;
        const int64_t area = (int64_t(f.Right) - f.Left + 1) * (int64_t(f.Bottom) - f.Top + 1);
        for (int p = 0; p < 3; ++p)
            if (f.PlaneEnable[p])
                tmpl->PlaneArea[p] += static_cast<UINT32>(area);
    }
    tmpl->FieldBox = box;
    for (int i = 0; i < n; ++i) {
        FIELD_INFO& f = tmpl->Fields[i];
        f.Left = static_cast<INT16>(f.Left - box.left);
        f.Right = static_cast<INT16>(f.Right - box.left);
        f.Top = static_cast<INT16>(f.Top - box.top);
        f.Bottom = static_cast<INT16>(f.Bottom - box.top);
    }
}

void CTemplateMem::UnormalizeFields(STATE_INFO* tmpl) {
    if (!tmpl)
        return;
    const int n = clampCount(tmpl->nFields, kMaxTemplateFields);
    for (int i = 0; i < n; ++i) {
        FIELD_INFO& f = tmpl->Fields[i];
        f.Left = static_cast<INT16>(f.Left + tmpl->FieldBox.left);
        f.Right = static_cast<INT16>(f.Right + tmpl->FieldBox.left);
        f.Top = static_cast<INT16>(f.Top + tmpl->FieldBox.top);
        f.Bottom = static_cast<INT16>(f.Bottom + tmpl->FieldBox.top);
    }
    tmpl->PlaneArea[0] = tmpl->PlaneArea[1] = tmpl->PlaneArea[2] = 0;
    tmpl->FieldBox = RECT{0, 0, 0, 0};
}
