#pragma once

// Owners for the handles and objects Little CMS hands out, so that a profile
// or transform is freed on every path out of a scope, early returns included.
// Each is a move-only std::unique_ptr whose deleter calls the matching
// Little CMS release function; get() passes the raw handle to the library.

#include <lcms2.h>

#include <memory>
#include <type_traits>

namespace tl {

struct cms_profile_closer
{
    void operator()(cmsHPROFILE profile) const noexcept { cmsCloseProfile(profile); }
};

struct cms_transform_deleter
{
    void operator()(cmsHTRANSFORM transform) const noexcept { cmsDeleteTransform(transform); }
};

struct cms_context_deleter
{
    void operator()(cmsContext context) const noexcept { cmsDeleteContext(context); }
};

struct cms_pipeline_deleter
{
    void operator()(cmsPipeline* pipeline) const noexcept { cmsPipelineFree(pipeline); }
};

struct cms_stage_deleter
{
    void operator()(cmsStage* stage) const noexcept { cmsStageFree(stage); }
};

struct cms_mlu_deleter
{
    void operator()(cmsMLU* mlu) const noexcept { cmsMLUfree(mlu); }
};

struct cms_tone_curve_deleter
{
    void operator()(cmsToneCurve* curve) const noexcept { cmsFreeToneCurve(curve); }
};

// cmsHPROFILE and cmsHTRANSFORM are both void*: the distinct deleters keep
// the two owner types apart.
using cms_profile = std::unique_ptr<void, cms_profile_closer>;
using cms_transform = std::unique_ptr<void, cms_transform_deleter>;
using cms_context = std::unique_ptr<std::remove_pointer_t<cmsContext>, cms_context_deleter>;
using cms_pipeline = std::unique_ptr<cmsPipeline, cms_pipeline_deleter>;
using cms_stage = std::unique_ptr<cmsStage, cms_stage_deleter>;
using cms_mlu = std::unique_ptr<cmsMLU, cms_mlu_deleter>;
using cms_tone_curve = std::unique_ptr<cmsToneCurve, cms_tone_curve_deleter>;

} // namespace tl
