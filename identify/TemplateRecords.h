// Records of the document templates: one field of a template.
#pragma once

#include "WinTypes.h"

// Characters of every string buffer of the template tree (the last one the terminator at the latest).
constexpr int kTemplateStringChars = 250;

// One field of a template.
struct FIELD_INFO {
    // Inclusive pixel coordinates in the reference image; after normalisation relative to the field box.
    INT16 Left, Top, Right, Bottom;
    // Non-zero: the field's text is sought in the text lines of colour plane 0, 1, 2. A field enabled
    // for no plane is a non-text field (picture, signature, barcode).
    UINT8 PlaneEnable[3];
    // Bits 0 to 2 the field's role in template grading (0 text, 1 and 2 must stay empty, 3 penalises
    // ink, 4 takes no part, 5 text that must not run past its sides, 6 text, 7 colour check); bit 3 the
    // field must lie inside the image in the colour fit; bit 4 an empty text field does not count there.
    UINT8 Flags;
    UINT8 Found;  // set by the matcher when a text line was matched to the field
    UINT8 Anchor; // non-zero: the field's size may anchor the offset search of template grading
    // Stretching of matched text lines: bit 0 to the left and right edges, bit 1 to top and bottom (2
    // pixels to spare), bit 2 cut horizontally (10 to spare), bit 3 cut vertically (4 to spare); 3 also
    // marks a required field.
    UINT8 Kind;
    // The pre-processing and reading options of the field (first to third flag words).
    UINT16 Flags1, Flags2, Flags3;
    UINT8 ChainMatch; // non-zero: the matcher collects text lines for the field
    UINT32 Value;     // threshold level and ring radius of the field steps
    WCHAR* Name;      // owned, kTemplateStringChars: one of the field names, such as "Name"
    WCHAR* CharSet;   // owned, kTemplateStringChars: the characters the field may hold
    UINT16 Flags4;    // fourth flag word
    UINT8 Params[16]; // per-field parameters of the field steps
    UINT32 Flags5;    // fifth flag word
};
