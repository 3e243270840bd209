#pragma once

// Call first in main, before JUCE opens a display.
void installNonFatalXErrorHandling();
