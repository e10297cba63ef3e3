// The last-template record, the document type names and the host's getters of the record.
#include "identify/LastTemplateInfo.h"

#include "CStatesId.h"
#include "identify/MatcherFields.h"

#include "EntryGuard.h"
#include "InitOrder.h"

#include <algorithm>
#include <cwctype>
#include <string>

// The last-template record is the seventh of the identification objects.
LAST_TEMPLATE_INFO g_LastTemplateInfo QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 7);

// A template's DocType is the index into this table, so the order of the names is part of the
// data: DocType 3 reads "Passport". Entry 0 also serves for values outside the table.
const wchar_t* const g_templateType[kTemplateTypeCount] = {L"Not Set",
                                                           L"ID",
                                                           L"DL",
                                                           L"Passport",
                                                           L"Club",
                                                           L"Military",
                                                           L"Member",
                                                           L"Resident Permit",
                                                           L"Visa",
                                                           L"Employee",
                                                           L"DVLA",
                                                           L"Gun License",
                                                           L"Social Security",
                                                           L"ID/DL",
                                                           L"Professional Regulation Commission",
                                                           L"Unified Multi-Purpose ID",
                                                           L"Travel Document"};

namespace {

// A front flag is 1 or 3 once a template has been recorded; the 0 left by a reset therefore
// differs from both.
constexpr int kFlagSet = 1;
constexpr int kFlagClear = 3;

// The search is case-sensitive, so the caller passes a name already in capitals and a part written
// in capitals.
bool nameHolds(const std::wstring& upper, const wchar_t* part) {
    return upper.find(part) != std::wstring::npos;
}

} // namespace

void ResetLastTemplateInfo(LAST_TEMPLATE_INFO* info) {
    if (!info)
        return;
    info->index = -1;
    for (int k = 0; k < 3; ++k)
        info->front[k] = info->back[k] = 0;
    info->name.Empty();
    info->typeName.Empty();
    info->quality = 0.0f;
}

// The index is stored before the state is checked: with a null state or an i outside its
// templates, the record holds i beside empty names, zero data and quality 0.
void SetLastTemplateInfo(LAST_TEMPLATE_INFO* info, STATES_LIST_ITEM* state, int i) {
    if (!info)
        return;
    ResetLastTemplateInfo(info);
    info->index = i;
    if (!state || !state->Templates || i < 0 || i >= state->nTemplates)
        return;
    const STATE_INFO& t = state->Templates[i];
    info->name = t.Name ? t.Name : L"";
    // The quality comes from the shared matcher, not from the state, so it belongs to template i
    // only while the matcher still holds the result of that selection.
    info->quality = GlobalIdClass.m_quality;
    info->typeName =
        t.DocType >= 0 && t.DocType < kTemplateTypeCount ? g_templateType[t.DocType] : g_templateType[0];
    // Three neighbouring two-bit values, each 0 to 3: a flag word of 0x000E0000 gives 3, 1 and 0.
    info->back[0] = static_cast<INT32>((t.Flags >> 17) & 3);
    info->back[1] = static_cast<INT32>((t.Flags >> 19) & 3);
    info->back[2] = static_cast<INT32>((t.Flags >> 21) & 3);
    info->front[0] = kFlagSet;
    // Both flags start as clear and the loop can only set them, so one matching field is enough,
    // whatever its position.
    info->front[1] = kFlagClear;
    info->front[2] = kFlagClear;
    for (int f = 0; f < usedFields(t); ++f) {
        if (!t.Fields[f].Name)
            continue;
        // The capitals are made in a copy, which leaves the template's own field name as it is.
        std::wstring upper(t.Fields[f].Name);
        for (wchar_t& c : upper)
            c = static_cast<wchar_t>(std::towupper(c));
        if (nameHolds(upper, L"BARCODE"))
            info->front[2] = kFlagSet;
        // Parts match anywhere in the name, so "Line12" counts through "LINE1". This test is
        // independent of the barcode test, and one field can set both flags.
        if (nameHolds(upper, L"LINEINFO") || nameHolds(upper, L"LINE1") || nameHolds(upper, L"LINE2") ||
            nameHolds(upper, L"LINE3"))
            info->front[1] = kFlagSet;
    }
}

int fnQuindle_GetLastTemplate(CString& name) {
    return QUINDLE_GUARDED_ENTRY("GetLastTemplate", -1, [&] {
        name = g_LastTemplateInfo.name;
        return g_LastTemplateInfo.index;
    });
}

int fnQuindle_GetLastTemplateType(CString& type) {
    return QUINDLE_GUARDED_ENTRY("GetLastTemplateType", -1, [&] {
        type = g_LastTemplateInfo.typeName;
        return g_LastTemplateInfo.index;
    });
}

int fnQuindle_GetLastTemplateQuality(float& q) {
    return QUINDLE_GUARDED_ENTRY("GetLastTemplateQuality", -1, [&] {
        q = g_LastTemplateInfo.quality;
        return g_LastTemplateInfo.index;
    });
}

int fnQuindle_GetLastTemplateFrontBackData(int back, int& a, int& b, int& c) {
    return QUINDLE_GUARDED_ENTRY("GetLastTemplateFrontBackData", -1, [&] {
        // Any non-zero value of back selects the back data.
        const INT32* data = back ? g_LastTemplateInfo.back : g_LastTemplateInfo.front;
        a = data[0];
        b = data[1];
        c = data[2];
        return g_LastTemplateInfo.index;
    });
}

int fnQuindle_GetLastSdkTemplate(CString& name, short& count, void** records) {
    return QUINDLE_GUARDED_ENTRY("GetLastSdkTemplate", -1, [&] {
        name = g_LastTemplateInfo.name;
        STATE_INFO& work = GlobalIdClass.m_workTemplate;
        count = static_cast<short>(std::clamp<int>(work.nSdkFields, 0, kMaxSdkFields));
        // The host receives a pointer into the shared work template, not a copy: it must not free
        // it, and later changes to that template show through it. The name above comes from the
        // record instead, so the two agree only while the work template still belongs to the
        // recorded one.
        if (records)
            *records = work.SdkFields;
        return g_LastTemplateInfo.index;
    });
}
