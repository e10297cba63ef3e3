// Template validation: the keyword fields of a chosen template read through the OCR front and aligned
// with the template's keywords by the fuzzy matcher; a failure can undo the location run.
#include "QuindleIdentify.h"

#include "CStatesId.h"
#include "CWString.h"
#include "QuindleOcr.h"
#include "identify/AoiTable.h"
#include "identify/LastTemplateInfo.h"

#include "CSimpleFile.h"
#include "EntryGuard.h"
#include "InitOrder.h"

#include <vector>

// The validator is the fourth of the identification objects.
CTemplateValid g_TemplateValid QUINDLE_INIT_ORDER(QUINDLE_ORDER_IDENTIFY + 4);

namespace {

constexpr int kMinKeywordChars = 4;
// Areas of interest looked at for keyword fields.
constexpr int kMaxValidationAreas = 100;
constexpr int kReadCapacity = 512;
// A keyword matches when more than this share (percent) of its characters pair with the text's.
constexpr double kMatchPercent = 66.0;

// The blank-separated tokens of text, each without the separator characters.
std::vector<CString> keywordTokens(const CString& text, const CString& separators) {
    std::vector<CString> out;
    CString token;
    const int n = text.GetLength();
    for (int i = 0; i <= n; ++i) {
        const wchar_t c = i < n ? text[i] : L' ';
        if (c == L' ') {
            if (!token.IsEmpty())
                out.push_back(token);
            token.Empty();
        } else if (separators.Find(c) < 0) {
            token += c;
        }
    }
    return out;
}

bool anyLongToken(const std::vector<CString>& tokens) {
    for (const CString& t : tokens)
        if (t.GetLength() >= kMinKeywordChars)
            return true;
    return false;
}

} // namespace

CTemplateValid::CTemplateValid() {
    Reset();
}

void CTemplateValid::SetValidationParams(int enabled, int invalidate) {
    m_enabled = enabled;
    m_invalidate = invalidate;
}

void CTemplateValid::Reset() {
    SetUnknown();
    m_enabled = 0;
    m_invalidate = 0;
    m_separators = L" ,.;";
}

void CTemplateValid::SetUnknown() {
    m_matchedKeyword.Empty();
    m_readText.Empty();
    m_result = -1;
    m_matchData[0] = m_matchData[1] = m_matchData[2] = 0;
    m_matchScore = 0.0;
}

int CTemplateValid::ValidateTemplate(CImage& /*image*/, STATES_LIST_ITEM* state, int i) {
    return QUINDLE_GUARDED_ENTRY("ValidateTemplate", -1, [&] {
        SetUnknown();
        if (!m_enabled)
            return -1;
        if (!state || !state->Templates || i < 0 || i >= state->nTemplates) {
            m_result = 0;
            return 0;
        }
        return DoValidateTemplate(&state->Templates[i]);
    });
}

int CTemplateValid::ValidateTemplate(CImage& /*image*/, STATE_INFO* templates, int i) {
    return QUINDLE_GUARDED_ENTRY("ValidateTemplate", -1, [&] {
        SetUnknown();
        if (!m_enabled)
            return -1;
        if (!templates || i < 0) {
            m_result = 0;
            return 0;
        }
        return DoValidateTemplate(&templates[i]);
    });
}

int CTemplateValid::DoValidateTemplate(STATE_INFO* tmpl) {
    const CString keywords = tmpl->String3 ? tmpl->String3 : L"";
    if (keywords.IsEmpty() || !anyLongToken(keywordTokens(keywords, m_separators))) {
        m_result = -1;
        return -1;
    }
    for (int slot = 0; slot < kMaxValidationAreas; ++slot) {
        AOI_INFO* area = nullptr;
        if (fnQuindle_GetNext_AOIp(slot, &area) != slot || !area)
            break;
        if (!(area->opMask & kAoiOpKeyword) || area->imagePath.IsEmpty())
            continue;
        m_result = 0;
        if (!CSimpleFile(area->imagePath, "rb").IsOpen())
            continue;
        CString text;
        CImage image;
        std::vector<OCR_RES> records(kReadCapacity);
        fnQuindle_Analyse_File(area->imagePath.GetString(), area->charSet.GetString(), text, records.data(),
                               image, false, kReadCapacity, false, nullptr);
        if (text.IsEmpty())
            continue;
        m_readText = text;
        if (ValidateResult(keywords, text)) {
            m_result = 1;
            return 1;
        }
    }
    if (m_invalidate && m_result == 0)
        Invalidate();
    return m_result;
}

int CTemplateValid::ValidateResult(const CString& keywords, const CString& text) {
    const CWString read(StringExcluding(text, m_separators));
    for (const CString& keyword : keywordTokens(keywords, m_separators)) {
        if (keyword.GetLength() < kMinKeywordChars)
            continue;
        m_matchedKeyword = keyword;
        CMatchRank rank;
        MatchWStrings(CWString(keyword), read, &rank);
        m_matchScore = rank.GetPercent();
        if (m_matchScore > kMatchPercent) {
            m_matchData[0] = rank.first;
            m_matchData[1] = rank.last;
            m_matchData[2] = rank.span;
            return 1;
        }
    }
    return 0;
}

CString CTemplateValid::StringExcluding(const CString& text, const CString& set) const {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i)
        if (set.Find(text[i]) < 0)
            out += text[i];
    return out;
}

void CTemplateValid::Invalidate() {
    fnQuindle_Init_AOIs();
    GlobalIdClass.m_selected = -1;
    ResetLastTemplateInfo(&g_LastTemplateInfo);
}

void fnOCR_SetTemplateValidationParams(int enabled, int invalidate) {
    QUINDLE_GUARDED_ENTRY_VOID("SetTemplateValidationParams",
                               [&] { g_TemplateValid.SetValidationParams(enabled, invalidate); });
}
