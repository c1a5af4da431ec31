#pragma once
// Writing a file so that a failure never destroys what was there before.

#include <functional>
#include <string>

class TStream;

// Writes FileName through a temporary file in the same folder that is renamed over FileName only
// once Write has finished and the data reached the disk. On any failure the temporary file is
// removed and an existing FileName is left as it was. An existing file keeps its permissions; an
// existing file without write permission is refused, as overwriting it in place would be. A
// writable file in a folder without write permission is made in memory and overwritten in place
// once the space for it is set aside; where that space cannot be had, the save is refused and the
// file kept. A
// symbolic link stays a link: the file it points to is written, made new when it does not exist.
void WriteFileReplacing(const std::string &FileName, const std::function<void(TStream &)> &Write);
