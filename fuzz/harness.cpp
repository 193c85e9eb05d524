// The libFuzzer entry of one target, chosen by VIREO_FUZZ_TARGET at build time.
#include "targets/fuzz_targets.h"

#include "tl/decoder/decoder_client.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

#ifndef VIREO_FUZZ_TARGET
#error VIREO_FUZZ_TARGET names the entry this harness calls
#endif
#define VIREO_TEXT2(x) #x
#define VIREO_TEXT(x) VIREO_TEXT2(x)

#ifdef VIREO_LSAN_SUPPRESSIONS
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" VIREO_LSAN_SUPPRESSIONS;
}
#endif
#ifdef VIREO_SLOW_UNWIND
// Qt is built without frame pointers: only the slow unwinder sees through
// its frames to the names the leak suppressions give. It makes every
// allocation several times dearer, so only the targets that need it use it.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*=false");
    static QCoreApplication app(*argc, *argv);
    // The decoders' code runs here, under the fuzzer's instrumentation, as
    // it runs inside a decoder process in the program.
    tl::decoder::set_in_process(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string fault = vireo_fuzz::VIREO_FUZZ_TARGET(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", VIREO_TEXT(VIREO_FUZZ_TARGET), fault.c_str());
        std::abort();
    }
    return 0;
}
