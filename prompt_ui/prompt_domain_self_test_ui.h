#pragma once

// Hands the self-test groups that need the widget layer (the Quick Start
// model, the visualizer panel) to tl::runPromptDomainSelfTests.
void registerPromptUiSelfTestGroups();
