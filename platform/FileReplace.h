// Writing a whole file so that a failure never costs what was there: the bytes go to a new temporary
// file beside the target, which takes the target's place (a rename) only once it is written, closed
// and checked. A failed write leaves the target as it was and removes only the temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quindle {

// Writes size bytes as the file at path (a file-system path, UTF-8) and returns true once it holds them.
// - A regular file or a missing one: written through a temporary file in the same folder (".<name>."
//   and six random characters, made with the umask's mode, or the mode of the file it replaces), then
//   check (when given) is called with the temporary file's path, and only when it answers true is the
//   temporary file renamed over the target. A link is followed: its target is replaced, the link stays.
// - Anything else that exists (a device, a pipe): written as it is, never removed or replaced.
// - A folder that takes no new file, with a writable file at path: written in place (the only way
//   there is; a failure may then leave that file short, but it is never removed).
// False, with the target untouched (bar the last case), when a write, the close, check or the rename
// fails, for a path naming a folder, and for a file the process may not write.
bool ReplaceFile(const std::string& path, const uint8_t* data, size_t size,
                 const std::function<bool(const std::string& temporary)>& check = {});

} // namespace quindle
