// Constants of the line tracking of CHills_Detection: the join limits by column gap and the reference
// circle whose crossings are the blade roots. They are plain data so a host build can tune them.
#pragma once

// Largest row offset allowed when joining the end of one line to the start of another, by the column
// gap between them (0 to 19).
extern int g_maxRowStepByGap[20];

// The reference circle (column, row, radius in pixels) and the span of the drawn arc in degrees: from
// g_bladeArcFrom down in steps of one degree while the angle stays above g_bladeArcTo.
extern float g_bladeCentreX;
extern float g_bladeCentreY;
extern float g_bladeRadius;
extern float g_bladeArcFrom;
extern float g_bladeArcTo;
