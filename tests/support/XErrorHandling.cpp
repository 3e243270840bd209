// Kept apart from JUCE's headers: Xlib's macros clash with JUCE names.
#include "support/XErrorHandling.h"

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void installNonFatalXErrorHandling()
{
    // JUCE does both only inside a JUCEApplication; a bare Xvfb otherwise ends the process at the first
    // harmless X error.
    XInitThreads();
    XSetErrorHandler (ignoreXError);
}
