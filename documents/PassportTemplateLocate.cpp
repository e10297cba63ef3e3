// Passport template location: the page's text chains, the machine-readable zone and the issuing state it
// names, the colour fit of that state's templates (or of the "NonMRZ" state), the fallback to the built-in
// MRZ template, and the cutting of the chosen template's fields into the table of areas of interest.
#include "documents/MrzLines.h"
#include "documents/MrzTextFixes.h"
#include "documents/PassportFieldCut.h"
#include "documents/PassportGlobals.h"
#include "documents/PassportPageChains.h"
#include "identify/DocumentTemplates.h"

#include "CContours.h"
#include "CStatesId.h"
#include "DocumentGlobals.h"
#include "OCR_CdetectTags.h"
#include "identify/AoiTable.h"
#include "identify/IdentifySettings.h"
#include "identify/LastTemplateInfo.h"
#include "imaging/edges/KeptImages.h"

#include "QuindleBinarise.h"
#include "QuindleColour.h"
#include "QuindleDocuments.h"
#include "QuindleIdentify.h"
#include "QuindleOcr.h"
#include "QuindleTemplates.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurnAngle = 0.0043633; // 0.25 degrees

// The first field with exactly this name wins. Unnamed fields are passed over, the stored count is
// clamped to the array size, and -1 means that no field matched.
int findField(const STATE_INFO& t, const wchar_t* name) {
    for (int i = 0; i < std::clamp<int>(t.nFields, 0, kMaxTemplateFields); ++i)
        if (t.Fields[i].Name && std::wcscmp(t.Fields[i].Name, name) == 0)
            return i;
    return -1;
}

// Whether the MRZ lines lie in the InfoLine1 and InfoLine2 fields of template t at the found offset:
// no at once for a line chain outside its field; otherwise fewer than 4 poor overlaps (under a quarter
// of the field, or widths differing by more than a fifth).
bool CheckTemplateMRZFit(const STATE_INFO& t) {
    const int fields[2] = {findField(t, L"InfoLine1"), findField(t, L"InfoLine2")};
    int mismatches = 0;
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < 2; ++k) {
            // A line without a field in the template, or a field without a line, is skipped and
            // not counted as poor, so a template with neither field passes.
            if (fields[k] < 0 || k >= g_MRZLineCount)
                continue;
            const int ch = g_MRZLines[k].chain[p];
            // A line need not have a chain in every plane; a negative or out-of-range index leaves
            // that plane out of the vote.
            if (ch < 0 || !mainContours.pChains[p] || ch >= mainContours.nChains[p])
                continue;
            const CHAIN_INFO& c = mainContours.pChains[p][ch];
            const FIELD_INFO& f = t.Fields[fields[k]];
            const int fl = f.Left + GlobalIdClass.m_dx, fr = f.Right + GlobalIdClass.m_dx;
            const int ft = f.Top + GlobalIdClass.m_dy, fb = f.Bottom + GlobalIdClass.m_dy;
            const int ox = std::min<int>(fr, c.Right) - std::max<int>(fl, c.Left);
            const int oy = std::min<int>(fb, c.Bottom) - std::max<int>(ft, c.Top);
            // Boxes that only touch have an overlap of 0 and count as outside.
            if (ox <= 0 || oy <= 0)
                return false;
            const long overlap = static_cast<long>(ox) * oy;
            const long area = static_cast<long>(fr - fl) * (fb - ft);
            const int cw = c.Right - c.Left, fw = fr - fl;
            // For a field 400 wide and 40 high, an overlap below 4000 pixels is poor, and so is a
            // chain narrower than 320 or wider than 500.
            if (overlap * 4 < area || cw * 10 < fw * 8 || fw * 10 < cw * 8)
                ++mismatches;
        }
    // Three planes and two lines give at most six comparisons, so up to three poor ones are
    // tolerated.
    return mismatches < 4;
}

// Cancels the valid chains lying more than half (by box area) inside a non-text field of template t.
void MarkChainsInNonTextFields(const STATE_INFO& t) {
    for (int i = 0; i < std::clamp<int>(t.nFields, 0, kMaxTemplateFields); ++i) {
        const FIELD_INFO& f = t.Fields[i];
        // A field counts as non-text here when no plane is enabled for it and it takes no part in
        // chain matching.
        if (f.PlaneEnable[0] || f.PlaneEnable[1] || f.PlaneEnable[2] || f.ChainMatch)
            continue;
        const int fl = f.Left + GlobalIdClass.m_dx, fr = f.Right + GlobalIdClass.m_dx;
        const int ft = f.Top + GlobalIdClass.m_dy, fb = f.Bottom + GlobalIdClass.m_dy;
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < mainContours.nChains[p] && mainContours.pChains[p]; ++k) {
                CHAIN_INFO& c = mainContours.pChains[p][k];
                if (c.Stat != kChainValid)
                    continue;
                // Both overlaps are floored at 0, because two negative ones would multiply to a
                // positive area for a chain that lies diagonally away from the field.
                const long ox = std::max(0, std::min<int>(fr, c.Right) - std::max<int>(fl, c.Left));
                const long oy = std::max(0, std::min<int>(fb, c.Bottom) - std::max<int>(ft, c.Top));
                const long area = static_cast<long>(c.Right - c.Left) * (c.Bottom - c.Top);
                // Exactly half is not enough: a chain of 100 by 20 has area 2000, so an overlap of
                // 1000 keeps it and 1001 cancels it. Boxes of no area are left alone.
                if (area > 0 && 2 * ox * oy > area)
                    c.Stat = kChainSloped;
            }
    }
}

// Points the matcher at the templates of one state; a null item gives it an empty list. It has to
// be called whenever item changes, since the template index t is meaningful only within the
// current list.
void useState(STATES_LIST_ITEM* item) {
    GlobalIdClass.SetTemplateList(item ? item->Templates : nullptr, item ? item->nTemplates : 0);
}

// The built-in template takes the SDK fields of the first template of a passport state.
void takeSdkFields(STATE_INFO& builtIn, const STATES_LIST_ITEM* from) {
    if (!from || from->nTemplates <= 0 || !from->Templates)
        return;
    const STATE_INFO& src = from->Templates[0];
    builtIn.nSdkFields = static_cast<INT16>(std::clamp<int>(src.nSdkFields, 0, kMaxSdkFields));
    for (int i = 0; i < builtIn.nSdkFields; ++i)
        builtIn.SdkFields[i] = src.SdkFields[i];
}

} // namespace

void DoLocateTemplate4Pasport(CImage& page, STATES_LIST_ITEM* states, int draw, int /*reserved*/,
                              int /*reserved2*/, CImage* ir, CImage* uv) {
    if (page.GetBitCount() != 24 || !states)
        return;
    g_bTemplateProcess = true;
    bool lowRes = false;
    const bool dpiWas300 = PreparePassportPage(page, lowRes);
    // Taken before the page is turned or given an infrared red band; the non-text fields are cut
    // from this copy at the end.
    CImage unchanged(page);
    STATES_LIST_ITEM* item = &states[0];
    useState(item);
    ResetLastTemplateInfo(&g_LastTemplateInfo);
    g_detectTags.ClearTags();
    g_PassportWorkImage = page;
    STATES_LIST_ITEM* builtInState = GetMRZTemplateState();
    STATE_INFO& builtIn = builtInState->Templates[0];
    bool retried = false;
    bool irUsed = false;
    int t = -1;
    float slope = 0.0f;
    // The number of states is known only for the global table. For any other list, such as the
    // one-state copy made by fnQuindle_LocateTemplate4Pasport, only the first entry may be
    // indexed.
    const int stateCount = g_PassportStates == states ? g_PassportStateCount : 1;
    // The body runs once, or twice when the chosen template asks for the infrared image; retried
    // prevents a third round.
    for (;;) {
        // The slopes of the page's lines are weighted by the area of their characters while the chains
        // are located, and no longer once the page's angle is taken from them.
        mainContours.bInnerAreaWeight = 1;
        LocatePassportPageChains(page, PassportChainRoad::Passport, lowRes);
        slope = (mainContours.AvSlope[0] + mainContours.AvSlope[1] + mainContours.AvSlope[2]) / 3.0f;
        const double angle = std::atan(slope);
        Trace("rotImg = %7.2f\n", angle);
        // A mean slope of 0.01 gives about 0.573 degrees, above the 0.25 degree threshold, so such
        // a page is turned. The angle is stored even when it is too small for a turn.
        g_PassportAngle = static_cast<float>(angle * 180.0 / kPi);
        const int width = page.GetWidth(), height = page.GetHeight();
        if (std::fabs(angle) >= kTurnAngle) {
            // The turn is made on the work image and copied to the page, and the infrared and
            // ultraviolet images follow by the same angle so that coordinates found on one fit the
            // others.
            g_PassportWorkImage.Rotate(g_PassportAngle);
            page = g_PassportWorkImage;
            if (ir)
                ir->Rotate(g_PassportAngle);
            if (uv)
                uv->Rotate(g_PassportAngle);
            // The chains are turned with the page instead of being located again. This call takes
            // radians with the opposite sign, while the images were turned in degrees, and it
            // returns the slope that replaces the measured one.
            slope = mainContours.Rotate_Chains_Info(static_cast<float>(-angle), width / 2, height / 2);
        }
        mainContours.bInnerAreaWeight = 0;
        const int lines = FindMRZLineCandidates(width, height, 1, 2, dpiWas300);
        int stateIndex = -1;
        bool visa = false;
        // One to three lines are read to find the state. No line at all selects state 0, and more
        // than three lines leave stateIndex at -1, so no colour matching takes place.
        if (lines >= 1 && lines <= 3 && stateCount > 0) {
            if (SetMRZTemplatLines(&builtIn, lines, false, false, false) == 0) {
                const int s = ReadMRZLines(page, slope, states[0].Param1);
                // A usable index selects the state and -2 marks a visa. Any other result,
                // including an index beyond stateCount, leaves no state chosen.
                if (s >= 0 && s < stateCount) {
                    stateIndex = s;
                    g_docState = s;
                    item = &states[s];
                    useState(item);
                    Trace(L"MRZ State has been found - %s\n\n", item->Name);
                } else if (s == -2) {
                    visa = true;
                }
            }
        } else if (lines == 0 && stateCount > 0) {
            stateIndex = 0;
            item = &states[0];
            useState(item);
            Trace("NO MRZ Lines has been found - Try the NonMRZ template Folder\n");
        }
        // This follows the choice of state because the flag belongs to the state. It must precede
        // the colour matching, which reads the page, and irUsed also rules out the infrared retry
        // below.
        if ((item->Flags & kStateFlagInfraredInRed) && ir && !irUsed) {
            CopyIrImgIntoRedBand(*ir, page, 0);
            irUsed = true;
        }
        t = -1;
        if (stateIndex >= 0) {
            g_docState = stateIndex;
            const float quality = stateIndex == 0 ? 0.5f : 0.25f;
            t = g_bTemplateInMemory ? GlobalIdClass.MatchColorTemplateScaled(1, lowRes, quality, true, &page)
                                    : GlobalIdClass.MatchColorTemplate(1, lowRes, quality, true, &page);
        }
        bool accepted = false;
        if (t >= 0) {
            const STATE_INFO& chosen = item->Templates[t];
            MarkChainsInNonTextFields(chosen);
            SetLastPassportTemplateName(chosen.Name);
            // The issuing code is looked up from the third character of String2 on, so a string of
            // two characters or fewer gives -1.
            g_passportState = chosen.String2 && std::wcslen(chosen.String2) > 2
                                  ? FindIssuingCodeIndex(chosen.String2 + 2)
                                  : -1;
            // The position check needs both lines; with any other number of lines the match is
            // accepted as it is. A misfit falls back to the built-in template only for a passport,
            // otherwise the page is rejected.
            if (lines != 2 || CheckTemplateMRZFit(chosen)) {
                accepted = true;
            } else if (bIsItPassport() && SetMRZTemplatLines(&builtIn, 2, false, visa, true) == 0) {
                // The state, the matcher's list and t change together, so that t = 0 means the
                // built-in template in the calls that follow.
                item = builtInState;
                useState(item);
                t = 0;
                Trace("\nBad Template Has been Found - Read MRZ lines only\n\n");
                accepted = true;
            }
        } else if (lines == 2 && (visa || bIsItPassport())) {
            if (visa) {
                g_docGroup = 11;
                g_docState = g_VisaStateIndex;
                if (g_VisaStateIndex >= 0 && g_VisaStateIndex < stateCount)
                    takeSdkFields(builtIn, &states[g_VisaStateIndex]);
            }
            if (SetMRZTemplatLines(&builtIn, 2, false, visa, true) == 0) {
                if (!visa) {
                    if (g_docState < 0 && g_LastPassportState >= 0 && g_LastPassportState < stateCount)
                        item = &states[g_LastPassportState];
                    // The fields must be taken before item is redirected to the built-in state, or
                    // the built-in template would be copied onto itself.
                    takeSdkFields(builtIn, item);
                    g_docState = g_LastPassportState;
                    Trace("\nTemplate Not Found - Read MRZ lines only\n\n");
                }
                item = builtInState;
                useState(item);
                t = 0;
                accepted = true;
            }
        } else {
            // A negative state makes fnQuindle_LocateTemplate4Pasport mark the validity as unknown
            // instead of validating a template.
            g_docState = -1;
        }
        if (!accepted) {
            Trace("\n\nTemplate Not Found !!!!!!!\n\n");
            g_PassportWorkImage = CImage(1, 1, 8);
            return;
        }
        SetLastTemplateInfo(&g_LastTemplateInfo, item, t);
        // The chains are fitted to the chosen template in a fixed order: split, trim, join, add.
        // Both splits then run again, so that joined and added chains are also split before
        // BuildFieldMatches pairs chains with fields. The cutting below depends on those pairs.
        GlobalIdClass.MarkFieldsFoundFlagged();
        GlobalIdClass.SplitChainsAtFieldBorders();
        GlobalIdClass.SplitChainsAcrossFields();
        GlobalIdClass.TrimChainsToFields();
        GlobalIdClass.JoinChainsInSameField();
        GlobalIdClass.AddMissingFieldChains();
        GlobalIdClass.SplitChainsAtFieldBorders();
        GlobalIdClass.SplitChainsAcrossFields();
        GlobalIdClass.BuildFieldMatches(2);
        GlobalIdClass.StretchChainsToFieldEdges();
        GlobalIdClass.GetSelectedTemplateParam();
        const int flags = GlobalIdClass.GetSelectedTemplateFlags();
        // Flag 0x20 asks for the search to be repeated on the infrared image. It is ignored when
        // there is none, when its data already went into the red band, or on the second round.
        if ((flags & 0x20) && !irUsed && ir && !retried) {
            retried = true;
            page = *ir;
            // The chain location returns at once for a page that is not 24-bit, so another depth
            // has to be converted before the next round.
            if (page.GetBitCount() != 24)
                page.DitherTo24Bit();
            g_PassportWorkImage = page;
            continue;
        }
        break;
    }
    // Text fields come first, because this call empties the table of areas of interest and the
    // non-text cut appends to it. It also supplies the mask that the second call needs.
    const AOI_OperationMasks mask =
        CutPassportTextFields(page, slope, g_PassportAngle, PassportCutRoad::Passport);
    CutPassportNonTextFields(unchanged, page, mask);
    // Without drawing, the work image keeps the page and g_resImg is not set; with drawing, the
    // marked page goes to g_resImg and the work image shrinks to one pixel.
    if (!draw) {
        Trace("End of fnQuindle_LocateTemplate4Pasport ....\n");
        return;
    }
    Draw_Template(page, 0xC020C0, true);
    // The shift gives each plane its own colour: 0xFF0000, 0x00FF00 and 0x0000FF.
    for (int p = 0; p < 3; ++p)
        mainContours.Draw_Characters_Chain_Enhanced(p, page, 0xFF0000u >> (8 * p), 0xFFFF00, 0x80);
    g_resImg = page;
    g_PassportWorkImage = CImage(1, 1, 8);
}

void fnQuindle_LocateTemplate4Pasport(CImage& page, STATES_LIST_ITEM* states, int draw, int reserved,
                                      int reserved2, CImage* ir, CImage* uv) {
    GlobalIdClass.m_scaleX = GlobalIdClass.m_scaleY = 1.0f;
    if (g_bTemplateInMemory && states) {
        // In-memory templates are searched through a private copy of the first state, and
        // m_scaledColour is set just for the length of that search.
        STATES_LIST_ITEM* copy = nullptr;
        CTemplateMem mem;
        mem.CopyStateList(&copy, states, 1);
        GlobalIdClass.m_scaledColour = 1;
        DoLocateTemplate4Pasport(page, copy, draw, reserved, reserved2, ir, uv);
        GlobalIdClass.m_scaledColour = 0;
        // The matcher may still point into the copy, so its list is cleared before the copy is
        // freed. The array itself is released separately after its contents.
        GlobalIdClass.SetTemplateList(nullptr, 0);
        mem.FreeStateList(copy, 1);
        delete[] copy;
    } else {
        DoLocateTemplate4Pasport(page, states, draw, reserved, reserved2, ir, uv);
    }
    // Validation needs both a known state and a template list still set in the matcher; otherwise
    // the result is set to unknown.
    if (g_docState >= 0 && GlobalIdClass.m_pTemplates)
        g_TemplateValid.ValidateTemplate(page, GlobalIdClass.m_pTemplates, GlobalIdClass.m_selected);
    else
        g_TemplateValid.SetUnknown();
}
