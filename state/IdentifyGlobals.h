// Settings and work images of the document identification pipeline that the image filters share with
// it: glyph scale, the angles of the last straightening, the colour band images and the capture device.
#pragma once

#include "CImage.h"

// Glyph scale of the pipelines (set by fnQuindle_SetGliphsScale); 1 at load.
extern int g_nGliphsScale;
// Rotation angle (degrees) of the last document straightened by a pipeline; 0 at load.
extern float g_fLastRotationAngle;
// Fine tilt measured after that rotation, as the tangent of its angle (fnQuindle_GetIdFineAngle); 0 at
// load.
extern float g_fIdFineAngle;
// Set by the pipelines when the two angles above describe the current document; false at load.
extern bool g_bLastAnglesValid;
// Capture device of the images: 0 normal scanner, 1 to 5 the other capture devices; 0 at load.
extern int g_nConnectedDevice;
// Red, green and blue band images, work images of the pipelines and of several filters (1 x 1, 8-bit,
// at load). Whoever uses them leaves whatever it wrote.
extern CImage g_bandImg[3];
// The caller's image after each PDF417 attempt that found something (1 x 1, 8-bit, at load).
extern CImage g_LastImage;

#include "CString.h"

// The file of the wiped copy of the document and its switch (fnQuindle_WipeImageData); the template
// location run reads both, and shortens and extends the stored path as it writes the copy. Empty and
// off at load.
extern CString g_wipeImagePath;
extern bool g_bWipeImage;

// The pipeline's work image: the field-image extraction keeps its input document here (1 x 1, 8-bit, at
// load).
extern CImage g_workImg;
