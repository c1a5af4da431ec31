// The library settings the program takes from its screen at start.

#include "imagelib/gui/ScreenSettings.h"
#include "imagelib/core/LibSettings.h"
#include "imagelib/core/PixelGraphic.h"
#include "platform/screen/ScreenInfo.h"

#include <gtest/gtest.h>

TEST(ScreenSettings, DisplayGammaComesFromTheScreen)
{
    EXPECT_DOUBLE_EQ(TQtScreenInfo().DisplayGamma(), 2.2) << "the desktop's screens are sRGB";
    for (double Gamma : {2.2, 1.8, 1.0}) {
        const TFakeScreenInfo Screen(24, 16, Gamma);
        // The override must be in place before TakeScreenSettings reads the gamma, and it lasts
        // for one pass of the loop.
        const TScreenInfoOverride Installed(Screen);
        TakeScreenSettings();
        EXPECT_DOUBLE_EQ(ScreenGamma, Gamma);
        EXPECT_DOUBLE_EQ(TPixelGraphic().GetGamma(), Gamma) << "new pictures start with the screen's gamma";
    }
    // The last pass leaves the shared ScreenGamma at 1.0; resetting keeps that from reaching later
    // tests.
    ResetLibSettings();
}
