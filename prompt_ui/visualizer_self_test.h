#pragma once

namespace tl {
class PromptDomainSelfTestContext;
}

// The visualizer panel's delivery guards and customer picture, run inside the
// self-test's temporary folder.
void visualizerSelfTestChecks(tl::PromptDomainSelfTestContext& ctx);
