#pragma once

#include "base/task.h"
#include "console/console_context.h"

namespace orvanta {

// The Goto button of the Control, Step and Browse pages: every connected unit waiting in
// Goto Ready is sent Goto, each with "Tarlo %d sent Goto"; other units are passed over.
Task<void> GotoAll(ConsoleContext& context);

}  // namespace orvanta
