#pragma once

namespace vireo_test {

class fake_ai_proxy;

// Fills the fake's visualizer with a small catalogue of drawn scenes: nine
// categories, fourteen entries, each entry with its thumbnail, a larger
// picture and a prompt, so that the "Visual Inspiration" window has something
// to show and to open under the stand-ins and in the demos.
void fill_sample_visualizer_catalogue(fake_ai_proxy& proxy);

} // namespace vireo_test
