// The library's in-process clipboard: one packed device-independent bitmap (header, palette, pixels in
// a GlobalAlloc block), put there by CopyImage2ClipBoard and read back by the OCR drivers that hand an
// image over by clipboard. There is no system clipboard on this platform: the bitmap is also published
// in the shared clipboard block (SharedClipboard.h), where engines in other processes read it.
#pragma once

#include "WinTypes.h"

namespace quindle::clipboard {

// Drops what the clipboard holds.
void empty();
// The clipboard takes the block and frees the one it held; a null block just empties it.
void setDib(HGLOBAL block);
// The block held (still owned by the clipboard), or null.
HGLOBAL dib();

} // namespace quindle::clipboard
