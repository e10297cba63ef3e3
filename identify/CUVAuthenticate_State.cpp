// Authentication of a document's ultraviolet image against the references of its state in the region's
// UV bank: the image is segmented into the contour store and each reference registered on it.
#include "QuindleUV.h"

#include "QuindleIdentify.h"

#include "CContours.h"

#include "EntryGuard.h"
#include "ImageAccess.h"

int CUVAuthenticate::AuthenticateState(CImage& uvImage, int region, int state, CString& name) {
    name = L"None";
    const int bits = uvImage.GetBitCount();
    // The segmentation leaves the contour store alone for other depths; registering on what an earlier
    // image left there would authenticate the wrong image.
    if ((bits != 8 && bits != 24) || !quindle::imaging::hasPixels(uvImage))
        return -1;
    if (LoadBank(region) != 0)
        return -1;
    CImage planes[3];
    fnQuindle_UV_Segmentation(uvImage, planes, 0);
    // An 8-bit image fills buffer 0 only; the other two would still hold an earlier image's contours.
    if (bits == 8) {
        mainContours.Heap_Clear(1);
        mainContours.Heap_Clear(2);
    }
    const int w = uvImage.GetWidth(), h = uvImage.GetHeight();
    const CUVImage* best = nullptr;
    float bestGrade = 0.0f;
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        CUVImage* reference = GetAt(i);
        if (state >= 0 && reference->m_state != state)
            continue;
        int offset[2];
        float grade = 0.0f;
        CImage work;
        if (reference->MatchFind(offset, w, h, work, grade) == 1 && grade > bestGrade) {
            best = reference;
            bestGrade = grade;
        }
    }
    if (!best || bestGrade <= kUVMinGrade)
        return -1;
    name = best->m_name;
    return best->m_state;
}

int fnQuindle_AuthenticateState(CImage& uvImage, int region, int state, CString& name) {
    name = L"None";
    return QUINDLE_GUARDED_ENTRY("AuthenticateState", -1, [&] {
        const int result = g_UVAuthenticate.AuthenticateState(uvImage, region, state, name);
        return result;
    });
}
