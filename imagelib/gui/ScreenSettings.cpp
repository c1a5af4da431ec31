/*
 * Takes the display gamma from the platform's screen information into ScreenGamma.
 */
#include "ScreenSettings.h"

#include "imagelib/core/LibSettings.h"
#include "platform/screen/ScreenInfo.h"

void TakeScreenSettings()
{
    ScreenGamma = ScreenInfo().DisplayGamma();
}
