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

// Drops the first k lines: the line records and texts move up by k and the line count shrinks by k.
void DropLeadingMRZLines(int k);
// The passport state that the lines read (g_MRZTexts, g_MRZLineCount) name, matched against the MRZ
// state names shorter than six characters: the owner state of a name met exactly or, failing that, of the
// best near name whose issuing code the next line repeats; -2 for a visa (the lines above it are
// dropped), -1 when none. g_StateCode becomes three spaces and then the code of the name taken.
// Characters are read only within each line.
int FindMRZStateCode();
