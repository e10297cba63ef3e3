// The table location run: Canny edges of the page into contour buffer 0, grey levels, edge paths cut
// into segments, filters, connection, boxes, final lines, the frame (or a row of boxes), one retry on a
// tilted scan, the rules cleared from the page and the page binarised against its edge level map; and the
// drawing of the results.
#include "documents/Quindle_Tables.h"

#include "CChains.h"
#include "CContours.h"
#include "documents/CCoordsSort.h"
#include "imaging/edges/Canny.h"

#include "QuindleBinarise.h"

#include "CImage.h"
#include "CStopWatch.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSide = Quindle_Tables::kBlocksPerRow * Quindle_Tables::kBlockSize;
// Passed both to Canny and to the contour buffers, so the two limits have to stay equal.
constexpr int kSpots = 5000;
constexpr int kChains = 2048;
// A scanned page tilted by more than this is rotated and located again, once.
constexpr float kRetryAngleDeg = 0.4f;

double ms(int micro) {
    return micro / 1000.0;
}

} // namespace

// Runs the whole search on img and leaves the page binarised in it, with lines, boxes and tables
// in the members. Mode 0 looks for a table frame, any other mode for a row of boxes. angle returns
// the tilt by which the page was rotated, or 0 when it was not.
bool Quindle_Tables::LocateStructure(CImage& img, CImage& grad, CImage& edges, int* hist, float& angle,
                                     int mode) {
    // A refused page returns the previous outcome and leaves angle and the stored results as they
    // were.
    if (img.GetBitCount() != 8 || !img.GetBits() || img.GetWidth() > kMaxSide || img.GetHeight() > kMaxSide)
        return m_bStructureFound != 0;
    CStopWatch watch;
    // The run skips Canny when it is repeated on the same page, but the switch goes back to the host's
    // value on the way out: left on, every later run of any reader on a page of the same size and sample
    // checksum (a refilled or re-sized store included) would return the buffer as it stands.
    struct RepeatSwitch {
        bool before = g_Canny.PreventRepeatContoursSw();
        ~RepeatSwitch() { g_Canny.SetPreventRepeatContoursSw(before); }
    } const repeatSwitch;
    // The copy has to be taken before the loop, because FindLowHighThresholds already changes the
    // greys of img; a retry starts again from this copy.
    const CImage untouched(img);
    angle = 0.0f;
    m_rcTableFrame = RECT{0, 0, 0, 0};
    // The stamps are overwritten by a retry while the watch runs on, so the Canny time traced at
    // the end then includes the whole first pass.
    int t1 = 0, t2 = 0, t3 = 0, t4 = 0, t5 = 0, t6 = 0, t7 = 0, t8 = 0, t9 = 0;
    bool retried = false;
    for (;;) {
        // Read again in each pass, as the rotation can change the page size and
        // RebuildEndPointGrid sizes its grids from these members.
        m_nImgWidth = img.GetWidth();
        m_nImgHeight = img.GetHeight();
        g_Canny.m_nMaxSpots = kSpots;
        g_Canny.SetPreventRepeatContoursSw(true);
        // Contours, lines, boxes and tables are emptied inside the loop: after a rotation, those
        // of the first pass would be in the coordinates of the tilted page.
        mainContours.ReInitializMem(kSpots, kChains);
        mainContours.delimiters[0].RemoveAll();
        delete m_pFinalGrid;
        m_pFinalGrid = nullptr;
        m_LineRecs.RemoveAll();
        m_FinalLines.RemoveAll();
        m_Boxes.RemoveAll();
        m_Tables.RemoveAll();

        g_Canny.Edges2Contours(img, grad, edges, 0, reinterpret_cast<uint32_t*>(hist), 5, 16, 1, 0, false,
                               true, 4);
        Trace("Total Spots for Lines = %d\n", mainContours.nSpots[0]);
        Trace("Heap Ind:  %d\n", mainContours.heapInd[0]);
        Trace("Left Heap: %d\n", mainContours.heapSize[0] - mainContours.heapInd[0]);
        t1 = watch.ElapsedMicro();

        mainContours.Calc_Spots_Gvalues(0, img, -1, -1, -1, -1);
        // The levels are found after the edges, and false keeps the scanned flag the host has set.
        // That flag decides below about merging, the retry and the level map.
        FindLowHighThresholds(img, false);
        t2 = watch.ElapsedMicro();

        // Must come before the loop over the spots, which passes over those marked Kind 2 here.
        RejectWeakSpots(img, 0);
        {
            CChains chains(m_nImgWidth, m_nImgHeight);
            SPOT_INFO* spots = mainContours.pSpots[0];
            for (int s = 0; spots && s < mainContours.nSpots[0]; ++s) {
                SPOT_INFO& sp = spots[s];
                if (sp.Kind == 2 || !(sp.Flags & 0x20))
                    continue;
                // One long side is enough, so thin rules in either direction pass. Both borders
                // belong to the spot: Left 100 and Right 139 make 40 pixels.
                if (!(sp.Right - sp.Left + 1 > m_nMinLineWidth || sp.Bottom - sp.Top + 1 > m_nMinLineHeight))
                    continue;
                if (sp.Level == 0)
                    sp.Level = 1;
                // The edge path of the spot is written into the chains object, and its first n
                // entries are cut into segments. The object lives just for this block.
                const int n = chains.Feature_Extruct_4_Tables(0, &mainContours, s);
                if (n > 0)
                    SplitChainIntoLines(chains.GetChainsParRef(), &sp, s, n);
            }
        }
        t3 = watch.ElapsedMicro();

        ClassifyOrientation();
        BuildRowBands();
        t4 = watch.ElapsedMicro();

        m_nCancelled = 0;
        // The segment queries return nothing without this grid. Its entries hold end points copied
        // at this moment, together with indices into m_LineRecs, so a change in the order of that
        // store calls for a new build.
        RebuildEndPointGrid(false, false);
        t5 = watch.ElapsedMicro();

        FilterSegments(img);
        MarkEdgeSides(img);
        t6 = watch.ElapsedMicro();

        ConnectHorizontalLines(img);
        t7 = watch.ElapsedMicro();

        ConnectVerticalLines(img);
        LocateCheckBoxes(img);
        CancelStrayHorizontals(img);
        t8 = watch.ElapsedMicro();

        BuildFinalLines();
        // The final lines get a grid of their own. On a scan it is built a second time after
        // merging and refitting, now without the cancelled lines, so that queries see the lines as
        // they are afterwards.
        RebuildEndPointGrid(true, false);
        if (m_bScannedImage) {
            MergeCollinearFinals();
            RefitFinalLines();
            RebuildEndPointGrid(true, true);
        }
        if (mode == 0)
            LocateTableFrame();
        else
            LocateBoxesRow();
        t9 = watch.ElapsedMicro();

        // The sign does not matter: a tilt of 0.6 or -0.6 degrees starts a retry and 0.3 does not.
        // The retried flag ends the loop after the second pass, whatever tilt is left.
        if (m_bScannedImage && std::fabs(m_fTableAngle) > kRetryAngleDeg && !retried) {
            retried = true;
            angle = m_fTableAngle;
            // Both grids describe the page before rotation and are dropped with their pointers
            // cleared, so that later deletes find null.
            delete m_pSegmentGrid;
            m_pSegmentGrid = nullptr;
            delete m_pFinalGrid;
            m_pFinalGrid = nullptr;
            // Rotating the untouched copy keeps the changes of the first pass out of the second.
            img = untouched;
            img.Rotate(m_fTableAngle);
            Trace("\nRotate Image by: %7.3fdeg and run again\n\n", m_fTableAngle);
            continue;
        }
        break;
    }

    // A page where no structure was found has no rules to clear: its long edges are those of text.
    if (m_bStructureFound) {
        ClearHorizontalRules(img);
        ClearVerticalRules(img);
    }
    ComputeFrameRectangle(img);

    CImage levelMap(img.GetWidth(), img.GetHeight(), 8);
    // A page that is not a scan is binarised against this even level of 128; on a scan the map is
    // first reworked around the edges of contour buffer 0.
    levelMap.Set(128);
    if (m_bScannedImage) {
        const float lw = m_fLineWidth;
        // The sizes follow the measured line width and are cut to whole pixels: a width of 5 gives
        // 32, 12 and 5.
        BuildEdgeLevelMap(0, img, levelMap, 15, static_cast<int>(lw * 0.8f * 8.0f), 20,
                          static_cast<int>(lw * 0.8f * 3.0f), static_cast<int>(lw), 0.0f);
    }
    BinarizeByLevelMap(img, levelMap);
    InvertDarkCells(1, img);
    MarkCheckedBoxes(img);
    // The crop comes after the dark cells and check boxes have been handled, since those were
    // located in the coordinates of the full page. Just mode 1 crops.
    if (m_bStructureFound && mode == 1)
        img.Crop(m_rcBoxRow, 248);
    ImageClrDirth(img, 15, 0);

    const int tEnd = watch.ElapsedMicro();
    Trace("Canny                  Time = %8.3f\n", ms(t1));
    Trace("FindLowHighThresholds  Time = %8.3f\n", ms(t2 - t1));
    Trace("Locate Table Lines\t   Time = %8.3f\n", ms(t3 - t2));
    Trace("Locate Table H-Lines   Time = %8.3f\n", ms(t4 - t3));
    Trace("Mark Edge Points       Time = %8.3f\n", ms(t5 - t4));
    Trace("Filter & Connect       Time = %8.3f\n", ms(t6 - t5));
    Trace("ConnectHorizontalLines Time = %8.3f\n", ms(t7 - t6));
    Trace("ConnectVerticalLines   Time = %8.3f\n", ms(t8 - t7));
    Trace("Locate Table Frame     Time = %8.3f\n", ms(t9 - t8));
    Trace("Clear Image Lines      Time = %8.3f\n", ms(tEnd - t9));

    // The segment grid and row bands are working data of the run. m_pFinalGrid is kept, so queries
    // on final lines still work after the return, while those on segments find nothing.
    delete m_pSegmentGrid;
    m_pSegmentGrid = nullptr;
    for (CVector<float>& band : m_RowBands)
        band.RemoveAll();
    return m_bStructureFound != 0;
}

// Draws the results left by LocateStructure: contours, final lines, checked boxes and tables into
// img, the raw segments into img2. The stored lines are not changed.
void Quindle_Tables::DrawStructure(CImage& img, CImage& img2, bool contours, bool lines, bool segments) {
    if (contours)
        mainContours.Draw_Selected_Contours(0, 13, 0, img, 255, 255);
    int lr = 0, tb = 0, boxes = 0;
    if (lines) {
        CVector<int> xs, ys;
        const int w = img.GetWidth(), h = img.GetHeight();
        // Cancelled lines are drawn in the first pass and the others in the second, so a live line
        // stays visible where the two cross.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < m_FinalLines.count; ++i) {
                const TABLE_LINE& f = m_FinalLines[i];
                const bool cancelled = f.Kind == kCancelled;
                if (cancelled != (pass == 0))
                    continue;
                GetLinePolyline(i, xs, ys, false);
                // Draws the line's polyline shifted by dx and dy; fewer than two points draw
                // nothing.
                auto poly = [&](int dx, int dy, int value) {
                    for (int k = 1; k < xs.count; ++k)
                        img.Line(xs[k - 1] + dx, ys[k - 1] + dy, xs[k] + dx, ys[k] + dy, value);
                };
                // True when both ends, after the shift, lie within the image. Both are tested
                // against both borders, so their order does not matter.
                auto inside = [&](int dx, int dy) {
                    return f.X1 + dx >= 0 && f.X2 + dx < w && f.Y1 + dy >= 0 && f.Y2 + dy < h &&
                           f.X1 + dx < w && f.X2 + dx >= 0 && f.Y1 + dy < h && f.Y2 + dy >= 0;
                };
                if (cancelled) {
                    poly(0, 0, 251);
                    continue;
                }
                // Box sides are drawn up to three pixels wide and counted apart; the continue
                // keeps them out of the LR and TB counts.
                if (f.Kind == kBoxSide) {
                    for (int dx : {0, -1, 1})
                        if (dx == 0 || inside(dx, 0))
                            poly(dx, 0, 253);
                    ++boxes;
                    continue;
                }
                poly(0, 0, 254);
                // These kinds are thickened up and down, the next pair sideways. The comparisons
                // are for equality, so a Kind with further bits set stays one pixel wide.
                if (f.Kind == 64 || f.Kind == 128)
                    for (int dy : {-1, 1})
                        if (inside(0, dy))
                            poly(0, dy, 254);
                if (f.Kind == 256 || f.Kind == 512)
                    for (int dx : {-1, 1})
                        if (inside(dx, 0))
                            poly(dx, 0, 254);
                if (f.Kind == kHorizontal)
                    ++lr;
                if (f.Kind == kVertical)
                    ++tb;
            }
            img.SetPaletteColor(250, 0xFF00FF);
            img.SetPaletteColor(251, 0xF04000);
            img.SetPaletteColor(252, 0x40FF40);
            img.SetPaletteColor(253, 0xF0F010);
            img.SetPaletteColor(254, 0x00FFFF);
            img.SetPaletteColor(255, 0x1020E0);
        }
        for (int i = 0; i < m_Boxes.count; ++i) {
            const TABLE_BOX& b = m_Boxes[i];
            if (!b.checked)
                continue;
            const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
            // A cross of two bars, each five lines thick and reaching 9 pixels from the centre of
            // the box.
            for (int d = -2; d <= 2; ++d) {
                img.Line(cx + d, cy - 9, cx + d, cy + 9, 250);
                img.Line(cx - 9, cy + d, cx + 9, cy + d, 250);
            }
        }
        for (int i = 0; i < m_Tables.count; ++i) {
            const CB_TABLE& t = m_Tables[i];
            // Seven nested rectangles, from 3 pixels inside the table border to 3 outside, make
            // one thick frame.
            for (int d = -3; d <= 3; ++d)
                img.FrameRectangle(t.left - d, t.top - d, t.right + d, t.bottom + d, 255);
        }
    }
    if (segments) {
        for (int i = 0; i < m_LineRecs.count; ++i) {
            const TABLE_LINE& s = m_LineRecs[i];
            img2.Line(s.X1, s.Y1, s.X2, s.Y2, s.Kind == kCancelled ? 251 : 254);
        }
        img2.SetPaletteColor(254, 0x00FFFF);
    }
    // The LR, TB and box counts are gathered while drawing, so they read 0 when lines is false.
    Trace("\n\nTotal %d lines has been found  -  %d has been canceled\n", m_LineRecs.count, m_nCancelled);
    Trace("Total final lines = %d(LR=%d,TB=%d Box=%d)\n\n", m_FinalLines.count, lr, tb, boxes);
}
