/*
 * Keeps one set of hooks, built empty on first call.
 */
#include "ToolWindows.h"

TToolWindows &ToolWindows()
{
    static TToolWindows Hooks;
    return Hooks;
}
