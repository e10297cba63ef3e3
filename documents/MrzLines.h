// The machine-readable-zone lines of a page: the line table built from the chains of the three colour
// planes and the issuing state named by the lines read.
#pragma once

// One MRZ line: its chain in each colour plane (-1 where the plane has none), centre y and height.
struct MRZ_LINE {
    int chain[3];
    int centreY;
    int height;
};

// Three planes of six candidates form 18 lines at most; the table holds them all.
constexpr int kMaxMRZLines = 18;
extern MRZ_LINE g_MRZLines[kMaxMRZLines];

// One candidate chain of an MRZ line in a colour plane.
struct MRZ_CANDIDATE {
    int chain;
    int width;
    int height; // character height
    int left;
    int right;
    int centreY;
    int spots;
    float score; // lower is better
    int used;
    int spare;
};

constexpr int kMaxMRZCandidates = 6;
// Per colour plane: the candidates of the last search (sorted by centre y before filtering) and their
// count.
extern MRZ_CANDIDATE g_MRZCandidates[3][kMaxMRZCandidates];
extern int g_MRZCandidateCount[3];

// Thins the candidate lists of a page of height pageHeight towards maxLines lines: in a plane holding
// more than maxLines, drops those taller than twice the mean height, then prunes by score (0.25); in
// every plane, drops the candidates above the first neighbouring pair that lies within a line gap.
void FilterLineCandidates(int pageHeight, int maxLines);
// Groups the candidates of the three planes into lines (each candidate joins the first line whose
// candidate it overlaps enough, across and down), sorted top first; returns and sets g_MRZLineCount.
int GroupMRZLines();

// Drops the first k lines: the line records and texts move up by k and the line count shrinks by k.
void DropLeadingMRZLines(int k);
// The passport state that the lines read (g_MRZTexts, g_MRZLineCount) name, matched against the MRZ
// state names shorter than six characters: the owner state of a name met exactly or, failing that, of the
// best near name whose issuing code the next line repeats; -2 for a visa (the lines above it are
// dropped), -1 when none. g_StateCode becomes three spaces and then the code of the name taken.
// Characters are read only within each line.
int FindMRZStateCode();
