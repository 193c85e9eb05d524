/*
 * Checks that the owner types for Little CMS handles release exactly what their handles took. A
 * memory plug-in routes the context's allocations through counting functions, which keep the set
 * of live blocks in an allocations object passed as the context's user data. The fixture notes how
 * many blocks the bare context holds; after an owner is gone the count must be back at that
 * baseline, with no free of an unknown block. The context must therefore outlive every handle made
 * in it.
 */
#include "tl/colour/cms_handles.h"

#include <lcms2_plugin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>

namespace cms_handles_test {

// Every block a Little CMS context takes and gives back, through a memory
// plug-in: what is still live, and frees of blocks it never handed out.
struct allocations
{
    std::set<void*> live;
    int unknown_frees = 0;
};

// Finds the counts through the pointer given to cmsCreateContext, so two contexts with different
// objects are counted apart.
allocations& of(cmsContext context) { return *static_cast<allocations*>(cmsGetContextUserData(context)); }

void* counted_malloc(cmsContext context, cmsUInt32Number size)
{
    // malloc(0) may return null, which would look like a failed allocation.
    void* block = std::malloc(size ? size : 1);
    if (block)
        of(context).live.insert(block);
    return block;
}

void counted_free(cmsContext context, void* block)
{
    if (!block)
        return;
    // An unknown block is counted but not passed to std::free: a second free of the same block
    // could end the program before the test reports it.
    if (of(context).live.erase(block) == 0)
        ++of(context).unknown_frees;
    else
        std::free(block);
}

void* counted_realloc(cmsContext context, void* block, cmsUInt32Number size)
{
    if (block && of(context).live.count(block) == 0) {
        ++of(context).unknown_frees;
        return nullptr;
    }
    // A null block makes this a plain allocation. On failure the old block remains valid, so it
    // stays in the live set.
    void* moved = std::realloc(block, size ? size : 1);
    if (!moved)
        return nullptr;
    of(context).live.erase(block);
    of(context).live.insert(moved);
    return moved;
}

class CmsHandles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin.base.Magic = cmsPluginMagicNumber;
        // The lowest library version the plug-in asks for, 2000 standing for 2.0; the library
        // refuses a plug-in that expects more than it is.
        plugin.base.ExpectedVersion = 2000;
        plugin.base.Type = cmsPluginMemHandlerSig;
        plugin.base.Next = nullptr;
        plugin.MallocPtr = counted_malloc;
        plugin.FreePtr = counted_free;
        plugin.ReallocPtr = counted_realloc;
        context.reset(cmsCreateContext(&plugin, &counts));
        ASSERT_NE(context, nullptr);
        // The context's own pool; what an owner takes comes on top.
        baseline = counts.live.size();
        ASSERT_GT(baseline, 0u) << "the plug-in does not see the context's blocks";
    }

    cmsContext ctx() const { return context.get(); }

    // The order matters: context is declared after plugin and counts, so it is destroyed first and
    // its last frees still find counts alive.
    cmsPluginMemHandler plugin{};
    allocations counts;
    tl::cms_context context;
    std::size_t baseline = 0;
};

// Each owner kind, made in the counting context by the Little CMS call that
// hands that kind out.
struct owner_case
{
    std::string kind;
    // Makes the handle, calls while_held as long as it is owned, and returns false if it could not
    // be made. The owner is gone when hold returns.
    std::function<bool(cmsContext, std::function<void()> const& while_held)> hold;
};

template <typename Owner>
bool hold_in(Owner owner, std::function<void()> const& while_held)
{
    if (!owner)
        return false;
    // A move leaves one owner: the block is freed once, by the last one.
    Owner moved = std::move(owner);
    while_held();
    return true;
}

TEST_F(CmsHandles, every_owner_gives_back_what_its_handle_took)
{
    owner_case const cases[] = {
        {"profile",
         [](cmsContext c, auto const& f) { return hold_in(tl::cms_profile(cmsCreate_sRGBProfileTHR(c)), f); }},
        {"transform",
         [](cmsContext c, auto const& f) {
             // Both profiles live until the lambda ends, so the count taken while held includes
             // them as well as the transform; all three must be gone afterwards.
             tl::cms_profile const srgb(cmsCreate_sRGBProfileTHR(c));
             tl::cms_profile const lab(cmsCreateLab4ProfileTHR(c, nullptr));
             return hold_in(tl::cms_transform(cmsCreateTransformTHR(c, srgb.get(), TYPE_RGB_8, lab.get(),
                                                                    TYPE_Lab_DBL, INTENT_PERCEPTUAL, 0)),
                            f);
         }},
        {"pipeline", [](cmsContext c, auto const& f) { return hold_in(tl::cms_pipeline(cmsPipelineAlloc(c, 3, 3)), f); }},
        {"stage",
         [](cmsContext c, auto const& f) {
             // A null curve array makes Little CMS use identity curves.
             return hold_in(tl::cms_stage(cmsStageAllocToneCurves(c, 3, nullptr)), f);
         }},
        {"mlu", [](cmsContext c, auto const& f) { return hold_in(tl::cms_mlu(cmsMLUalloc(c, 1)), f); }},
        {"tone curve",
         [](cmsContext c, auto const& f) { return hold_in(tl::cms_tone_curve(cmsBuildGamma(c, 2.2)), f); }},
    };
    for (owner_case const& c : cases) {
        SCOPED_TRACE(c.kind);
        std::size_t held = 0;
        // The count is taken inside the callback, while the handle exists; the checks below run
        // after its release.
        ASSERT_TRUE(c.hold(ctx(), [&] { held = counts.live.size(); }));
        EXPECT_GT(held, baseline) << "made nothing in the counting context";
        EXPECT_EQ(counts.live.size(), baseline);
        EXPECT_EQ(counts.unknown_frees, 0);
    }
}

TEST_F(CmsHandles, reset_frees_the_old_handle_at_once)
{
    tl::cms_profile profile(cmsCreate_sRGBProfileTHR(ctx()));
    std::size_t const one = counts.live.size();
    profile.reset(cmsCreate_sRGBProfileTHR(ctx()));
    // Two like profiles take the same number of blocks, so an equal count means the first was
    // freed when the second moved in.
    EXPECT_EQ(counts.live.size(), one);
    profile.reset();
    EXPECT_EQ(counts.live.size(), baseline);
    EXPECT_EQ(counts.unknown_frees, 0);
}

TEST_F(CmsHandles, the_context_owner_frees_the_context)
{
    // A second counting context, so that the fixture's one stays.
    allocations second;
    {
        // The same plug-in description serves again; the other user data sends the blocks to
        // second.
        tl::cms_context const other(cmsCreateContext(&plugin, &second));
        ASSERT_NE(other, nullptr);
        EXPECT_FALSE(second.live.empty());
    }
    EXPECT_TRUE(second.live.empty());
    EXPECT_EQ(second.unknown_frees, 0);
}

} // namespace cms_handles_test
