/*
 * Holds the fixed table of image and text models with their limits. Small constant records
 * describe resolution classes and aspect bounds, and two builder functions combine them with the
 * shared ratio and size lists into catalogue entries. The table is built on the first call of the
 * accessor, and later calls return the same vector. The request code tests pictures, ratios and
 * reference counts against fields of this record type, so a number changed here can change which
 * requests are accepted.
 */
#include "model_catalogue.h"

#include "aspect_ratio_data.h"

#include <limits>

namespace tl::api_proxy {

namespace {

// A range of pixel counts with its nominal count and a label. The values are total pixels, not
// side lengths: 1048576 is 1024 x 1024.
struct resolution_class
{
    float min, max, nominal;
    char const* label;
};

// Used as the maximum of a class that has no upper end.
constexpr float unbounded = std::numeric_limits<float>::infinity();
// The upper end lies 10 percent above the nominal count: 1048576 x 1.1 is about 1153433.6, and the
// nearest float is 1153433.625. The next class starts at that same value, so the 1K, 2K and 4K
// ranges join without a gap; keep both numbers equal when changing one.
constexpr resolution_class C1{0.0f, 1153433.625f, 1048576.0f, "1K"};
constexpr resolution_class C2{1153433.625f, 4613734.5f, 4194304.0f, "2K"};
constexpr resolution_class C4{4613734.5f, unbounded, 16777216.0f, "4K"};
// This class and the next have the nominal counts of the 2K and 4K classes above but start at 0,
// so smaller pixel counts belong to them as well. They suit models that are listed without a lower
// class beside them.
constexpr resolution_class C2o{0.0f, 4613734.5f, 4194304.0f, "2K"};
constexpr resolution_class C4o{0.0f, unbounded, 16777216.0f, "4K"};
// The nominal count equals 3840 x 2160, and the maximum is again 10 percent more: 8294400 x 1.1 =
// 9123840.
constexpr resolution_class C28{1153433.625f, 9123840.0f, 8294400.0f, "2.8K"};
// Placeholder for text models, which have no resolution class.
constexpr resolution_class CT{0.0f, 0.0f, 0.0f, "-"};

// Lowest and highest ratio of the sides as one number. An empty optional means that the model sets
// no bound, which is different from a bound of 0.
struct aspect_bounds
{
    std::optional<float> min, max;
};

aspect_bounds const none{};
aspect_bounds const quarter_to_4{0.25f, 4.0f};
// 0.33 lies just under one third, so an exact 1:3, about 0.3333, is not below the bound. In the
// same way 0.06 in the next line leaves room for 1:16, which is 0.0625.
aspect_bounds const third_to_3{0.33f, 3.0f};
aspect_bounds const narrow_to_16{0.06f, 16.0f};

// Fills one record from a table row. min_side becomes both the minimum width and the minimum
// height, and max_dimension is one limit for either side. refs, min_side, max_dimension and
// max_pixels are all plain int, so the compiler does not notice when two of them are swapped.
catalogue_entry image_model(char const* id, char const* name, char const* vendor, int refs, int min_side,
                            aspect_bounds aspect, resolution_class const& cls, QVector<aspect_ratio> const& ratios,
                            QVector<QSize> const& edit_sizes, int max_dimension, int max_pixels)
{
    ai_model_info m;
    m.name = QString::fromUtf8(name);
    m.vendor = QString::fromLatin1(vendor);
    m.type = ai_model_type::image;
    m.image_flag_1 = m.image_flag_2 = true;
    m.max_reference_images = refs;
    m.min_width = m.min_height = min_side;
    m.min_aspect = aspect.min;
    m.max_aspect = aspect.max;
    m.class_pixels_min = cls.min;
    m.class_pixels_max = cls.max;
    m.class_pixels_nominal = cls.nominal;
    m.class_label = QString::fromLatin1(cls.label);
    m.aspect_ratios = ratios;
    m.edit_sizes = edit_sizes;
    m.max_dimension = max_dimension;
    m.max_pixels = max_pixels;
    return {QString::fromLatin1(id), m};
}

catalogue_entry text_model(char const* id, char const* name, char const* vendor)
{
    // Reuses the image builder so that every field gets a value, then changes what makes it a text
    // model. The size limits passed here are filler as far as image requests go, since
    // start_image_gen_or_edit refuses a record whose type is not image.
    catalogue_entry e = image_model(id, name, vendor, 0, 14, none, CT, {}, {}, 6000, 16800000);
    // Has to follow the call above, which sets the image type and both flags.
    e.info.type = ai_model_type::text;
    e.info.image_flag_1 = e.info.image_flag_2 = false;
    return e;
}

QVector<catalogue_entry> build()
{
    // The short names keep each model on one table row. Several rows share a list, so an edit to
    // one list reaches every model that names it.
    auto const& d = internal::aspect_ratio_data();
    auto const& R0 = d.ratio_list_0;
    auto const& R1 = d.ratio_list_1;
    auto const& R2 = d.ratio_list_2;
    auto const& R3 = d.ratio_list_3;
    auto const& R4 = d.ratio_list_4;
    auto const& S0 = d.edit_size_list_0;
    auto const& S1 = d.edit_size_list_1;
    auto const& S2 = d.edit_size_list_2;
    auto const& S3 = d.edit_size_list_3;
    auto const& S4 = d.edit_size_list_4;
    auto const& S5 = d.edit_size_list_5;
    auto const& S6 = d.edit_size_list_6;
    auto const& S7 = d.edit_size_list_7;
    auto const& S8 = d.edit_size_list_8;
    auto const& S9 = d.edit_size_list_9;
    auto const& S10 = d.edit_size_list_10;
    auto const& S11 = d.edit_size_list_11;
    auto const& S12 = d.edit_size_list_12;
    // The columns are id, name, vendor, reference images, smallest side, aspect bounds, resolution
    // class, ratios, edit sizes, largest side and most pixels. The last two limit input pictures
    // independently: with 3840 and 8294400, a picture of 3840 x 2160 just passes, while 3840 x
    // 2161 has 8298240 pixels and is refused. With 6000 and 1000000, 1000 x 1000 passes but 1024 x
    // 1024 does not. A model offered in several resolutions has one row, with its own id, for
    // each.
    return {
        image_model("795b657a5c5dc749d7e387dd54401467f5d325cd", "Nano Banana", "google", 1, 14, none, C1, R0, S0, 6000, 16800000),
        image_model("ce98ce45fec1246e12ab16ba8e68d0bc232d085b", "Nano Banana Pro 1K", "google", 12, 14, none, C1, R0, S1, 6000, 16800000),
        image_model("f376c16d48e98325e71a140801a747609614ca35", "Nano Banana Pro 2K", "google", 12, 14, none, C2, R0, S1, 6000, 16800000),
        image_model("e47945d8446a23ebd9035bf68069d709f0728797", "Nano Banana Pro 4K", "google", 12, 14, none, C4, R0, S1, 6000, 16800000),
        image_model("4fe845ee993208c3a01a091bf6402f9745e49655", "Nano Banana 2 1K", "google", 8, 14, none, C1, R1, S2, 6000, 16800000),
        image_model("aac18f1329559521955314f627692b0697550a7a", "Nano Banana 2 2K", "google", 8, 14, none, C2, R1, S2, 6000, 16800000),
        image_model("0190abbd6627622005419bd6bde2e9e6ec8d9f66", "Nano Banana 2 4K", "google", 8, 14, none, C4, R1, S2, 6000, 16800000),
        image_model("7192133c1bd25a179ff4230791641f0e1331130c", "Nano Banana 2 Lite", "google", 12, 14, none, C1, R1, S3, 6000, 16800000),
        image_model("d70be7528a7a68d459e9793d43071ce79f5d4f28", "Nano Banana 2.1 1K", "google", 8, 14, none, C1, R1, S4, 12288, 18874368),
        image_model("39c8564bc8501b0794d8869e0d58caa40528d92e", "Nano Banana 2.1 2K", "google", 8, 14, none, C2, R1, S4, 12288, 18874368),
        image_model("3673e4dd29b431800967f722904bcb0a37f95d47", "Nano Banana 2.1 4K", "google", 8, 14, none, C4, R1, S4, 12288, 18874368),
        image_model("8cee25fd3b05fd2e84fdeda1cee27f208393ec4d", "FLUX.1 Kontext", "bfl", 0, 14, none, C1, R0, S5, 6000, 16800000),
        image_model("5c6918da55146ccb7820b4e452d2bd5a4dea7df2", "FLUX.2 Flex 2K", "bfl", 8, 64, none, C2, R0, S5, 6000, 4000000),
        image_model("8cecb081e47ca7b3d12a714bce5a3e0ebf1b71a4", "FLUX.2 Pro 1K", "bfl", 6, 64, none, C1, R0, S5, 6000, 1000000),
        image_model("62f437d1f2faa43194d67880e04321ea35210d43", "FLUX.2 Pro 2K", "bfl", 6, 64, none, C2, R0, S5, 6000, 4000000),
        image_model("6930a5881d9fd56cf7768d05b41c8d1f571c923b", "FLUX.3 1K", "bfl", 8, 256, quarter_to_4, C1, R2, S6, 6000, 16000000),
        image_model("bd3c55baf3d3b991d2d0aa6282605b5a5528df8a", "FLUX.3 2K", "bfl", 8, 256, quarter_to_4, C2, R2, S6, 6000, 16000000),
        image_model("adc2e778dc4633e33b3353e57c6fa824d2a4c315", "FLUX.3 4K", "bfl", 8, 256, quarter_to_4, C4, R2, S6, 6000, 16000000),
        image_model("7c2285fdeccb529d4bb2f47c277a439fc6017222", "Seedream 4", "bytedance", 12, 14, third_to_3, C4o, R0, S7, 6000, 16800000),
        image_model("2bafb86ac96ee8ca32a195756fd68b62169f4e61", "Seedream 4.5", "bytedance", 12, 14, none, C4o, R0, S8, 6000, 16800000),
        image_model("e2d470823155c71d04b5d8946dae76f5a3a31cdf", "Seedream 5.0 Flash 2k", "bytedance", 8, 14, narrow_to_16, C2o, R0, S9, 6000, 36000000),
        image_model("727462fa302efe9a6b8ed7118ed0cef1e8af21c1", "Seedream 5.0 Pro 2k", "bytedance", 8, 14, narrow_to_16, C2o, R0, S9, 6000, 36000000),
        image_model("672330f93bd5053f658f33478c74c27edf85f4f8", "GPT Image 1.5 Fast", "openai", 12, 14, none, C1, R3, S10, 6000, 16800000),
        image_model("bc2210fe9a2c97750e97be8b20ac35cafcdbb816", "GPT Image 1.5 Standard", "openai", 12, 14, none, C1, R3, S10, 6000, 16800000),
        image_model("81f15dd41cbb02b2ca66066c0ae08cc5bad754e0", "GPT Image 1.5 Complex", "openai", 12, 14, none, C1, R3, S10, 6000, 16800000),
        image_model("f3ac9d87598370ee1b24b41fd2d3c86152faf7cf", "GPT Image 2 Fast 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 6000, 16800000),
        image_model("dd2279a5f65c3adc54a09d9af0639f45f3ab2459", "GPT Image 2 Standard 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 6000, 16800000),
        image_model("a39e99d6ba2c272c41a8fcc468ef2c6afb802049", "GPT Image 2 Complex 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 6000, 16800000),
        image_model("ceca9f26572efcfa214b4bbd0c566f48570fd6d8", "GPT Image 2 Standard 2.8K", "openai", 12, 14, third_to_3, C28, R4, S12, 6000, 16800000),
        image_model("3f476c923761c71da5b2264e3beb43418ea4e700", "GPT Image 2 Complex 2.8K", "openai", 12, 14, third_to_3, C28, R4, S12, 6000, 16800000),
        image_model("1b5635ae5a4863a801dbb28455bbb8df4a294101", "GPT Image 2.5 Fast 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 3840, 8294400),
        image_model("0588aad3142abd67c45aff4c7c391a97fc5ee2a3", "GPT Image 2.5 Standard 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 3840, 8294400),
        image_model("6e9ebb509132e394454d94b78a5e2e955e00609c", "GPT Image 2.5 Complex 1K", "openai", 12, 14, third_to_3, C1, R4, S11, 3840, 8294400),
        image_model("d495dc2c73c98111180b16eb4e448fe55596e4bd", "GPT Image 2.5 Fast 2.8K", "openai", 12, 14, third_to_3, C28, R4, S12, 3840, 8294400),
        image_model("523c2bf418aff2737cfcf13cbc99521285f22e9f", "GPT Image 2.5 Standard 2.8K", "openai", 12, 14, third_to_3, C28, R4, S12, 3840, 8294400),
        image_model("676f02306a8f0b9f4e2b5470df8b39da311842f8", "GPT Image 2.5 Complex 2.8K", "openai", 12, 14, third_to_3, C28, R4, S12, 3840, 8294400),
        text_model("8d925826ce222c831e8b0c65e005b96c3539b945", "Chat GPT 4.1", "openai"),
        text_model("a485b3ff1a3fa504a5a9153b2890f0cca8a828ca", "Claude Opus 4.8 Standard", "anthropic"),
        text_model("85d5d062e1706cba80af983070d2eb468f6f9168", "Claude Opus 4.8 Extended", "anthropic"),
        text_model("021fdb1f7f0626a66df43b933cc99037a65af191", "Chat GPT 6 Astra", "openai"),
        text_model("9035740f7ca70670956f0f3a834f971a2dc235a3", "Chat GPT 6.1 Sol", "openai"),
        text_model("c8f9050f7e057250dc662b6d3a7bfb9bb08969be", "Chat GPT 6 Luna", "openai"),
    };
}

} // namespace

QVector<catalogue_entry> const& model_catalogue()
{
    // A local static is initialised once, on the first call, even if several threads arrive
    // together. The returned reference therefore stays valid until the program ends, and the
    // entries are const, so readers need no lock.
    static QVector<catalogue_entry> const entries = build();
    return entries;
}

} // namespace tl::api_proxy
