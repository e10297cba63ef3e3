// The debug images of one frame detection: written into the results folder as "<folder>\<n>_<name>.bmp",
// numbered from 1 in the order written.
#pragma once

#include "identify/IdentifySettings.h"

#include "CImage.h"
#include "CString.h"

class FrameDumps {
public:
    explicit FrameDumps(bool on) : m_on(on) {}
    bool on() const { return m_on; }
    void write(const CImage& img, const wchar_t* name) {
        if (!m_on)
            return;
        CString path;
        path.Format(L"%s\\%d_%s.bmp", g_resultsFolder.GetString(), m_next, name);
        if (img.ExportFile(path))
            ++m_next;
    }

private:
    bool m_on;
    int m_next = 1;
};
