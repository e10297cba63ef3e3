// Drawn sample cards and seeded ID lists for the tests of ID signature banks and of the detection: a
// card is a white 8-bit image with text lines rendered in DejaVu Sans; an ID list holds names and
// attributes only, as a bank-editing host fills it before the first build.
#pragma once

#include "QuindleBanks.h"

#include "CImage.h"
#include "tools/render/TextRender.h"

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace id_bank_cards {

struct CardLine {
    const wchar_t* text;
    int x, y;      // top left of the rendered line
    int pixelSize; // font size
};

// A white 8-bit width x height card with the lines drawn, every line moved by (dx, dy). False when a line
// cannot be rendered.
inline bool drawCard(const std::vector<CardLine>& lines, int width, int height, int dx, int dy,
                     CImage& card) {
    card.Reallocate(width, height, 8);
    card.Set(255);
    for (const CardLine& l : lines) {
        CImage text;
        if (!RenderText(l.text, kDejaVuSansFont, l.pixelSize, text, 2))
            return false;
        for (int y = 0; y < text.GetHeight(); ++y) {
            const int cy = y + l.y + dy;
            if (cy < 0 || cy >= height)
                continue;
            const BYTE* src = text.GetPtrXY(0, y);
            BYTE* dst = card.GetPtrXY(0, cy);
            for (int x = 0; x < text.GetWidth(); ++x) {
                const int cx = x + l.x + dx;
                if (cx >= 0 && cx < width)
                    dst[cx] = std::min(dst[cx], src[x]);
            }
        }
    }
    return true;
}

struct SeedId {
    std::wstring name;
    int state;
    int pass = 0;
    int bypass = 0;
    int rotation = 0;
    float minGrade = 0.0f;
};

// The bank object filled with an ID list for group: names and attributes only.
inline void seedIdList(int group, const std::vector<SeedId>& ids) {
    CompareIDs.FreeSignatures();
    for (size_t i = 0; i < ids.size(); ++i) {
        ID_SIGN_INFO& id = CompareIDs.m_ids[i];
        std::wmemset(id.name, 0, 242);
        std::wcsncpy(id.name, ids[i].name.c_str(), 241);
        id.state = ids[i].state, id.rotation = UINT16(ids[i].rotation), id.pass = UINT16(ids[i].pass);
        id.auxCode = 2, id.bypass = UINT16(ids[i].bypass), id.minGrade = ids[i].minGrade, id.minEdge = 12.0f;
        id.refWidth = 1009, id.refHeight = 634;
    }
    CompareIDs.m_nIds = int(ids.size());
    CompareIDs.m_loadedGroup = group;
}

} // namespace id_bank_cards
