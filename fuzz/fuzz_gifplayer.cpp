// Feeds arbitrary bytes to the animated GIF control's own decoder and plays every frame on the
// composite twice over, disposing of each as its method asks, as the control's animation does. A
// refused file is a correct outcome; crashes, hangs, over-reads and memory beyond the decoder's
// budget (frames and composite within 512 MiB) are what we look for. fuzz_gifplayer.conf sets the
// limits: one allocation past the budget is a finding.

#include "viewer/controls/GIFFrames.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    TGIFFile File;
    TGIFDecodeOptions Options;
    // The progress path is taken as the control takes it when a handler listens.
    Options.Progress = [](std::int64_t Processed, std::int64_t Total) { return Processed <= Total; };
    if (!DecodeGIFFile(std::span<const std::uint8_t>(Data, Size), File, Options))
        return 0;
    QImage Composite = File.Composite;
    const int Count = int(File.Frames.size());
    for (int Step = 1; Step < 2 * Count; ++Step) {
        DisposeGIFFrame(File, (Step - 1) % Count, Composite);
        DrawGIFFrame(File, Step % Count, Composite);
    }
    // The whole screen is made only for tests and copies; small screens go through it as well.
    if (std::int64_t(File.Width) * File.Height <= 1 << 20)
        (void)GIFScreenPicture(File, Composite);
    return 0;
}
