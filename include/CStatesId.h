// The template matcher: fits the templates of one document state to the text lines that the chain stage
// found in the three colour planes of the contour store (buffers 0 to 2), grades and selects a template
// and its offset, and lists the text lines matched to its fields. One global instance, GlobalIdClass.
//
// Template fields are taken in the coordinates of their template (normalised templates start at 0, 0);
// a field's rectangle plus the found offset is its place in the image. Rectangles are inclusive. On
// equal scores the matcher keeps the first candidate throughout.
#pragma once

#include "CRectSplit.h"
#include "QuindleExport.h"
#include "QuindleTemplates.h"

#include "CString.h"
#include "WinTypes.h"

class CImage;
struct CHAIN_INFO;

constexpr int kMaxMatcherTemplates = 60;
constexpr int kMaxMatchResults = 60;
// Base-field value of the template flag word when no field anchored the colour offset.
constexpr int kNoBaseField = 63;

// One entry of the result list: a field and the text line matched to it in each plane.
struct MATCH_RESULT {
    INT32 field;    // template field index (bank checks: running number); -1 ends the list
    INT16 plane;    // the plane whose line matched best (bank checks: the main plane)
    INT16 altPlane; // bank checks: the plane of the second strongest line, -1 for none
    INT32 chain[3]; // the matched line of each plane, -1 for none
    float score;
};

// What the passport readers measure of each matched field (GetNextMatchedFieldStats). The extremes are
// taken over the entry's lines of all planes, the rest from the line of the entry's plane.
struct MATCHED_FIELD_STATS {
    INT32 field, plane, line;
    INT32 maxHeight;           // largest line height measure (AvHeight)
    INT32 minLeft, maxRight;   // line ends
    INT32 leftTop, leftBottom; // smallest top and largest bottom at the lines' left ends
    INT32 rightTop, rightBottom;
    float strength; // mean edge strength of the line's spots
    INT32 level;    // strength x 0.4, truncated
    INT32 area;     // width measure x height measure
    float slope;
    // Mean of the two end middles with the slope taken out: the line's height where x is 0.
    float intercept;
};

class CStatesId {
public:
    CStatesId();
    CStatesId(const CStatesId&) = delete;
    CStatesId& operator=(const CStatesId&) = delete;
    virtual ~CStatesId();

    // ---- Template list (CStatesId.cpp) ---------------------------------------------------------------
    // The list that the following steps work on; the per-template tables hold 60, so a longer list is
    // cut to its first 60 (traced). Grades, offsets and the rescaled marks are cleared; the selection
    // and the working template stay.
    void SetTemplateList(STATE_INFO* templates, int count);
    // For each template of the list: a reference width of 0 becomes 1009; when |size - reference width|
    // > 2 every field rectangle is multiplied by size / reference width and rounded (the reference width
    // itself stays). Such a template is marked as scaled to the image.
    void RescaleTemplates(int size);
    // Current field and result iterator 0; the selection and the result list stay.
    void ResetMatchResults();
    // The normalisation of the template records (CTemplateMem::NormalizeFields).
    void NormalizeFields(STATE_INFO* tmpl);
    // Name and character set of field i of the working template; "" for an index outside its fields.
    const wchar_t* GetFieldName(int i) const;
    const wchar_t* GetFieldCharSet(int i) const;
    // The selected template's parameter (0 when none is selected) and flag word (-1 when none).
    int GetSelectedTemplateParam() const;
    int GetSelectedTemplateFlags() const;
    // Mean edge strength of the spots along the line's spot chain and level = mean x 0.4 truncated; a
    // line whose first spot is 4000 or more (a made-up line) gives 100 and 100, a line without spots (or
    // outside its plane's table) 0 and 0.
    void GetChainStrength(int plane, int line, float* mean, int* level) const;

    // ---- Field fit (CStatesId_FieldFit.cpp) ----------------------------------------------------------
    // The field of the working template, at the found offset, that best covers the line box l..r, t..b
    // (its average top and bottom as t and b): score = (oh x ow) / field area x oh / line height x ow /
    // field width over the overlap oh x ow. A winning field with bit 1 of its second flag word is scored
    // again with every overhanging side of the line pulled back inside by its overhang. -1 and 0 when
    // no field meets the box.
    int FindBestFieldForChain(int l, int t, int r, int b, float* score);
    // The n best-overlapping text fields (enabled for a plane, overlap at least 3 pixels each way), in
    // descending (overlap height + 1) x (overlap width + 1) / field area; entries start as -1 and 0.
    // Returns the number filled.
    int FindOverlappingFields(int l, int t, int r, int b, int* fields, float* scores, int n);
    // Drops the listed fields that the rows t..b cover less than the threshold (0.5, or half the largest
    // cover when that is below 0.75) and orders the rest from left to right.
    void FilterFieldsByHeight(int t, int b, int* fields, int& n);
    // Stores in every usable line its best field and score, then for each field of the selected
    // template that collects lines (chain-match byte) the best line of each enabled plane (mode 2
    // weighs the score by the square root of the line's strength); the best of them gives the entry's
    // plane and gets state 5. The list ends with -1.
    void BuildFieldMatches(int mode);
    // The share of the template's area on the plane that the plane's lines cover at offset (dx, dy), by
    // the fields' roles (0 when the template has no area on the plane). trace: one line per field.
    float TemplateFitQuality(int dx, int dy, int plane, STATE_INFO* tpl, bool trace);
    // The next result entry: its plane, the matched line's box, the field, the line, the field's name
    // and the line's strength level; advances. -1 after the last entry.
    int GetNextMatchedField(int* plane, RECT* box, FIELD_INFO** field, CHAIN_INFO** line, CString& name,
                            int* level);
    // The line of the plane for the entry last returned: the plane, or -1 when it has none there.
    int GetMatchedChain(int plane, CHAIN_INFO** line);

    // ---- Grading and selection (CStatesId_Grading.cpp) -----------------------------------------------
    // Grades every template of the subset in use on the plane; the plane's best grade, its template
    // (when above 0.25, else -1) and offset. Measured (TemplateMatchBench, one thread): grading 20
    // templates of 13 fields on the three planes of a card front (326 lines) and the offset consensus
    // take 27 us, 1.4 us per template.
    void GradeTemplatesOnPlane(int plane);
    // The best fit of one template on one plane over the offsets that centre an anchor field on a line
    // of its size; 0 and offset 0, 0 when no line proposes one.
    float GradeTemplateOnPlane(int t, int plane, STATE_INFO* tpl, int* dx, int* dy);
    // Mode 0 plane vote, 1 offset consensus, 2 colour templates (the given side); copies the selected
    // template into the working template. The template index or -1.
    int SelectTemplate(int mode, int side, CImage* image);
    // Template n - 1 (clamped to the list) placed by its field "AutoDetSign<nn>" on the found rectangle;
    // -1 when the template has no such field.
    int SelectTemplateBySign(int n, RECT* found);
    int VoteTemplateByPlanes();
    int ConsensusTemplate();

    // ---- Colour templates (CStatesId_Colour.cpp) -----------------------------------------------------
    // The fit of a template at an offset over all planes, with the colour fit's field roles. side 0
    // penalises lines that start right of a field's left, 2 lines that end left of its right, 1 neither.
    float ColourFitQuality(int dx, int dy, STATE_INFO* tpl, int side, bool widthPenalty);
    // The best offset of one template; writes the anchor field of it (63 for none) into bits 10 to 15 of
    // the template's flag word.
    float ColourOffsetSearch(int t, STATE_INFO* tpl, int* dx, int* dy, int side, bool widthPenalty);
    // The same with the field rectangles scaled by sx and sy (rounded); the template is not changed but
    // for its base field.
    float ScaledColourOffsetSearch(int t, STATE_INFO* tpl, int* dx, int* dy, float sx, float sy, int side,
                                   bool widthPenalty);
    // Adjusts a grade by the dominant colour class under the template's colour-check fields (role 7):
    // +0.1 when it is the expected colour, -0.1 when it is another colour than white; a negative grade
    // becomes 0. Nothing without such a field, without an expected colour or without an image.
    void ColourCheck(CImage* image, int dx, int dy, STATE_INFO* tpl, float* grade, float sx, float sy);
    // Unscaled and scaled (16 steps 0.8 to 1.175, hill climbing) searches over the list (useSubset: the
    // subset in use only); the template whose grade exceeds the threshold becomes the selection. The
    // template index or -1. Measured on the same card and templates: 0.65 ms unscaled (32 us per
    // template, most of it the colour histogram of the colour-check field), 0.26 ms scaled (13 us per
    // template, five to seven scales each).
    int MatchColorTemplate(int side, bool widthPenalty, float threshold, bool useSubset, CImage* image);
    int MatchColorTemplateScaled(int side, bool widthPenalty, float threshold, bool useSubset, CImage* image);

    // ---- Fitting text lines to fields (CStatesId_LineSplit.cpp, CStatesId_LineFit.cpp) ---------------
    // The steps by which the location run reshapes the lines of the three planes to the selected
    // template's fields at the found offset. A line's box is its left, right, top and bottom; its average
    // top and bottom (avTopY, avBotY) and third top and bottom (LineTop, LineBottom: the inner extent of
    // its characters) move with it; the end tops and bottoms are LTRB. Lines are appended while a
    // plane's table has room.
    //
    // Every field's found mark cleared; every line of each plane gets state 0, and state 1 when it meets
    // (strictly) a field enabled for the plane, which is marked found.
    void MarkFieldsFound();
    // The same without resetting lines: valid usable lines that meet an enabled field mark it found.
    void MarkFieldsFoundFlagged();
    // Usable byte := 0 for lines of state 0 or usable byte 6, else 1.
    void ResetChainUseFlags();
    // Publishes the selected template, its index and the vertical offset (m_published*), then stores in
    // every usable line its best field (FindBestFieldForChain on its left, average top, right and
    // average bottom).
    void UpdateChainFieldIndex();
    // A usable line over two stacked fields, each covering more than a quarter of the field's height, is
    // cut at the midpoint between them (the copy keeps the same spots); over three such fields it gets
    // usable byte 7. A line over two fields side by side, each more than half covered, is split between
    // them by its spots. True when a line changed.
    bool SplitChainsAtFieldBorders();
    // A usable line over two fields side by side on one row is cut in the middle of their gap, its spots
    // divided at the cut; each part takes its field. True when a line changed.
    bool SplitChainsAcrossFields();
    // Pieces of one row (vertical overlap at least 0.6 of both heights): apart by less than ten line
    // heights, with the same best field and strengths within a factor of two, the left one absorbs the
    // right one (state 3); a line within another's columns, or the right one of two partly overlapping
    // lines, is dropped (state 3).
    void JoinChainsInSameField();
    // Sets the trim marker; the box top and bottom of a valid line that mostly covers one field become
    // those of the field where the field reaches further (at most the inner extent otherwise); a line
    // reaching into a neighbouring field above or below falls back to its inner extent on that side.
    void TrimChainsToFields();
    // A valid usable line inside a stronger-scoring line of the same best field that is less than a third
    // of its width or height becomes a nested duplicate (state 4, usable byte 3), unless the field's
    // second flag word has bit 2.
    void DropNestedDuplicateChains();
    // Each required field (kind 3) that no line of its planes matches gets a made-up line of its
    // rectangle (strength 50, state 5, field score 0.3, spots from the nearest contour) on the first
    // enabled plane that has room and a contour near it (or, with bits 12 to 14 of its second flag word,
    // spot 0), and a result entry of score 1.0.
    void AddMissingFieldChains();
    // Appends to each plane with room a made-up valid line of the box: one spot (the contour nearest the
    // box, none when there is none), strength 150.
    void AddBoxChain(int l, int t, int r, int b);
    // Matched lines (usable, state 5) become valid again with their average top and bottom saved and
    // their field found again, and are stretched or cut to its edges by the field's kind bits; the valid
    // lines that were not matched get state 0.
    void StretchChainsToFieldEdges();
    // The card's tilt from the horizontal offsets between the wide fields and the ends of their lines
    // (least squares over the fields' heights), held to the mean slope of the planes' lines; true when
    // it exceeds 5 degrees. angleDeg, when given, receives the angle.
    bool EstimateImageAngle(float* angleDeg = nullptr);

    // ---- Variants (CStatesId_Variants.cpp) -----------------------------------------------------------
    // Bank checks: every text line of the three planes a field, lines of several planes covering the
    // same text grouped into one entry with a main and an alternate plane. Traces the count.
    void FindCheckFields();
    // The first line of otherPlane whose link for plane is line; -1 when none.
    int FindChainByLink(int plane, int line, int otherPlane);
    // Entry i of the bank-check list: its main and alternate lines (the main one again when it has no
    // alternate), their united rectangle (bottom from the alternate) and the name "F%03d.bmp"; the
    // entry's number, or -1.
    int GetCheckFieldRect(int i, int* mainPlane, CHAIN_INFO** main, int* altPlane, CHAIN_INFO** alt,
                          RECT* out, CString& name);
    // The passport form of GetNextMatchedField: entries whose plane is not enabled for the field or
    // that have no line there are passed over; fills stats.
    int GetNextMatchedFieldStats(FIELD_INFO** field, MATCHED_FIELD_STATS* stats, CString& name);
    // The n-th (from 1) field of the working template enabled for no plane, at the found offset; flags
    // := 3 for kind 3 | 0x8000 for flag bit 3, bit12 := bit 12 of the fourth flag word, value := byte 12
    // of its parameter block. The field index or -1.
    int GetNthNonTextField(RECT* out, FIELD_INFO** field, CString& name, int n, int* flags, int* bit12,
                           unsigned char* value);

    // ---- Field-edge cleaning (CStatesId_EdgeRows.cpp) ------------------------------------------------
    // Finds a ruled line or other edge above (top) or below (bottom) the text of field index in the
    // 8-bit field image cut from source (scaled by scale when scaled is set) as a peak of the row profile
    // of light-under-dark (dark-under-light) pixels over the columns given, and whitens the rows from the
    // image's top down to the row above the edge (top), or from that row down to the image's bottom
    // (bottom). Other depths are left as they are.
    void CleanFieldEdgeRows(CImage& field, RECT* columns, RECT* source, bool scaled, float scale, int index,
                            bool top, bool bottom);

    // ---- State ---------------------------------------------------------------------------------------
    STATE_INFO m_workTemplate; // copy of the selected template (owns its strings)
    MATCH_RESULT m_results[kMaxMatchResults];
    STATE_INFO* m_pTemplates = nullptr; // the current state's templates
    INT32 m_nTemplates = 0;             // at most 60
    float m_bestGrade[3] = {};
    float m_grade[kMaxMatcherTemplates][3] = {};
    float m_gradeDx[kMaxMatcherTemplates][3] = {};
    float m_gradeDy[kMaxMatcherTemplates][3] = {};
    INT32 m_bestTemplate[3] = {-1, -1, -1};
    INT32 m_bestDx[3] = {};
    INT32 m_bestDy[3] = {};
    float m_quality = 0.0f;
    INT32 m_selected = -1; // -1 for none
    INT32 m_dx = 0, m_dy = 0;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    INT32 m_curField = 0, m_iter = 0, m_nResults = 0;
    // 0: a field's coverage is the union of its overlaps (CRectSplit); 1: weighted overlaps.
    BYTE m_areaMode = 0;
    // 0: templates with flag bit 5 clear are graded; 1: those with it set.
    BYTE m_subsetMode = 0;
    // Set while the location run works on a copy of the state: selection mode 2 searches scales.
    BYTE m_scaledColour = 0;
    BYTE m_trimMarker = 0;
    // What UpdateChainFieldIndex last published: the selected template of the list (null for none), its
    // index (-1) and the vertical offset. The validation after a location run reads the index.
    STATE_INFO* m_publishedTemplate = nullptr;
    INT32 m_publishedIndex = -1;
    INT32 m_publishedDy = 0;

private:
    // Copies template t of the list into the working template and selects it.
    void selectTemplate(int t);
    // True when template t is one of those graded in the subset in use.
    bool inSubset(int t) const;
    void storeBaseField(STATE_INFO* tpl, int field);

    // Templates whose fields RescaleTemplates already scaled to the image.
    bool m_rescaled[kMaxMatcherTemplates] = {};
    // The union of the overlaps of one field, cleared for every field measured.
    CRectSplit m_split{200};
    // Work copy of a template with scaled fields (shares the strings of the template copied).
    STATE_INFO m_scaledCopy;
};

// The one template matcher of the library, alive from load to unload; exported as an object.
QUINDLE_API extern CStatesId GlobalIdClass;
