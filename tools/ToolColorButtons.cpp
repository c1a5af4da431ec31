/*
 * Fills a four by five palette from one constant table and hands it to the button given.
 */
#include "tools/ToolColorButtons.h"

#include "tools/controls/ColorButton.h"

namespace {

// Column by column: whites and greys, primaries, their halves, pastels.
constexpr TColor kPaletteColors[] = {16777215, 255,     65280,    16711680, 12572607, 0,        127,
                                     32512,    8323072, 15712159, 12566463, 65535,    16776960, 16711935,
                                     15726591, 8355711, 32639,    8355584,  8323199,  10461087};

} // namespace

void SetupToolColorButton(TmvColorButton &Button)
{
    // An auto-default push button in a dialog answers Enter while it has the focus.
    Button.setAutoDefault(false);
    TColorArrayClass Palette(4, 5);
    Palette.SetStoredColors(kPaletteColors);
    Button.SetPaletteColors(Palette);
    Button.SetCustomColors(DefaultCustomColors());
    Button.SetOtherBtnCaption("&Other");
}
