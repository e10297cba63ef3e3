// Construction order of the library's global objects. The objects live in the files of their
// subsystems; each is defined with QUINDLE_INIT_ORDER(group) so that they are built at load in this fixed
// order, whatever the link order of their files, and destroyed at unload in reverse. Lower runs first.
#pragma once

// Contour store (mainContours).
#define QUINDLE_ORDER_CONTOURS 1000
// Edge and filter objects, in the order the imaging code relies on: background-texture map, kept
// images, gradient object, SUSAN, Canny (bound to the contour store), histogram transformer.
#define QUINDLE_ORDER_BG_TEXTURE 1100
#define QUINDLE_ORDER_KEPT_IMAGES 1110
#define QUINDLE_ORDER_GRAD 1120
#define QUINDLE_ORDER_SUSAN 1130
#define QUINDLE_ORDER_CANNY 1140
#define QUINDLE_ORDER_HISTO 1150
// Card frame detector.
#define QUINDLE_ORDER_FRAME 1200
// Recognition engines: OCR-server client, built-in readers, tag stores.
#define QUINDLE_ORDER_OCR 1300
// Identification: template matcher, banks, template reader, validation, UV, area table, last template,
// work images, default path and file-name tables.
#define QUINDLE_ORDER_IDENTIFY 1400
// Field-text correction.
#define QUINDLE_ORDER_CORRECTION 1500
// National fixers.
#define QUINDLE_ORDER_NATIONAL 1600
// Passports and vehicle documents.
#define QUINDLE_ORDER_DOCUMENTS 1700
// Barcodes.
#define QUINDLE_ORDER_BARCODES 1800
// Page layout.
#define QUINDLE_ORDER_LAYOUT 1900
// Camera calibration and capture.
#define QUINDLE_ORDER_CAMERA 2000

// Within one group, add a small offset (QUINDLE_ORDER_IDENTIFY + 1, + 2, ...) for a fixed order.
#define QUINDLE_INIT_ORDER(priority) __attribute__((init_priority(priority)))
